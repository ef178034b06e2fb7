/*
 * Parses separated integer lists such as duration strings, and splits text into trimmed parts.
 * ParseIntList is the core. It refuses "|", trims, cuts the text at the separator and reads each
 * part through parsePart, which takes a sign, the "x" fill marker or a decimal or hexadecimal
 * int32. ParseDurations and ParseDigitRange call it with "," and "-". All the splitters trim
 * through TrimBlanks.
 */
#include "protocol/DurationText.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace irt {

// Bytes are compared unsigned, so bytes of 0x80 and above are never taken as blanks.
std::string TrimBlanks(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return std::string(s.substr(b, e - b));
}

namespace {

// from_chars into an unsigned type rejects any sign, and the whole text must be consumed. The
// limit is INT32_MAX + 1 so that "-2147483648" can pass and be negated; the positive 2147483648
// then fails in parsePart.
bool parseUnsigned(std::string_view digits, int base, int64_t& out) {
    if (digits.empty()) return false;
    uint64_t v = 0;
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, base);
    if (ec != std::errc() || p != digits.data() + digits.size()) return false;
    if (v > uint64_t(std::numeric_limits<int32_t>::max()) + 1) return false;
    out = static_cast<int64_t>(v);
    return true;
}

// One part of a duration string: "x" fill, or a signed decimal or hexadecimal integer.
bool parsePart(std::string_view part, int32_t& value) {
    bool neg = false;
    if (!part.empty() && (part[0] == '-' || part[0] == '+')) {
        neg = part[0] == '-';
        part.remove_prefix(1);
    }
    // A sign applies to the fill too, so "-x" gives -FillDuration. Only a lone "x" is fill, while
    // "x1F" reads as hexadecimal.
    if (part == "x" || part == "X") {
        value = neg ? -FillDuration : FillDuration;
        return true;
    }
    int64_t v = 0;
    bool ok;
    // For example, "0x1F", "$1F" and "x1F" all give 31. A bare "0x" falls to decimal and fails,
    // and a bare "$" leaves no digits.
    if (part.size() > 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X'))
        ok = parseUnsigned(part.substr(2), 16, v);
    else if (!part.empty() && (part[0] == '$' || part[0] == 'x' || part[0] == 'X'))
        ok = parseUnsigned(part.substr(1), 16, v);
    else
        ok = parseUnsigned(part, 10, v);
    if (!ok) return false;
    // v is 64-bit, so "-$80000000" negates to INT32_MIN and passes, while "$80000000" fails the
    // range check below.
    if (neg) v = -v;
    if (v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min()) return false;
    value = static_cast<int32_t>(v);
    return true;
}

} // namespace

void ParseIntList(std::string_view Text, char Sep, bool& Ok, UserStrArray& List) {
    // Ok is false from the start, so every early return reports failure. The "|" return comes
    // before List is cleared.
    Ok = false;
    if (Text.find('|') != std::string_view::npos) return;
    std::string text = TrimBlanks(Text);
    List.clear();
    if (text.empty()) return;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(Sep, start);
        bool last = end == std::string::npos;
        if (last) end = text.size();
        std::string part = TrimBlanks(std::string_view(text).substr(start, end - start));
        // For example, "1,2," gives {1,2}, but ",1", "1,,2" and "1,," fail.
        if (part.empty()) {
            // Only a trailing separator may leave an empty part.
            if (last && start > 0) break;
            List.clear();
            return;
        }
        int32_t v;
        // The count is checked before the push, so 10240 values pass and the 10241st fails.
        if (!parsePart(part, v) || List.size() >= MaxDurationValues) {
            List.clear();
            return;
        }
        List.push_back(v);
        if (last) break;
        start = end + 1;
    }
    Ok = true;
}

int32_t ParseDurations(std::string_view Text, UserStrArray& List) {
    // Blank text is caught before ParseIntList, which would clear List. An invalid text may clear
    // List and also returns 0.
    if (TrimBlanks(Text).empty()) return 0;
    bool ok;
    ParseIntList(Text, ',', ok, List);
    return ok ? static_cast<int32_t>(List.size()) : 0;
}

bool ParseDigitCount(std::string_view Text, int32_t& Count) {
    std::string t = TrimBlanks(Text);
    // from_chars takes no "+", so the sign is stripped here. A lone "+" leaves an empty text,
    // which fails.
    if (!t.empty() && t[0] == '+') t.erase(0, 1);
    int32_t v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || ec != std::errc() || p != t.data() + t.size() || v < 0 || v > MaxDigitCount) return false;
    Count = v;
    return true;
}

bool ParseDigitRange(std::string_view Text, int32_t& Lo, int32_t& Hi) {
    UserStrArray vals;
    bool ok;
    // Values are split at "-", so a negative value cannot be written: "-5" has an empty first
    // part. For example, "8-2" gives Lo 2 and Hi 8, "3-" gives 3 and 3, and "1-2-3" fails.
    ParseIntList(Text, '-', ok, vals);
    if (!ok) return false;
    if (vals.size() == 1) {
        Lo = Hi = vals[0];
        return true;
    }
    if (vals.size() != 2) return false;
    Lo = std::min(vals[0], vals[1]);
    Hi = std::max(vals[0], vals[1]);
    return true;
}

// Empty parts are dropped; for example, " a , ,b " gives {"a","b"}, and blank text gives none.
void SplitTrimmed(std::string_view Text, char Sep, TStrArray& Parts) {
    Parts.clear();
    std::string text = TrimBlanks(Text);
    size_t start = 0;
    while (start <= text.size() && !text.empty()) {
        size_t end = text.find(Sep, start);
        if (end == std::string::npos) end = text.size();
        std::string part = TrimBlanks(std::string_view(text).substr(start, end - start));
        if (!part.empty()) Parts.push_back(std::move(part));
        start = end + 1;
    }
}

// Parts keep their blanks, and empty middle parts stay; only a blank last part is dropped. For
// example, "a, ,b," gives {"a"," ","b"}.
void SplitUntrimmed(std::string_view Text, char Sep, TStrArray& Parts) {
    Parts.clear();
    if (TrimBlanks(Text).empty()) return;
    size_t start = 0;
    for (;;) {
        size_t end = Text.find(Sep, start);
        if (end == std::string_view::npos) {
            std::string_view last = Text.substr(start);
            if (!TrimBlanks(last).empty()) Parts.emplace_back(last);
            break;
        }
        Parts.emplace_back(Text.substr(start, end - start));
        start = end + 1;
    }
}

// Only the ends are trimmed after the parentheses turn into blanks; for example, "a(b)" gives "a
// b".
std::string StripParens(std::string_view Text) {
    std::string s(Text);
    for (char& c : s)
        if (c == '(' || c == ')') c = ' ';
    return TrimBlanks(s);
}

} // namespace irt
