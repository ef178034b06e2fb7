/*
 * Parses an INI file into a list of lines that keep their exact text and line ends, each
 * classified as a header, a key line or anything else. Reads walk that list through eachLineOf,
 * which tracks the current section by header name. Edits replace one line, insert lines or rebuild
 * the list without some, and Text joins it back into bytes. IniFile parses a fresh IniDocument
 * from disk on each call and writes a changed one back whole.
 */
#include "platform/IniFile.h"

#include <filesystem>
#include <system_error>

#include "platform/AppPaths.h"
#include "platform/AsciiCase.h"
#include "platform/AtomicFile.h"
#include "platform/IntText.h"

namespace irt {

namespace {

// Settings files are small; anything larger is not one of ours.
constexpr size_t MaxIniBytes = 16u << 20;

// A name or value with a line break would read back as several lines, so WriteString refuses it.
bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Windows hands out a value in matching single or double quotes without them.
std::string unquote(std::string_view v) {
    // Only a pair of the same quote is removed: 'x' becomes x, while 'x" or a lone quote stay as
    // they are.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

enum class LineKind : uint8_t { Other, Section, Key };

// One line of the file as it was read; only the lines a change touches are
// ever built anew, so every other byte of the file survives a rewrite.
struct IniLine {
    std::string Text; // without its line end
    std::string End;  // "\r\n", "\n" or empty on a last line without one
    LineKind Kind = LineKind::Other;
    std::string Name;     // section or key name, trimmed
    std::string RawValue; // trimmed, quotes kept

    // Derives Kind, Name and RawValue from Text alone, so it must run again whenever Text changes.
    void classify(bool first) {
        Kind = LineKind::Other;
        Name.clear();
        RawValue.clear();
        std::string_view t = Text;
        if (first && t.starts_with("\xEF\xBB\xBF")) t.remove_prefix(3); // a UTF-8 mark from an editor
        t = trim(t);
        if (t.empty() || t.front() == ';' || t.front() == '#') return;
        if (t.front() == '[') {
            // A "[" line without "]" is no section header: it stays an ordinary line
            // of the section it is in, as Windows reads it.
            size_t close = t.rfind(']');
            if (close != std::string_view::npos) {
                Kind = LineKind::Section;
                Name = trim(t.substr(1, close - 1));
                return;
            }
        }
        // The first '=' splits, so "k=a=b" is key k with value "a=b".
        size_t eq = t.find('=');
        if (eq == std::string_view::npos) return;
        std::string_view name = trim(t.substr(0, eq));
        if (name.empty()) return;
        Kind = LineKind::Key;
        Name = name;
        RawValue = trim(t.substr(eq + 1));
    }
};

} // namespace

struct IniDocument::Impl {
    std::vector<IniLine> lines;

    // New lines copy the first line end in the file, so a CRLF file stays CRLF; a file with none
    // gets "\n".
    std::string lineEnd() const {
        for (const IniLine& l : lines)
            if (!l.End.empty()) return l.End;
        return "\n";
    }

    IniLine makeLine(std::string text) const {
        IniLine l;
        l.Text = std::move(text);
        l.End = lineEnd();
        l.classify(false);
        return l;
    }

    // Calls Visit(index) for every line inside a section of that name (not the
    // headers); a repeated section continues the first.
    template <class Visit>
    void eachLineOf(std::string_view section, Visit visit) const {
        section = trim(section);
        bool inside = false;
        for (size_t i = 0; i < lines.size(); ++i) {
            // Every header resets inside, so lines under another section are skipped and lines
            // before any header belong to no section.
            if (lines[i].Kind == LineKind::Section) inside = EqualsNoCaseAscii(lines[i].Name, section);
            else if (inside && !visit(i)) return;
        }
    }

    const IniLine* findKey(std::string_view section, std::string_view key) const {
        key = trim(key);
        const IniLine* found = nullptr;
        eachLineOf(section, [&](size_t i) {
            if (lines[i].Kind == LineKind::Key && EqualsNoCaseAscii(lines[i].Name, key)) found = &lines[i];
            // Stops at the first match, which is what makes the first of repeated keys win.
            return found == nullptr;
        });
        return found;
    }

