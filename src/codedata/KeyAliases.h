#pragma once
// Key-name aliases of the current remote model: per model key its own name and
// up to 31 other names meaning the same key. Stored in "data\KeyCare%s.bin".

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ByteIO.h"
#include "platform/ShortString.h"

namespace irt {

constexpr size_t KeyAliasNameCount = 32;

struct TKeyNameAliases {
    static constexpr size_t Size = 481;
    uint8_t KeyIndex = 0; // the model key's index minus 1 (its key id)
    std::array<ShortString<14>, KeyAliasNameCount> Names{}; // 0 the own name, 1..31 aliases

    void write(ByteWriter& w) const;
    bool read(ByteReader& r);
    bool operator==(const TKeyNameAliases&) const = default;
};
using TIRKeyNameItem = std::vector<TKeyNameAliases>;

extern TIRKeyNameItem KeyAliases;

// Windows-style names. The user's copy (below UserDataPath) is read when it
// exists, else the shipped file below AppPath; saving writes the user's copy.
std::string KeyAliasFileName(int32_t ModelId); // "data\KeyCare001A.bin"
std::string CommonKeyAliasFileName();          // "data\KeyCare.bin"

// The items of an alias file; false when it is missing or damaged.
bool ReadKeyAliasFile(const std::string& Path, TIRKeyNameItem& Items);
bool WriteKeyAliasFile(const std::string& Path, const TIRKeyNameItem& Items);

enum class TKeyAliasLoad : uint8_t {
    ModelFile,       // the model's own alias file
    BuiltFromModel,  // no alias file: built from the model and the common file
    DamagedFile,     // the model's alias file is damaged: built as without it
    NoModel,         // no alias file and the model is unknown: empty table
};

TKeyAliasLoad LoadKeyAliases(int32_t ModelId);
// False (and an empty table) when the model is not in the model file.
bool BuildKeyAliasesFromModel(int32_t ModelId);
void MergeCommonKeyAliases();
void MergeKeyAliasItem(const TKeyNameAliases& Item);
// False when the user's alias file cannot be written (the caller tells the user).
bool SaveKeyAliases(const TIRKeyNameItem& Items, int32_t ModelId);

int32_t FindKeyAliasItem(std::string_view Name);
bool NameInAliasItem(std::string_view Name, int32_t ItemIndex);
bool IsKeyNameOfItem(std::string_view Name, int32_t ItemIndex);
bool KeyNamesMatch(std::string_view Name1, std::string_view Name2);

} // namespace irt
