/*
 * Parses optionally signed decimal or hexadecimal 32-bit integers from text, with one digit helper
 * shared by both bases.
 */
#include "platform/IntText.h"

namespace irt {

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

namespace {

// HexDigitValue accepts A to F as well, so a letter is refused for radix 10 by comparing with the
// radix.
int digitValue(char c, int radix) {
    int d = HexDigitValue(c);
    return d < radix ? d : -1;
}

} // namespace

bool TryStrToInt(std::string_view Text, int32_t& Value) {
    size_t i = 0;
    while (i < Text.size() && Text[i] == ' ') ++i;
    bool negative = false;
    if (i < Text.size() && (Text[i] == '+' || Text[i] == '-')) negative = Text[i++] == '-';
    int radix = 10;
    if (i < Text.size() && Text[i] == '$') {
        radix = 16;
        ++i;
    } else if (i + 1 < Text.size() && Text[i] == '0' && (Text[i + 1] == 'x' || Text[i + 1] == 'X')) {
        radix = 16;
        i += 2;
    }
    // No digits after the sign or prefix, as in "", "-" or "$", is a failure.
    if (i >= Text.size()) return false;
    // Decimal may reach 2^31 (for the minimum); hexadecimal fills 32 bits.
    const uint64_t limit = radix == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    uint64_t v = 0;
    for (; i < Text.size(); ++i) {
        int d = digitValue(Text[i], radix);
        if (d < 0) return false;
        v = v * uint64_t(radix) + uint64_t(d);
        if (v > limit) return false;
    }
    uint32_t bits = uint32_t(v);
    // Negating in unsigned arithmetic turns 0x80000000 from "-2147483648" into INT32_MIN without
    // signed overflow.
    if (negative) bits = 0u - bits;
    Value = int32_t(bits);
    return true;
}

} // namespace irt
