#pragma once
// Digit strings of any base from 2 to 36, and digit fields of 64-bit values.
// Values are 64-bit words: a negative int64 stands for the unsigned value of
// its bits, so every value has its digits and every 64-bit digit string its value.

#include <cstdint>
#include <string>
#include <string_view>

namespace irt {

inline constexpr char RadixAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Width 0: all digits; Width > 0: exactly Width digits (zero-padded or the low digits).
void IntToRadixStr(uint8_t Radix, int32_t Width, std::string& Text, int64_t Value);
void IntToRadixStrLsbFirst(uint8_t Radix, int32_t Width, std::string& Text, int64_t Value);
std::string IntToRadixStr(uint8_t Radix, int32_t Width, int64_t Value);

// A character outside the radix, an empty text or a value of 2^64 or more is
// an error: the result is 0 and Ok (when given) false.
int64_t RadixStrToInt(std::string_view Text, uint8_t Radix, bool* Ok = nullptr);
int64_t RadixStrToIntLsbFirst(std::string_view Text, uint8_t Radix, bool* Ok = nullptr);
bool IsRadixStr(std::string_view Text, uint8_t Radix);

void IntToBinStr(int32_t Width, std::string& Text, int64_t Value);
// A character other than 0 or 1 makes the result 0.
int64_t BinStrToInt(std::string_view Text);
void IntToHexBits(uint8_t BitCount, bool WholeBytes, std::string& Text, int64_t Value);
std::string TwoBitText(int32_t N);

// Digits Lo..Hi of the Width-digit form of Value. A range that does not parse or
// lies outside the width leaves Value and Count as they are and sets Ok false.
int64_t ExtractDigitRange(std::string_view RangeText, int32_t Width, uint8_t Radix, int32_t& Count,
                          int64_t Value, bool* Ok = nullptr);
int64_t ReverseDigitOrder(int32_t Width, uint8_t Radix, bool KeepOrder, int64_t Value);
int64_t InvertLowBits64(int32_t BitCount, bool Invert, int64_t Value);
int32_t InvertLowBits(int32_t Value, int32_t BitCount, bool Invert);

} // namespace irt
