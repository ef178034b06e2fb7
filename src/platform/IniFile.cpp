#include "platform/IniFile.h"

// Bytes pass through as they are: no character set conversion.
#define SI_NO_CONVERSION
// Debian ships the template bodies behind this switch; compiling them here spares
// linking the packaged library and its ICU dependency.
#define SI_IMPLEMENTATION
#include <SimpleIni.h>
#include <filesystem>
#include <system_error>

#include "platform/AtomicFile.h"
#include "platform/IntText.h"

namespace irt {

namespace {

// Settings files are small; anything larger is not one of ours.
constexpr size_t MaxIniBytes = 16u << 20;

bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Windows hands out a value in matching single or double quotes without them.
std::string unquote(const char* raw) {
    std::string v(raw);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return v;
}

template <class Names>
void sortByFileOrder(Names& names) {
    names.sort(CSimpleIniA::Entry::LoadOrder());
}

} // namespace

struct IniDocument::Impl {
    // Raw values in memory (quotes kept) so that rewriting the file keeps every line's text.
    CSimpleIniA ini{false, true, false};
    Impl() { ini.SetSpaces(false); }
};

IniDocument::IniDocument() : impl_(std::make_unique<Impl>()) {}
IniDocument::~IniDocument() = default;
IniDocument::IniDocument(IniDocument&&) noexcept = default;
IniDocument& IniDocument::operator=(IniDocument&&) noexcept = default;

void IniDocument::Parse(std::string_view Text) {
    impl_->ini.Reset();
    impl_->ini.LoadData(Text.data(), Text.size());
}

std::string IniDocument::Text() const {
    std::string out;
    impl_->ini.Save(out);
    return out;
}

bool IniDocument::SectionExists(std::string_view Section) const {
    return impl_->ini.GetSection(std::string(Section).c_str()) != nullptr;
}

bool IniDocument::ValueExists(std::string_view Section, std::string_view Key) const {
    return Value(Section, Key).has_value();
}

std::optional<std::string> IniDocument::Value(std::string_view Section, std::string_view Key) const {
    // A multi-key store hands out the first line of a repeated key.
    const char* v = impl_->ini.GetValue(std::string(Section).c_str(), std::string(Key).c_str(), nullptr);
    if (!v) return std::nullopt;
    return unquote(v);
}

std::string IniDocument::ReadString(std::string_view Section, std::string_view Key,
                                    std::string_view Default) const {
    auto v = Value(Section, Key);
    return v ? *v : std::string(Default);
}

int32_t IniDocument::ReadInteger(std::string_view Section, std::string_view Key, int32_t Default) const {
    auto v = Value(Section, Key);
    int32_t n = Default;
    if (v) TryStrToInt(*v, n);
    return n;
}

bool IniDocument::ReadBool(std::string_view Section, std::string_view Key, bool Default) const {
    return ReadInteger(Section, Key, Default ? 1 : 0) != 0;
}

std::vector<std::string> IniDocument::ReadSection(std::string_view Section) const {
    CSimpleIniA::TNamesDepend keys;
    impl_->ini.GetAllKeys(std::string(Section).c_str(), keys);
    sortByFileOrder(keys);
    std::vector<std::string> out;
    out.reserve(keys.size());
    for (const auto& k : keys) out.emplace_back(k.pItem);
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
    CSimpleIniA::TNamesDepend sections;
    impl_->ini.GetAllSections(sections);
    sortByFileOrder(sections);
    std::vector<std::string> out;
    for (const auto& s : sections) out.emplace_back(s.pItem);
    return out;
}

bool IniDocument::WriteString(std::string_view Section, std::string_view Key, std::string_view Value) {
    if (hasLineBreak(Section) || hasLineBreak(Key) || hasLineBreak(Value)) return false;
    if (Section.find(']') != std::string_view::npos) return false;
    if (Key.empty() || Key.find('=') != std::string_view::npos) return false;
    if (Key.front() == '[' || Key.front() == ';' || Key.front() == '#') return false;
    std::string section(Section), key(Key), value(Value);
    return impl_->ini.SetValue(section.c_str(), key.c_str(), value.c_str(), nullptr, true) >= 0;
}

void IniDocument::DeleteKey(std::string_view Section, std::string_view Key) {
    impl_->ini.Delete(std::string(Section).c_str(), std::string(Key).c_str());
}

void IniDocument::EraseSection(std::string_view Section) {
    impl_->ini.Delete(std::string(Section).c_str(), nullptr);
}

IniFile::IniFile(std::string FileName, std::optional<unsigned> Mode)
    : fileName_(std::move(FileName)), mode_(Mode) {}

bool IniFile::Load(const std::string& FileName, IniDocument& Doc) {
    std::string text;
    bool ok = ReadWholeFile(FileName, text, MaxIniBytes);
    Doc.Parse(text);
    return ok;
}

IniDocument IniFile::Load() const {
    IniDocument doc;
    Load(fileName_, doc);
    return doc;
}

// A file that exists but cannot be read is left alone rather than replaced by one
// holding only the new value.
bool IniFile::loadForChange(IniDocument& Doc) const {
    if (Load(fileName_, Doc)) return true;
    std::error_code ec;
    return !std::filesystem::exists(fileName_, ec) && !ec;
}

bool IniFile::save(const IniDocument& Doc) const { return WriteFileAtomic(fileName_, Doc.Text(), mode_); }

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
