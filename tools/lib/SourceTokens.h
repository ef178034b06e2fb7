#pragma once
// Lines and tokens of the readable data sources.
//
// A line is a run of tokens separated by blanks; '#' at the start of a token
// begins a comment. A token is a bare word, a quoted string, or key=value where
// the value is a bare word or a quoted string. Quoted strings take the escapes
// \\ \" \t and \xNN (any byte, e.g. code page 936 text). Bytes above 0x7F may
// appear only as escapes, so a source saved as UTF-8 cannot slip foreign bytes
// into the 8-bit data.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace irt {

struct SourceToken {
    std::string Key;  // empty for a positional token
    std::string Text; // escapes resolved
    bool Quoted = false;
};
using SourceTokens = std::vector<SourceToken>;

// Splits a text into lines; CR, LF and CR LF end a line.
std::vector<std::string_view> SplitSourceLines(std::string_view Text);

// False with Error set when the line is malformed.
bool TokenizeSourceLine(std::string_view Line, SourceTokens& Tokens, std::string& Error);

// A decimal or 0x-hexadecimal integer, optionally signed, within [Min, Max].
bool ParseSourceInt(std::string_view Text, int64_t Min, int64_t Max, int64_t& Value);

// The text as it would be written in a source, for error messages.
std::string QuoteSourceText(std::string_view Text);

} // namespace irt
