#pragma once
// Small helpers for the readable data sources: lines, fields and numbers.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace irt {

struct TSourceLine {
    int Number = 0;   // 1-based
    std::string Text; // trimmed
};

// The non-blank lines that are not comments ('#' or ';' first), trimmed.
std::vector<TSourceLine> SourceLines(std::string_view Text);
// Trimmed fields between separators (an empty text gives one empty field).
std::vector<std::string> SplitFields(std::string_view Text, char Sep);
// Decimal or 0x-hexadecimal integer, the whole text.
bool ParseSourceNumber(std::string_view Text, int64_t& Value);
bool ReadTextFile(const std::string& Path, std::string& Text);
std::string LineError(const std::string& Source, int Line, const std::string& Message);

} // namespace irt
