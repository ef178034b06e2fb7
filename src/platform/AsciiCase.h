#pragma once
// Letter case folded on single-byte ASCII letters only: the trail bytes of code
// page 936 characters (some of them in a-z) stay as they are.

#include <string>
#include <string_view>

#include "platform/Cp936Text.h"

namespace irt {

constexpr char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
constexpr char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Fold applied to each single-byte character of s.
template <class Fold>
std::string FoldSingleBytes(std::string_view s, Fold F) {
    std::string out(s);
    for (size_t i = 0; i < out.size();) {
        const size_t n = Cp936CharLength(out, i);
        if (n == 1) out[i] = F(out[i]);
        i += n;
    }
    return out;
}

inline std::string ToUpperAscii(std::string_view s) { return FoldSingleBytes(s, UpperAscii); }
inline std::string ToLowerAscii(std::string_view s) { return FoldSingleBytes(s, LowerAscii); }

inline bool EqualsNoCaseAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size();) {
        const size_t n = Cp936CharLength(a, i);
        if (n == 2 ? a.substr(i, 2) != b.substr(i, 2) : LowerAscii(a[i]) != LowerAscii(b[i])) return false;
        i += n;
    }
    return true;
}

} // namespace irt
