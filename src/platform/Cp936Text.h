#pragma once
// Text between the code page 936 bytes the core keeps and UTF-8 (the sources,
// the user interface). The strict forms refuse input that does not convert, so
// that a build step can reject a bad source; the lenient forms drop what does
// not convert, so that a damaged stored text still shows.

#include <optional>
#include <string>
#include <string_view>

namespace irt {

// Nothing when Text is not valid code page 936.
std::optional<std::string> Cp936ToUtf8(std::string_view Text);
// Nothing when Text is not valid UTF-8 or holds a character code page 936 lacks.
std::optional<std::string> Utf8ToCp936(std::string_view Text);

// The same, dropping every byte that does not convert.
std::string Cp936ToUtf8Lenient(std::string_view Text);
std::string Utf8ToCp936Lenient(std::string_view Text);

} // namespace irt
