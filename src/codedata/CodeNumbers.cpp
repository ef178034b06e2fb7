/*
 * Converts between code ids and the scrambled four-digit numbers users see, gives the device-type
 * digit, and treats the NULL placeholder as empty text.
 */
#include "codedata/CodeNumbers.h"

#include <cstdlib>

#include "platform/AsciiCase.h"
#include "protocol/DurationText.h"

namespace irt {

namespace {

constexpr int32_t NumberRange = 10000;

size_t lastDigit(int32_t v) { return size_t(std::llabs(int64_t(v)) % 10); }

} // namespace

int32_t CodeIdToDisplayNumber(int32_t Id) {
    // Only one subtraction of 10,000 is needed: for an id from 0 to 9,999 and an offset below
    // 10,000 the sum stays below 20,000. For example, id 9000 with offset 4732 gives 13732, which
    // becomes 3732.
    const int64_t n = int64_t(Id) + CodeNumberOffsets[lastDigit(Id)];
    return int32_t(n >= NumberRange ? n - NumberRange : n);
}

int32_t DisplayNumberToCodeId(int32_t Number) {
    const size_t d = lastDigit(Number);
    // Each offset ends in 2, so the id's last digit is the number's last digit minus 2, which is
    // (d+8)%10. For example, 3732 ends in 2, picks offset 0 (4732), gives -1000 and wraps to 9000.
    const int64_t id = int64_t(Number) - CodeNumberOffsets[(d + 8) % 10];
    return int32_t(id < 0 ? id + NumberRange : id);
}

char DeviceTypeCodeChar(int32_t TypeIndex) {
    if (TypeIndex < 0) return 'X';
    return TypeIndex > 9 ? '9' : char('0' + TypeIndex);
}

bool IsNullPlaceholder(std::string_view Text) { return EqualsNoCaseAscii(TrimBlanks(Text), "NULL"); }

std::string ShownCodeText(std::string_view Text) { return IsNullPlaceholder(Text) ? std::string() : std::string(Text); }

} // namespace irt
