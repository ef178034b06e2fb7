/*
 * Helpers for the line-based data sources: numbered, trimmed lines without comments, trimmed
 * fields, whole-text integers, a size-capped file read and line-tagged error text.
 */
#include "lib/SourceText.h"

#include <charconv>

#include "platform/AtomicFile.h"
#include "protocol/DurationText.h"

namespace irt {

std::vector<TSourceLine> SourceLines(std::string_view Text) {
    std::vector<TSourceLine> out;
    int number = 0;
    size_t start = 0;
    // The <= reads a last line that has no newline; a text ending in a newline yields one more
    // empty line, which is counted and dropped.
    while (start <= Text.size()) {
        size_t end = Text.find('\n', start);
        if (end == std::string_view::npos) end = Text.size();
        // Blank and comment lines are counted too, so Number matches the line in the file.
        ++number;
        std::string line = TrimBlanks(Text.substr(start, end - start));
        if (!line.empty() && line[0] != '#' && line[0] != ';') out.push_back({number, std::move(line)});
        start = end + 1;
    }
    return out;
}

std::vector<std::string> SplitFields(std::string_view Text, char Sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t end = Text.find(Sep, start);
        if (end == std::string_view::npos) {
            out.push_back(TrimBlanks(Text.substr(start)));
            return out;
        }
        out.push_back(TrimBlanks(Text.substr(start, end - start)));
        start = end + 1;
    }
}

bool ParseSourceNumber(std::string_view Text, int64_t& Value) {
    int base = 10;
    // A bare "0x" keeps its prefix and fails, because from_chars stops at 'x'; "0x1F" gives 31 and
    // "12ab" fails.
    if (Text.size() > 2 && Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X')) {
        Text.remove_prefix(2);
        base = 16;
    }
    if (Text.empty()) return false;
    auto [p, ec] = std::from_chars(Text.data(), Text.data() + Text.size(), Value, base);
    return ec == std::errc() && p == Text.data() + Text.size();
}

// Sources are small hand-kept texts; anything larger than this is not one.
constexpr size_t MaxSourceBytes = size_t(64) << 20;

bool ReadTextFile(const std::string& Path, std::string& Text) { return ReadWholeFile(Path, Text, MaxSourceBytes); }

std::string LineError(const std::string& Source, int Line, const std::string& Message) {
    return Source + " line " + std::to_string(Line) + ": " + Message;
}

} // namespace irt
