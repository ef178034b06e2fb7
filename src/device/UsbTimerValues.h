#pragma once
// Timer values of the USB-family remote, which plays infrared with a hardware
// timer of 3 ticks per microsecond: marks as 16-bit reload values, spaces as
// 24-bit ones, and the carrier as two period bytes. Both directions live here so
// that what the builder writes and what the reader takes back stay one rule.

#include <cstdint>

#include "platform/ByteIO.h"

namespace irt {

inline constexpr uint32_t UsbMaxMarkTicks = 0xFFFF;
inline constexpr uint32_t UsbMaxSpaceTicks = 0xFFFFFF;
// Below this many ticks a space is too short for the remote's timer.
inline constexpr uint32_t UsbMinSpaceTicks = 285;

// Ticks of a mark of Us microseconds (at least 3); false when they pass 16 bits.
bool UsbMarkTicks(int64_t Us, uint32_t& Ticks);
// Ticks of a space of |Us| microseconds; LastMark is the ticks of the mark stored
// before it in the same pass (0 at its start). False when they pass 24 bits.
bool UsbSpaceTicks(int64_t Us, bool HasCarrier, uint32_t LastMark, uint32_t& Ticks);
void WriteUsbMark(Bytes& Out, uint32_t Ticks);
void WriteUsbSpace(Bytes& Out, uint32_t Ticks);
// The 3-byte form of a raw tick count (fill values).
void WriteUsbTicks24(Bytes& Out, uint32_t Ticks);

// The two carrier bytes for Carrier Hz (both 0 without carrier). False when the
// carrier's period does not fit them (below about 7.6 kHz or above 111 kHz).
bool UsbCarrierBytes(int32_t Carrier, uint8_t& A, uint8_t& B);
// The carrier in Hz that carrier byte A stands for; 0 for none.
int32_t UsbCarrierFromByte(uint8_t A);

// Back to microseconds, as the remote plays them. Layout 2 blocks store their
// timings without the short-space correction.
int32_t UsbMarkFromTimer(uint16_t Stored, uint8_t Layout);
uint32_t UsbTicksFromTimer(uint16_t Low, uint8_t High);
int32_t UsbSpaceFromTimer(uint16_t Low, uint8_t High, uint8_t Layout, bool HasCarrier);
int32_t UsbFillFromTimer(uint16_t Low, uint8_t High);

} // namespace irt
