/*
 * Reads key-name sets from an INI file, where [option] holds a count and numbered set names and
 * each set's own section names key ids 0..85. The sets go into the global KeyNameSets or a given
 * list. Lookups then work by set index and key id, by a set name found inside a text, or by
 * whether any set gives a key id a name.
 */
#include "codedata/KeyNameSets.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "platform/AsciiCase.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "protocol/DurationText.h"

namespace irt {

TKN_KeyNames KeyNameSets;

namespace {

bool parseInt(std::string_view text, int64_t& v) {
    std::string t = TrimBlanks(text);
    // One leading plus is dropped. The rest must parse to its end, so "+12" gives 12 while "12a"
    // and "" fail.
    if (!t.empty() && t[0] == '+') t.erase(0, 1);
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    return ec == std::errc() && p == t.data() + t.size() && !t.empty();
}

// The set-name keys "0".."count-1" of [option] that the file holds, in number
// order. Looking only at keys present keeps a huge count from costing anything.
std::vector<int64_t> setNumbers(const IniDocument& ini, int64_t count) {
    std::vector<int64_t> out;
    for (const std::string& key : ini.ReadSection("option")) {
        int64_t n = 0;
        // The round trip through to_string rejects keys such as "01" or "+1", so each set is read
        // under one key. With count 3 and keys "0", "2" and "5", only 0 and 2 are kept.
        if (!parseInt(key, n) || n < 0 || n >= count || std::to_string(n) != key) continue;
        out.push_back(n);
    }
    // Sorting gives number order whatever order the file lists the keys in.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

} // namespace

void ReadKeyNameSets(std::string_view Folder, TKN_KeyNames& Sets) {
    ReadKeyNameSetFile(ResolveUserReadPathIn(Folder, "data\\keyname.ini"), Sets);
}

void ReadKeyNameSetFile(const std::string& path, TKN_KeyNames& Sets) {
    // Cleared first, so a missing or unreadable file leaves an empty list.
    Sets.clear();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return;
    IniDocument ini;
    if (!IniFile::Load(path, ini)) return;
    int64_t count = 0;
    // A missing or non-numeric count counts as zero, so no sets are read.
    if (!parseInt(ini.ReadString("option", "count", ""), count)) count = 0;
    for (int64_t n : setNumbers(ini, count)) {
        std::string name = ini.ReadString("option", std::to_string(n), "");
        // Blank names and gaps in numbering are skipped, so a set's index is its position in Sets
        // and not its INI number.
        if (IsBlankText(name)) continue;
        TKN_KeyName set;
        set.SetName = TrimBlanks(name);
        // Every set has 86 entries, and key ids missing from the section stay empty strings.
        set.Names.resize(KeyNameSetSize);
        for (int32_t id = 0; id < KeyNameSetSize; ++id) set.Names[id] = ini.ReadString(set.SetName, std::to_string(id), "");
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

int32_t FindKeyNameSet(std::string_view Text) { return FindKeyNameSetIn(KeyNameSets, Text); }

int32_t FindKeyNameSetIn(const TKN_KeyNames& Sets, std::string_view Text) {
    for (size_t i = 0; i < Sets.size(); ++i)
        if (Text.find(ToUpperAscii(Sets[i].SetName)) != std::string_view::npos) return static_cast<int32_t>(i);
    return -1;
}

bool IsKeyNameAt(std::string_view Name, int32_t KeyId) {
    if (IsBlankText(Name) || KeyId < 0) return false;
    for (const TKN_KeyName& set : KeyNameSets)
        if (static_cast<size_t>(KeyId) < set.Names.size() && EqualsNoCaseAscii(set.Names[KeyId], Name)) return true;
    return false;
}

} // namespace irt
