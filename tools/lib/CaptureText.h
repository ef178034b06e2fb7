#pragma once
// Captured signals as text: the carrier in Hz, then the durations in signed
// microseconds (marks positive, spaces negative), separated by blanks or commas.

#include <string>
#include <string_view>
#include <vector>

#include "protocol/IrTypes.h"

namespace irt {

struct TCaptureText {
    int Line = 0; // 1-based line of the capture in its file; 0 on the command line
    int32_t Carrier = 0;
    UserStrArray Wave; // tenths of a microsecond
};

// One capture from one line; false with Error set when a field is not an
// integer, a duration is 0 or does not fit the pulse list, or no duration is given.
bool ParseCaptureLine(std::string_view Line, TCaptureText& Capture, std::string& Error);
// Every capture of a text, one per line; blank lines and lines starting with
// '#' or ';' are skipped. False with Error (naming the line) at the first bad line.
bool ParseCaptureText(std::string_view Text, std::vector<TCaptureText>& Captures, std::string& Error);
// A pulse list as a receiver reports it: from the first mark on, neighbours of
// the same sign merged (an encoder's output can hold both).
UserStrArray AsReceived(const UserStrArray& Wave);

} // namespace irt