    size_t findHeader(std::string_view section) const {
        section = trim(section);
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].Kind == LineKind::Section && EqualsNoCaseAscii(lines[i].Name, section)) return i;
        return lines.size();
    }

    // A new line goes after the last line that is not blank, so the blank lines
    // before the next section stay where they are.
    size_t insertionPoint(size_t header) const {
        // Header at 2, "a=1" at 3, a blank at 4 and "[b]" at 5 give 4, so the key goes before the
        // blank. Only the block up to the next header counts.
        size_t at = header + 1;
        for (size_t i = header + 1; i < lines.size() && lines[i].Kind != LineKind::Section; ++i)
            if (!trim(lines[i].Text).empty()) at = i + 1;
        return at;
    }

    void insert(size_t at, IniLine line) {
        // The line before may be a last line without an end; it takes the new line's end so the
        // two do not run together.
        if (at > 0 && lines[at - 1].End.empty()) lines[at - 1].End = line.End;
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
    }
};

IniDocument::IniDocument() : impl_(std::make_unique<Impl>()) {}
IniDocument::~IniDocument() = default;
IniDocument::IniDocument(IniDocument&&) noexcept = default;
IniDocument& IniDocument::operator=(IniDocument&&) noexcept = default;

// Splits only at '\n', moving a '\r' just before it into End: "a\r\nb" gives "a" ending "\r\n" and
// "b" with no end. Empty Text gives no lines.
void IniDocument::Parse(std::string_view Text) {
    auto& lines = impl_->lines;
    lines.clear();
    while (!Text.empty()) {
        size_t nl = Text.find('\n');
        IniLine line;
        if (nl == std::string_view::npos) {
            line.Text = Text;
            Text = {};
        } else {
            size_t textEnd = nl > 0 && Text[nl - 1] == '\r' ? nl - 1 : nl;
            line.Text = Text.substr(0, textEnd);
            line.End = Text.substr(textEnd, nl + 1 - textEnd);
            Text.remove_prefix(nl + 1);
        }
        line.classify(lines.empty());
        lines.push_back(std::move(line));
    }
}

// Each Text is joined with its own End, so an unedited document gives back exactly the bytes it
// was parsed from.
std::string IniDocument::Text() const {
    std::string out;
    for (const IniLine& l : impl_->lines) {
        out += l.Text;
        out += l.End;
    }
    return out;
}

bool IniDocument::SectionExists(std::string_view Section) const {
    return impl_->findHeader(Section) < impl_->lines.size();
}

bool IniDocument::ValueExists(std::string_view Section, std::string_view Key) const {
    return impl_->findKey(Section, Key) != nullptr;
}

std::optional<std::string> IniDocument::Value(std::string_view Section, std::string_view Key) const {
    const IniLine* line = impl_->findKey(Section, Key);
    if (!line) return std::nullopt;
    return unquote(line->RawValue);
}

std::string IniDocument::ReadString(std::string_view Section, std::string_view Key,
                                    std::string_view Default) const {
    auto v = Value(Section, Key);
    return v ? *v : std::string(Default);
}

int32_t IniDocument::ReadInteger(std::string_view Section, std::string_view Key, int32_t Default) const {
    auto v = Value(Section, Key);
    int32_t n = Default;
    // TryStrToInt leaves n alone on failure, so a value like "abc" gives Default.
    if (v) TryStrToInt(*v, n);
    return n;
}

bool IniDocument::ReadBool(std::string_view Section, std::string_view Key, bool Default) const {
    // Goes through ReadInteger, so "true" or "yes" are not integers and give Default; "2" and "-1"
    // are true.
    return ReadInteger(Section, Key, Default ? 1 : 0) != 0;
}

namespace {

// Names compare without regard to ASCII case and the first spelling met is kept, so "Key" and
// "KEY" list once as "Key".
void addOnce(std::vector<std::string>& names, const std::string& name) {
    for (const std::string& n : names)
        if (EqualsNoCaseAscii(n, name)) return;
    names.push_back(name);
}

} // namespace

