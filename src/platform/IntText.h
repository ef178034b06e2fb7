#pragma once
// Integers written as text, read the way the settings and translation files expect.

#include <cstdint>
#include <string_view>

namespace irt {

// Leading blanks, an optional sign, then decimal digits or hexadecimal digits
// after "$", "0x" or "0X"; nothing may follow. Decimal values must fit 32 bits;
// hexadecimal ones may use all 32 bits (FFFFFFFF is -1). Value is untouched on failure.
bool TryStrToInt(std::string_view Text, int32_t& Value);

// The value of one hexadecimal digit (either case), -1 for any other character.
int HexDigitValue(char c);

} // namespace irt
