#pragma once
// Letter-case helpers for the 8-bit texts of the data files: only ASCII letters
// are folded, so the trail bytes of double-byte characters survive.

#include <string>
#include <string_view>

namespace irt {

inline char UpperAsciiChar(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

inline std::string UpperCaseA(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = UpperAsciiChar(c);
    return out;
}

inline bool SameTextA(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (UpperAsciiChar(a[i]) != UpperAsciiChar(b[i])) return false;
    return true;
}

// True for an empty text or one of blanks and control characters only.
inline bool IsBlankText(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) > ' ') return false;
    return true;
}

} // namespace irt