std::vector<std::string> IniDocument::ReadSection(std::string_view Section) const {
    std::vector<std::string> out;
    impl_->eachLineOf(Section, [&](size_t i) {
        if (impl_->lines[i].Kind == LineKind::Key) addOnce(out, impl_->lines[i].Name);
        return true;
    });
    return out;
}

std::vector<IniValue> IniDocument::ReadSectionValues(std::string_view Section) const {
    std::vector<IniValue> out;
    for (std::string& key : ReadSection(Section)) {
        std::string value = ReadString(Section, key, "");
        out.push_back({std::move(key), std::move(value)});
    }
    return out;
}

std::vector<std::string> IniDocument::ReadSections() const {
    std::vector<std::string> out;
    for (const IniLine& l : impl_->lines)
        if (l.Kind == LineKind::Section) addOnce(out, l.Name);
    return out;
}

bool IniDocument::WriteString(std::string_view Section, std::string_view Key, std::string_view Value) {
    if (hasLineBreak(Section) || hasLineBreak(Key) || hasLineBreak(Value)) return false;
    if (Section.find(']') != std::string_view::npos || trim(Section).empty()) return false;
    Key = trim(Key);
    // A key holding '=' would read back split at that '=', with the rest joining the value.
    if (Key.empty() || Key.find('=') != std::string_view::npos) return false;
    // A leading '[' could read back as a header, and ';' or '#' as a comment.
    if (Key.front() == '[' || Key.front() == ';' || Key.front() == '#') return false;
    auto& lines = impl_->lines;
    // The first line of the key is the one every read sees; it alone changes.
    if (const IniLine* found = impl_->findKey(Section, Key)) {
        IniLine& line = lines[static_cast<size_t>(found - lines.data())];
        // The name keeps the file's spelling and case; blanks around '=' and the old value are
        // replaced.
        line.Text = line.Name + "=" + std::string(Value);
        line.classify(false);
        return true;
    }
    std::string keyLine = std::string(Key) + "=" + std::string(Value);
    size_t header = impl_->findHeader(Section);
    if (header < lines.size()) {
        // The section exists but lacks the key: the key goes at the end of its first block.
        impl_->insert(impl_->insertionPoint(header), impl_->makeLine(std::move(keyLine)));
        return true;
    }
    // A new section goes at the end, set off from the one before by a blank line.
    if (!lines.empty() && !trim(lines.back().Text).empty()) impl_->insert(lines.size(), impl_->makeLine(""));
    impl_->insert(lines.size(), impl_->makeLine("[" + std::string(trim(Section)) + "]"));
    impl_->insert(lines.size(), impl_->makeLine(std::move(keyLine)));
    return true;
}

void IniDocument::DeleteKey(std::string_view Section, std::string_view Key) {
    Section = trim(Section);
    Key = trim(Key);
    // Rebuilds the list without every matching key line in every section of that name; headers and
    // all other lines stay.
    std::vector<IniLine> kept;
    bool inside = false;
    for (IniLine& l : impl_->lines) {
        if (l.Kind == LineKind::Section) inside = EqualsNoCaseAscii(l.Name, Section);
        else if (inside && l.Kind == LineKind::Key && EqualsNoCaseAscii(l.Name, Key)) continue;
        kept.push_back(std::move(l));
    }
    impl_->lines = std::move(kept);
}

void IniDocument::EraseSection(std::string_view Section) {
    Section = trim(Section);
    std::vector<IniLine> kept;
    bool inside = false;
    for (IniLine& l : impl_->lines) {
        // inside is updated before the push, so the matching header itself is dropped, while the
        // next other header is kept and ends the drop.
        if (l.Kind == LineKind::Section) inside = EqualsNoCaseAscii(l.Name, Section);
        if (!inside) kept.push_back(std::move(l));
    }
    impl_->lines = std::move(kept);
}

IniFile::IniFile(std::string FileName, std::optional<unsigned> Mode)
    : fileName_(std::move(FileName)), mode_(Mode) {}

