#pragma once
// The one home of the cipher's constants. The protocol-library loader and the
// data tool both make header check values with them: changing any value here
// makes every shipped library file fail its check, so they are fixed for good.

#include <cstdint>
#include <string_view>

namespace irt {

// Key set of CryptTextToHex: ten letters and a blank, six and eight digits.
inline constexpr std::string_view LibraryCryptPassword = "QuillFrost ";
inline constexpr int32_t LibraryCryptMultKey = 513347;
inline constexpr int32_t LibraryCryptAddKey = 40692871;

// What a freshly created cipher component holds.
inline constexpr std::string_view CryptDefaultPassword = "260317";
inline constexpr int32_t CryptDefaultMultKey = 4517;
inline constexpr int32_t CryptDefaultAddKey = 7349;

// Multiplier of the cipher's linear congruential generator; odd, and 1 modulo 4
// so that with the addend 1 the generator runs through all 2^32 seeds.
inline constexpr uint32_t CryptGeneratorMultiplier = 1664525u;

} // namespace irt
