#pragma once
// Key-name sets from "data\keyname.ini": per device kind a standard name for
// each key id 0..85.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/IrTypes.h"

namespace irt {

constexpr int32_t KeyNameSetSize = 86;

struct TKN_KeyName {
    std::string SetName;
    TStrArray Names; // KeyNameSetSize entries
};
using TKN_KeyNames = std::vector<TKN_KeyName>;

extern TKN_KeyNames KeyNameSets;

// Reads the user's "data\keyname.ini" (an installed update), else Folder + "data\keyname.ini",
// into KeyNameSets (empty when the file is missing).
void LoadKeyNameSets(std::string_view Folder);
// The same into a given list.
void ReadKeyNameSets(std::string_view Folder, TKN_KeyNames& Sets);
// The sets of a keyname.ini at a real path (empty when it cannot be read).
void ReadKeyNameSetFile(const std::string& Path, TKN_KeyNames& Sets);

std::string GetSetKeyName(int32_t SetIndex, int32_t KeyId);
// First set whose upper-cased name occurs inside Text; -1 when none.
int32_t FindKeyNameSet(std::string_view Text);
int32_t FindKeyNameSetIn(const TKN_KeyNames& Sets, std::string_view Text);
// Some set names key id KeyId Name (letter case ignored); false for a blank name.
bool IsKeyNameAt(std::string_view Name, int32_t KeyId);

} // namespace irt
