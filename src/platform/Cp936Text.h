#pragma once
// Text between the code page 936 bytes the core keeps and UTF-8 (the sources,
// the user interface). The strict forms refuse input that does not convert, so
// that a build step can reject a bad source; the lenient forms drop what does
// not convert, so that a damaged stored text still shows.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace irt {

// The bytes of the character that starts at At: 2 for a lead byte followed by a
// trail byte, else 1 (an ASCII byte, or a stray byte that stands alone).
constexpr size_t Cp936CharLength(std::string_view Text, size_t At) {
    const auto lead = static_cast<unsigned char>(Text[At]);
    if (lead < 0x81 || lead > 0xFE || At + 1 >= Text.size()) return 1;
    const auto trail = static_cast<unsigned char>(Text[At + 1]);
    return trail >= 0x40 && trail <= 0xFE && trail != 0x7F ? 2 : 1;
}

// The longest start of Text of at most MaxBytes that ends on a character boundary.
constexpr std::string_view Cp936Prefix(std::string_view Text, size_t MaxBytes) {
    size_t end = 0;
    while (end < Text.size()) {
        const size_t next = end + Cp936CharLength(Text, end);
        if (next > MaxBytes) break;
        end = next;
    }
    return Text.substr(0, end);
}

// Where Part first occurs in Text as whole characters: starting and ending on
// character boundaries of Text, so that a double-byte Part never matches the
// trail byte of one character and the lead byte of the next. npos when nowhere;
// an empty Part is found at 0.
constexpr size_t Cp936Find(std::string_view Text, std::string_view Part) {
    for (size_t at = 0; at + Part.size() <= Text.size(); at += Cp936CharLength(Text, at)) {
        if (Text.substr(at, Part.size()) != Part) continue;
        size_t end = at;
        while (end < at + Part.size()) end += Cp936CharLength(Text, end);
        if (end == at + Part.size()) return at;
    }
    return std::string_view::npos;
}

// Nothing when Text is not valid code page 936.
std::optional<std::string> Cp936ToUtf8(std::string_view Text);
// Nothing when Text is not valid UTF-8 or holds a character code page 936 lacks.
std::optional<std::string> Utf8ToCp936(std::string_view Text);

// The same, dropping every byte that does not convert.
std::string Cp936ToUtf8Lenient(std::string_view Text);
std::string Utf8ToCp936Lenient(std::string_view Text);

} // namespace irt
