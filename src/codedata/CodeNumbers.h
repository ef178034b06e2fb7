#pragma once
// The four-digit code numbers users see for factory remotes, and the device-type
// character written before them.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace irt {

// The number scramble: ten distinct offsets below 10,000, each ending in the
// digit 2, so that every id from 0 to 9,999 maps to a distinct number and back.
constexpr std::array<int32_t, 10> CodeNumberOffsets = {4732, 1862, 7412, 2952, 6082,
                                                       3512, 9242, 5372, 822, 8602};

int32_t CodeIdToDisplayNumber(int32_t Id);
int32_t DisplayNumberToCodeId(int32_t Number);
// 'X' for a negative index, else its digit, '9' for any index above 9.
char DeviceTypeCodeChar(int32_t TypeIndex);

// The "NULL" or "null" the program keeps for a page without a code (a page read
// back from a remote, an empty page of a history title): stored as it is, shown
// as an empty text.
bool IsNullPlaceholder(std::string_view Text);
// Text as the user sees it: empty for the placeholder, else unchanged.
std::string ShownCodeText(std::string_view Text);

} // namespace irt
