/*
 * Converts integers to and from digit strings in radix 2 to 36, most or least significant digit
 * first, and works on fixed-width digit fields: taking out a range of digits, reversing their
 * order, inverting low bits. Every conversion builds its digits in lsbDigits and parses them in
 * digitsToInt; the most-significant-first forms reverse or index that same string.
 */
#include "protocol/RadixDigits.h"

#include <algorithm>

#include "platform/AsciiCase.h"
#include "protocol/DurationText.h"

namespace irt {

namespace {

bool validRadix(uint8_t r) { return r >= 2 && r <= 36; }

int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = UpperAscii(c);
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return -1;
}

// Digits, least significant first.
std::string lsbDigits(uint8_t radix, int32_t width, int64_t value) {
    std::string out;
    uint64_t v = static_cast<uint64_t>(value);
    if (validRadix(radix)) {
        do {
            out.push_back(RadixAlphabet[v % radix]);
            v /= radix;
        } while (v != 0 && (width <= 0 || int32_t(out.size()) < width));
    } else {
        out = "0";
    }
    if (width > 0) {
        if (int32_t(out.size()) > width) out.resize(size_t(width));
        out.append(size_t(width) - out.size(), '0');
    }
    return out;
}

// Fails (ok false, result 0) on an invalid radix, on empty text, on a character that is not a
// digit of the radix, or on a value beyond 64 unsigned bits.
int64_t digitsToInt(std::string_view text, uint8_t radix, bool msbFirst, bool* ok) {
    if (ok) *ok = false;
    if (!validRadix(radix) || text.empty()) return 0;
    uint64_t v = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        int d = digitValue(msbFirst ? text[i] : text[text.size() - 1 - i]);
        if (d < 0 || d >= radix) return 0;
        if (__builtin_mul_overflow(v, uint64_t(radix), &v) || __builtin_add_overflow(v, uint64_t(d), &v))
            return 0;
    }
    if (ok) *ok = true;
    return static_cast<int64_t>(v);
}

} // namespace

void IntToRadixStr(uint8_t Radix, int32_t Width, std::string& Text, int64_t Value) {
    Text = lsbDigits(Radix, Width, Value);
    std::reverse(Text.begin(), Text.end());
}

std::string IntToRadixStr(uint8_t Radix, int32_t Width, int64_t Value) {
    std::string t;
    IntToRadixStr(Radix, Width, t, Value);
    return t;
}

void IntToRadixStrLsbFirst(uint8_t Radix, int32_t Width, std::string& Text, int64_t Value) {
    Text = lsbDigits(Radix, Width, Value);
}

int64_t RadixStrToInt(std::string_view Text, uint8_t Radix, bool* Ok) {
    return digitsToInt(Text, Radix, true, Ok);
}

int64_t RadixStrToIntLsbFirst(std::string_view Text, uint8_t Radix, bool* Ok) {
    return digitsToInt(Text, Radix, false, Ok);
}

// Empty text counts as valid, and letters match in either case.
bool IsRadixStr(std::string_view Text, uint8_t Radix) {
    for (char c : Text) {
        int d = digitValue(c);
        if (d < 0 || d >= Radix) return false;
    }
    return true;
}

void IntToBinStr(int32_t Width, std::string& Text, int64_t Value) {
    if (Width <= 0) {
        Text.clear();
        return;
    }
    IntToRadixStr(2, Width, Text, Value);
}

int64_t BinStrToInt(std::string_view Text) {
    bool ok;
    int64_t v = RadixStrToInt(Text, 2, &ok);
    return ok ? v : 0;
}

// Example: 12 bits give three hex digits, or four with WholeBytes.
void IntToHexBits(uint8_t BitCount, bool WholeBytes, std::string& Text, int64_t Value) {
    int32_t digits = (BitCount + 3) / 4;
    if (WholeBytes && digits % 2 == 1) ++digits;
    IntToRadixStr(16, digits, Text, Value);
}

std::string TwoBitText(int32_t N) {
    switch (N) {
    case 1: return "01";
    case 2: return "10";
    case 3: return "11";
    default: return "00";
    }
}

// On failure Value comes back unchanged and Count is left alone.
int64_t ExtractDigitRange(std::string_view RangeText, int32_t Width, uint8_t Radix, int32_t& Count,
                          int64_t Value, bool* Ok) {
    if (Ok) *Ok = false;
    int32_t lo, hi;
    if (!ParseDigitRange(RangeText, lo, hi) || lo < 0 || hi > Width - 1 || !validRadix(Radix)) return Value;
    std::string digits;
    IntToRadixStr(Radix, Width, digits, Value);
    // Digit 0 is the last character.
    std::string_view field(digits);
    // Digits lo..hi begin Width - 1 - hi characters in. Example: Width 8, radix 2, Value 180
    // ("10110100") and range 2..4 give "101", so the result is 5.
    field = field.substr(size_t(Width - 1 - hi), size_t(hi - lo + 1));
    bool ok;
    int64_t v = RadixStrToInt(field, Radix, &ok);
    if (!ok) return Value;
    Count = hi - lo + 1;
    if (Ok) *Ok = true;
    return v;
}

int64_t ReverseDigitOrder(int32_t Width, uint8_t Radix, bool KeepOrder, int64_t Value) {
    if (KeepOrder || Width <= 0) return Value;
    std::string lsb;
    // Writing the low Width digits least significant first and reading them back most significant
    // first reverses their order: Width 4, radix 2 and Value 3 ("0011") give 12.
    IntToRadixStrLsbFirst(Radix, Width, lsb, Value);
    return RadixStrToInt(lsb, Radix);
}

int64_t InvertLowBits64(int32_t BitCount, bool Invert, int64_t Value) {
    if (!Invert) return Value;
    if (BitCount <= 0) return 0;
    // Complements Value and keeps its low BitCount bits, or all of them from 64 on. Example:
    // BitCount 4 and Value 5 give 10.
    uint64_t v = ~static_cast<uint64_t>(Value);
    if (BitCount < 64) v &= (uint64_t(1) << BitCount) - 1;
    return static_cast<int64_t>(v);
}

int32_t InvertLowBits(int32_t Value, int32_t BitCount, bool Invert) {
    if (!Invert) return Value;
    // Value passes as uint32, so a negative one is not sign-extended before the complement;
    // BitCount is capped at 32.
    return static_cast<int32_t>(InvertLowBits64(std::min(BitCount, 32), true, static_cast<uint32_t>(Value)));
}

} // namespace irt
