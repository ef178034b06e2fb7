/*
 * Converts microsecond timings and carrier frequencies to the remote's timer values of 3 ticks per
 * microsecond, and back again. UsbMarkTicks and UsbSpaceTicks size a duration and refuse any that
 * overflows. The Write functions append the stored bytes. The FromTimer functions undo both steps,
 * so an image read back gives the durations the remote plays.
 */
#include "device/UsbTimerValues.h"

#include <cmath>

namespace irt {

namespace {

int32_t roundHalfEven(long double v) { return static_cast<int32_t>(std::nearbyint(v)); }

} // namespace

bool UsbMarkTicks(int64_t Us, uint32_t& Ticks) {
    // For example, 560 µs gives 1680 - 52 = 1628 ticks. Marks up to 21862 µs fit in 16 bits.
    int64_t y = 3 * Us - 52;
    if (y < 3) y = 3;
    if (y > UsbMaxMarkTicks) return false;
    Ticks = static_cast<uint32_t>(y);
    return true;
}

bool UsbSpaceTicks(int64_t Us, bool HasCarrier, uint32_t LastMark, uint32_t& Ticks) {
    int64_t t = Us < 0 ? -Us : Us;
    int64_t a = 3 * t;
    // For example, 560 µs gives 1680 - 90 = 1590 ticks, and 100 µs gives 300 - 33 = 267 ticks,
    // which a carrier space then raises to 285.
    a -= a >= 1350 ? 90 : 33;
    if (a < 1) a = 1;
    // Without a carrier, this space and the mark before it only need to reach 285 ticks together.
    if (HasCarrier) {
        if (a < UsbMinSpaceTicks) a = UsbMinSpaceTicks;
    } else if (LastMark + a < UsbMinSpaceTicks) {
        a = UsbMinSpaceTicks - LastMark;
    }
    if (a > UsbMaxSpaceTicks) return false;
    Ticks = static_cast<uint32_t>(a);
    return true;
}

void WriteUsbMark(Bytes& Out, uint32_t Ticks) {
    // The stored value is 65536 minus the ticks, low byte first. For example, 1628 ticks are
    // stored as A4 F9.
    uint16_t v = static_cast<uint16_t>((0x10000u - Ticks) & 0xFFFF);
    Out.push_back(uint8_t(v));
    Out.push_back(uint8_t(v >> 8));
}

void WriteUsbTicks24(Bytes& Out, uint32_t Ticks) {
    uint16_t low = static_cast<uint16_t>((0x10000u - (Ticks & 0xFFFF)) & 0xFFFF);
    Out.push_back(uint8_t(low));
    Out.push_back(uint8_t(low >> 8));
    Out.push_back(uint8_t((Ticks >> 16) & 0xFF));
}

void WriteUsbSpace(Bytes& Out, uint32_t Ticks) { WriteUsbTicks24(Out, Ticks); }

bool UsbCarrierBytes(int32_t Carrier, uint8_t& A, uint8_t& B) {
    A = B = 0;
    if (Carrier == 0) return true;
    if (Carrier < 0) return false;
    // For example, 38 kHz gives a period of 26, so A = 238 and B = 211.
    int32_t p = roundHalfEven(1000000.0L / Carrier);
    // Byte A must not read as "no carrier" and both bytes must wrap at most once.
    if (p < 9 || p > 131) return false;
    A = static_cast<uint8_t>((8 - p) & 0xFF);
    B = static_cast<uint8_t>((7 - 2 * p) & 0xFF);
    return true;
}

int32_t UsbCarrierFromByte(uint8_t A) {
    if (A == 0) return 0;
    return roundHalfEven(1000000.0L / (263 - A));
}

int32_t UsbMarkFromTimer(uint16_t Stored, uint8_t Layout) {
    if (Layout == 2) return static_cast<int32_t>((0x10000u + 52 - Stored) / 3);
    uint32_t y = 0x10000u - Stored;
    // For example, a stored A4 F9 gives 1628 ticks, and (1628 + 52) / 3 = 560 µs. Counts of 3
    // ticks or less read as 10 µs.
    return y > 3 ? static_cast<int32_t>((y + 52) / 3) : 10;
}

uint32_t UsbTicksFromTimer(uint16_t Low, uint8_t High) {
    return ((0x10000u - Low) & 0xFFFF) + 0x10000u * High;
}

int32_t UsbSpaceFromTimer(uint16_t Low, uint8_t High, uint8_t Layout, bool HasCarrier) {
    uint32_t a = UsbTicksFromTimer(Low, High);
    // Adds back the short-space correction. A carrierless space of 284 ticks or less reads as 270
    // ticks, which is 90 µs.
    if (Layout != 2) {
        if (HasCarrier || a > 284)
            a += a >= 1350 ? 90 : 33;
        else
            a = 270;
    }
    return -static_cast<int32_t>(a / 3);
}

int32_t UsbFillFromTimer(uint16_t Low, uint8_t High) {
    return -static_cast<int32_t>(UsbTicksFromTimer(Low, High) / 3);
}

} // namespace irt
