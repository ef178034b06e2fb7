/*
 * Turns captured signals given as text into pulse lists in tenths of a microsecond.
 * ParseCaptureText splits a file into numbered lines and hands each one to ParseCaptureLine,
 * stopping at the first line that fails. ParseCaptureLine splits a line into fields, reads the
 * first field as the carrier, and scales each duration by ten. AsReceived then reshapes a wave
 * into the form a receiver would report before it is identified.
 */
#include "lib/CaptureText.h"

#include <charconv>

#include "lib/SourceText.h"
#include "protocol/PulseShape.h"

namespace irt {

namespace {

// Durations are stored in tenths of a microsecond as 32-bit values.
constexpr int64_t MaxMicroseconds = INT32_MAX / 10;

bool parseInteger(std::string_view s, int64_t& v) {
    // from_chars does not accept a leading '+', so it is stripped first. A lone "+" then becomes
    // empty and is rejected.
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return !s.empty() && ec == std::errc() && p == s.data() + s.size();
}

std::vector<std::string> captureFields(std::string_view line) {
    std::vector<std::string> fields;
    std::string current;
    for (char c : line) {
        // A comma or any byte up to a space (including tab and CR) ends a field. Runs of
        // separators produce no empty fields.
        if (c == ',' || static_cast<unsigned char>(c) <= ' ') {
            if (!current.empty()) fields.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) fields.push_back(std::move(current));
    return fields;
}

} // namespace

bool ParseCaptureLine(std::string_view Line, TCaptureText& Capture, std::string& Error) {
    const std::vector<std::string> Fields = captureFields(Line);
    Capture.Wave.clear();
    if (Fields.size() < 2) {
        Error = "a capture needs a carrier and at least one duration";
        return false;
    }
    int64_t v;
    // Any 32-bit carrier is accepted, including 0 or a negative value.
    if (!parseInteger(Fields[0], v) || v < INT32_MIN || v > INT32_MAX) {
        Error = "carrier is not an integer: " + Fields[0];
        return false;
    }
    Capture.Carrier = int32_t(v);
    for (size_t i = 1; i < Fields.size(); ++i) {
        // Compared with the bounds, not made positive: the lowest 64-bit value has no opposite.
        if (!parseInteger(Fields[i], v) || v == 0 || v > MaxMicroseconds || v < -MaxMicroseconds) {
            Error = "not a duration in microseconds: " + Fields[i];
            return false;
        }
        Capture.Wave.push_back(int32_t(v * 10));
    }
    return true;
}

UserStrArray AsReceived(const UserStrArray& Wave) {
    size_t first = 0;
    while (first < Wave.size() && Wave[first] <= 0) ++first;
    const UserStrArray fromMark(Wave.begin() + std::ptrdiff_t(first), Wave.end());
    UserStrArray merged;
    MergeSameSign(fromMark, int32_t(fromMark.size()), merged);
    return merged;
}

bool ParseCaptureText(std::string_view Text, std::vector<TCaptureText>& Captures, std::string& Error) {
    // Captures is cleared first, so after a failure it holds only the captures before the bad
    // line.
    Captures.clear();
    for (const TSourceLine& line : SourceLines(Text)) {
        TCaptureText c;
        c.Line = line.Number;
        std::string error;
        if (!ParseCaptureLine(line.Text, c, error)) {
            Error = "line " + std::to_string(line.Number) + ": " + error;
            return false;
        }
        Captures.push_back(std::move(c));
    }
    return true;
}

} // namespace irt
