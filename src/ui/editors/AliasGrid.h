#pragma once
// The alias grid of the key-name management: one row per alias item whose key
// definition is enabled and not a macro key, with the key's own name and its
// aliases; and the rows written back into the alias table.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "codedata/CodeSet.h"
#include "codedata/FactoryDatabase.h"
#include "codedata/KeyAliases.h"
#include "codedata/UserDatabase.h"

namespace irt {

// Cells of a row: 0 the own name, 1..31 the aliases, 32 a last column never stored.
constexpr size_t AliasGridCells = KeyAliasNameCount + 1;
constexpr size_t AliasNameLength = 14;

struct TAliasRow {
    int32_t Item = -1; // index in the alias table
    std::array<std::string, AliasGridCells> Cells;
};
using TAliasRows = std::vector<TAliasRow>;

TAliasRows AliasRows(const TIRKeyNameItem& Aliases, const TNetKeyInfoItem& NetKeys);
// Each row's item takes its own name and aliases 1..31, each cut to 14 characters.
void RowsToAliases(const TAliasRows& Rows, TIRKeyNameItem& Aliases);
// Column Cell of every row := the name the list gives the row's item ("" beyond it).
void NamesIntoColumn(TAliasRows& Rows, size_t Cell, const std::vector<std::string>& Names);

// The key names of a stored remote, one per alias item (ItemCount of them, empty
// where no key matched): each key goes to the definition whose default key id it has.
std::vector<std::string> NamesFromKeys(const _TPX_Keys& Keys, const TCurrCodeInfo& Info, size_t ItemCount);
// Every key record of a user record as a key with its id and name (codes left out).
_TPX_Keys NamedKeysOf(const TFileMyData& Record);
std::vector<std::string> NamesFromMyRecord(const TFileMyData& Record, const TCurrCodeInfo& Info, size_t ItemCount);
// A factory model's remote: its keys named by the key-name set of the model's device type.
std::vector<std::string> NamesFromFactoryRemote(const TFactoryDatabase& Db, int32_t ModelIndex,
                                                const TCurrCodeInfo& Info, size_t ItemCount);

} // namespace irt
