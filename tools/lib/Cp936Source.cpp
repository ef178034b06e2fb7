/*
 * Converts UTF-8 source text to code page 936 bytes one line at a time, so that a failure can name
 * its line. ConvertUtf8SourceToCp936 wraps this as read, convert and atomic write for a whole
 * file. Errors come back as message strings.
 */
#include "lib/Cp936Source.h"

#include "lib/SourceText.h"
#include "platform/AtomicFile.h"
#include "platform/Cp936Text.h"

namespace irt {

namespace {
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
}

bool Utf8SourceToCp936(std::string_view Text, const std::string& Source, std::string& Out, std::string& Error) {
    if (Text.starts_with(ByteOrderMark)) Text.remove_prefix(ByteOrderMark.size());
    // Line by line, so that a fault is reported where it is.
    std::string out;
    int line = 1;
    // Each chunk keeps its trailing newline, so line ends pass through the conversion. For example
    // "a\nb" converts as "a\n" and then "b". Empty text gives empty output and true.
    for (size_t start = 0; start < Text.size(); ++line) {
        size_t end = Text.find('\n', start);
        end = end == std::string_view::npos ? Text.size() : end + 1;
        std::optional<std::string> converted = Utf8ToCp936(Text.substr(start, end - start));
        if (!converted) {
            Error = LineError(Source, line, "not UTF-8, or a character code page 936 does not have");
            return false;
        }
        out += *converted;
        start = end;
    }
    // Out is set only when every line converted; a failed line leaves it as it was.
    Out = std::move(out);
    return true;
}

bool ConvertUtf8SourceToCp936(const std::string& SourcePath, const std::string& DestPath, std::string& Error) {
    std::string text, out;
    if (!ReadTextFile(SourcePath, text)) {
        Error = "cannot read " + SourcePath;
        return false;
    }
    if (!Utf8SourceToCp936(text, SourcePath, out, Error)) return false;
    if (!WriteFileAtomic(DestPath, out)) {
        Error = "cannot write " + DestPath;
        return false;
    }
    return true;
}

} // namespace irt
