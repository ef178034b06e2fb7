/*
 * Reads Language.sil afresh on each call through openSil and picks language lists and form lines
 * from its sections, falling back to the plain names section or the language-0 form section when
 * the asked-for section gives nothing. ParseBracketIndex and SplitToStrArray are text helpers for
 * those lines.
 */
#include "codedata/FormTranslation.h"

#include <filesystem>
#include <system_error>

#include "platform/AppPaths.h"
#include "platform/IntText.h"
#include "protocol/DurationText.h"

namespace irt {

namespace {

constexpr const char* NamesSection = "Language names";

// The file's contents when it exists (an unreadable file reads as empty).
bool openSil(const std::string& Path, IniDocument& Doc) {
    std::string file = LanguageSilFile(Path);
    std::error_code ec;
    // Only a missing file gives false; whether Load succeeds is not checked, so a file that exists
    // but cannot be read acts as an empty document.
    if (!std::filesystem::exists(file, ec)) return false;
    IniFile::Load(file, Doc);
    return true;
}

TStrArray namesOf(const IniDocument& Doc, const std::string& Section) {
    TStrArray names;
    for (int i = 1;; ++i) {
        std::string name = Doc.ReadString(Section, "Language_" + std::to_string(i), "");
        // The list stops at the first empty value, so a gap in the numbering hides every later
        // name.
        if (name.empty()) break;
        names.push_back(std::move(name));
    }
    return names;
}

std::vector<IniValue> formSection(const IniDocument& Doc, int32_t LangIndex, std::string_view FormName) {
    return Doc.ReadSectionValues(std::to_string(LangIndex) + "_" + std::string(FormName));
}

} // namespace

std::string LanguageSilFile(const std::string& Path) { return ResolveUserReadPathIn(Path, "Data\\Language.sil"); }

bool LoadLanguageNames(const std::string& Path, TStrArray& Languages) {
    IniDocument doc;
    if (!openSil(Path, doc)) return false;
    Languages = namesOf(doc, NamesSection);
    return true;
}

bool LoadLocalLanguageNames(const std::string& Path, int32_t LangIndex, TStrArray& Languages) {
    IniDocument doc;
    if (!openSil(Path, doc)) return false;
    TStrArray names;
    if (LangIndex != 0) names = namesOf(doc, std::string(NamesSection) + "_" + std::to_string(LangIndex));
    Languages = names.empty() ? namesOf(doc, NamesSection) : std::move(names);
    return true;
}

std::vector<IniValue> FormTranslationLines(const std::string& Path, int32_t LangIndex, std::string_view FormName) {
    IniDocument doc;
    if (!openSil(Path, doc)) return {};
    std::vector<IniValue> lines = formSection(doc, LangIndex, FormName);
    // The language-0 section stands in only when the language's own section gives no line at all;
    // after that, lines lacking a name or a value are dropped.
    if (lines.empty() && LangIndex != 0) lines = formSection(doc, 0, FormName);
    std::erase_if(lines, [](const IniValue& l) { return l.Name.empty() || l.Value.empty(); });
    return lines;
}

int32_t ParseBracketIndex(std::string_view Text) {
    size_t open = Text.find('['), close = Text.find(']');
    // Example: in Items[12], open is 5 and close is 8, giving 12; [] fails because close is not
    // past open+1.
    if (open == std::string_view::npos || close == std::string_view::npos || close <= open + 1) return -1;
    int32_t n = -1;
    return TryStrToInt(Text.substr(open + 1, close - open - 1), n) ? n : -1;
}

TStrArray SplitToStrArray(std::string_view Text, char Separator) {
    // Stops at the limit rather than splitting the whole text first: a long line of
    // separators must not cost a string per separator.
    const std::string text = TrimBlanks(Text);
    TStrArray parts;
    if (text.empty()) return parts;
    size_t start = 0;
    // Example: " a,,b, " trims to "a,,b," and gives a, an empty part and b, with the blank last
    // part dropped; once MaxSplitParts parts exist, the rest of the text is ignored.
    while (parts.size() < MaxSplitParts) {
        size_t end = text.find(Separator, start);
        if (end == std::string::npos) {
            std::string_view last = std::string_view(text).substr(start);
            if (!TrimBlanks(last).empty()) parts.emplace_back(last);
            break;
        }
        parts.emplace_back(text, start, end - start);
        start = end + 1;
    }
    return parts;
}

} // namespace irt
