#include "codedata/KeyNameSets.h"

// Texts stay as the file's 8-bit bytes: no character conversion. The reader is
// instantiated here (header-only use), so nothing beyond the header is linked.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "codedata/TextCase.h"
#include "platform/AppPaths.h"
#include "protocol/DurationText.h"

namespace irt {

TKN_KeyNames KeyNameSets;

namespace {

// Read-only view of an INI file with the lookups of the Windows profile API:
// section and key names without regard to letter case.
class IniReader {
public:
    explicit IniReader(const std::string& path) {
        ini_.SetUnicode(false);
        ini_.SetMultiKey(false);
        loaded_ = ini_.LoadFile(path.c_str()) >= 0;
    }
    bool loaded() const { return loaded_; }
    std::string value(const std::string& section, const std::string& key) const {
        const char* v = ini_.GetValue(section.c_str(), key.c_str(), nullptr);
        return v ? TrimBlanks(v) : std::string();
    }
    std::vector<std::string> keys(const std::string& section) const {
        CSimpleIniA::TNamesDepend names;
        std::vector<std::string> out;
        if (ini_.GetAllKeys(section.c_str(), names))
            for (const auto& n : names) out.emplace_back(n.pItem);
        return out;
    }

private:
    CSimpleIniA ini_;
    bool loaded_ = false;
};

bool parseInt(std::string_view text, int64_t& v) {
    std::string t = TrimBlanks(text);
    if (!t.empty() && t[0] == '+') t.erase(0, 1);
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    return ec == std::errc() && p == t.data() + t.size() && !t.empty();
}

// The set-name keys "0".."count-1" of [option] that the file holds, in number
// order. Looking only at keys present keeps a huge count from costing anything.
std::vector<int64_t> setNumbers(const IniReader& ini, int64_t count) {
    std::vector<int64_t> out;
    for (const std::string& key : ini.keys("option")) {
        int64_t n = 0;
        if (!parseInt(key, n) || n < 0 || n >= count || std::to_string(n) != key) continue;
        out.push_back(n);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

} // namespace

void ReadKeyNameSets(std::string_view Folder, TKN_KeyNames& Sets) {
    Sets.clear();
    std::string path = ResolvePathIn(Folder, "data\\keyname.ini");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return;
    IniReader ini(path);
    if (!ini.loaded()) return;
    int64_t count = 0;
    if (!parseInt(ini.value("option", "count"), count)) count = 0;
    for (int64_t n : setNumbers(ini, count)) {
        std::string name = ini.value("option", std::to_string(n));
        if (IsBlankText(name)) continue;
        TKN_KeyName set;
        set.SetName = TrimBlanks(name);
        set.Names.resize(KeyNameSetSize);
        for (int32_t id = 0; id < KeyNameSetSize; ++id) set.Names[id] = ini.value(set.SetName, std::to_string(id));
        Sets.push_back(std::move(set));
    }
}

void LoadKeyNameSets(std::string_view Folder) { ReadKeyNameSets(Folder, KeyNameSets); }

std::string GetSetKeyName(int32_t SetIndex, int32_t KeyId) {
    if (SetIndex < 0 || static_cast<size_t>(SetIndex) >= KeyNameSets.size()) return {};
    const TStrArray& names = KeyNameSets[SetIndex].Names;
    if (KeyId < 0 || static_cast<size_t>(KeyId) >= names.size()) return {};
    return names[KeyId];
}

int32_t FindKeyNameSet(std::string_view Text) {
    for (size_t i = 0; i < KeyNameSets.size(); ++i)
        if (Text.find(UpperCaseA(KeyNameSets[i].SetName)) != std::string_view::npos) return static_cast<int32_t>(i);
    return -1;
}

bool IsKeyNameAt(std::string_view Name, int32_t KeyId) {
    if (IsBlankText(Name) || KeyId < 0) return false;
    for (const TKN_KeyName& set : KeyNameSets)
        if (static_cast<size_t>(KeyId) < set.Names.size() && SameTextA(set.Names[KeyId], Name)) return true;
    return false;
}

} // namespace irt