IniFile IniFile::UserCopy(std::string UserFile, std::string ShippedFile, std::optional<unsigned> Mode) {
    IniFile ini(std::move(UserFile), Mode);
    ini.shippedFile_ = std::move(ShippedFile);
    return ini;
}

// Parse runs whatever ReadWholeFile reports, so Doc never keeps content from before the call.
bool IniFile::Load(const std::string& FileName, IniDocument& Doc) {
    std::string text;
    bool ok = ReadWholeFile(FileName, text, MaxIniBytes);
    Doc.Parse(text);
    return ok;
}

namespace {

bool exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

} // namespace

const std::string& IniFile::sourceFile() const {
    // A plain IniFile always uses its own file; a user copy reads the shipped file until the user
    // file exists.
    if (shippedFile_.empty() || exists(fileName_)) return fileName_;
    return shippedFile_;
}

IniDocument IniFile::Load() const {
    IniDocument doc;
    // The success flag is dropped: a missing or unreadable file reads as an empty document.
    Load(sourceFile(), doc);
    return doc;
}

// A file that exists but cannot be read is left alone rather than replaced by one
// holding only the new value.
bool IniFile::loadForChange(IniDocument& Doc) const {
    const std::string& source = sourceFile();
    // Otherwise a change may go ahead only when the source is surely missing, starting from an
    // empty document.
    if (Load(source, Doc)) return true;
    std::error_code ec;
    return !std::filesystem::exists(source, ec) && !ec;
}

bool IniFile::save(const IniDocument& Doc) const {
    // Only a user copy creates missing folders for its file.
    if (!shippedFile_.empty() && !MakeUserFolders(std::filesystem::path(fileName_).parent_path().string()))
        return false;
    return WriteFileAtomic(fileName_, Doc.Text(), mode_);
}

// Each read loads and parses the whole file again; for many values, Load once and read from the
// document.
bool IniFile::SectionExists(std::string_view Section) const { return Load().SectionExists(Section); }

bool IniFile::ValueExists(std::string_view Section, std::string_view Key) const {
    return Load().ValueExists(Section, Key);
}

std::string IniFile::ReadString(std::string_view Section, std::string_view Key, std::string_view Default) const {
    return Load().ReadString(Section, Key, Default);
}

int32_t IniFile::ReadInteger(std::string_view Section, std::string_view Key, int32_t Default) const {
    return Load().ReadInteger(Section, Key, Default);
}

bool IniFile::ReadBool(std::string_view Section, std::string_view Key, bool Default) const {
    return Load().ReadBool(Section, Key, Default);
}

std::vector<std::string> IniFile::ReadSection(std::string_view Section) const {
    return Load().ReadSection(Section);
}

std::vector<IniValue> IniFile::ReadSectionValues(std::string_view Section) const {
    return Load().ReadSectionValues(Section);
}

bool IniFile::WriteString(std::string_view Section, std::string_view Key, std::string_view Value) {
    IniDocument doc;
    // Short-circuits: nothing is written when loading for change fails or the document refuses the
    // value.
    return loadForChange(doc) && doc.WriteString(Section, Key, Value) && save(doc);
}

bool IniFile::WriteInteger(std::string_view Section, std::string_view Key, int32_t Value) {
    return WriteString(Section, Key, std::to_string(Value));
}

bool IniFile::WriteBool(std::string_view Section, std::string_view Key, bool Value) {
    return WriteString(Section, Key, Value ? "1" : "0");
}

bool IniFile::DeleteKey(std::string_view Section, std::string_view Key) {
    IniDocument doc;
    if (!loadForChange(doc)) return false;
    // The file is saved even when the key was absent, which for a user copy writes a user file
    // from the shipped one.
    doc.DeleteKey(Section, Key);
    return save(doc);
}

bool IniFile::EraseSection(std::string_view Section) {
    IniDocument doc;
    if (!loadForChange(doc)) return false;
    doc.EraseSection(Section);
    return save(doc);
}

} // namespace irt
