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
// "lo-hi" or "n"; Lo <= Hi on success.
bool ParseDigitRange(std::string_view Text, int32_t& Lo, int32_t& Hi);

void SplitTrimmed(std::string_view Text, char Sep, TStrArray& Parts);
void SplitUntrimmed(std::string_view Text, char Sep, TStrArray& Parts);
std::string StripParens(std::string_view Text);

} // namespace irt
