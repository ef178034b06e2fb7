#pragma once
// Comma-separated duration strings of the protocol records, and text splitting.

#include <string>
#include <string_view>

#include "protocol/IrTypes.h"

namespace irt {

constexpr size_t MaxDurationValues = 10240;

// Trims characters up to and including blank from both ends.
std::string TrimBlanks(std::string_view s);
// True for an empty text or one of blanks and control characters only.
inline bool IsBlankText(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) > ' ') return false;
    return true;
}

// Parses a duration string. "|" (alternatives) is refused with List untouched;
// blank text empties List; a malformed text sets Ok false and List must not be used.
void ParseIntList(std::string_view Text, char Sep, bool& Ok, UserStrArray& List);
// Number of values of a "," string; 0 (List untouched) for blank text, 0 when invalid.
int32_t ParseDurations(std::string_view Text, UserStrArray& List);
// The digit count of a data element: a decimal integer 0..255, blanks and a plus
// sign allowed around it. The encoder and the loader's check of usable protocols
// both take this rule.
constexpr int32_t MaxDigitCount = 255;
bool ParseDigitCount(std::string_view Text, int32_t& Count);
// "lo-hi" or "n"; Lo <= Hi on success.
bool ParseDigitRange(std::string_view Text, int32_t& Lo, int32_t& Hi);

void SplitTrimmed(std::string_view Text, char Sep, TStrArray& Parts);
void SplitUntrimmed(std::string_view Text, char Sep, TStrArray& Parts);
std::string StripParens(std::string_view Text);

} // namespace irt
