/*
 * Converts between the alias table and the rows of the alias grid. It also gathers the key names
 * for a grid column from a list of keys, a user record or a factory remote, with each name placed
 * at the item whose key id matches.
 */
#include "ui/editors/AliasGrid.h"

#include "platform/Cp936Text.h"

namespace irt {

TAliasRows AliasRows(const TIRKeyNameItem& Aliases, const TNetKeyInfoItem& NetKeys) {
    TAliasRows rows;
    for (size_t i = 0; i < Aliases.size(); ++i) {
        // Items past the end of NetKeys have no definition to check, so they are kept.
        if (i < NetKeys.size() && (!NetKeys[i].Enabled || NetKeys[i].KeyType == MacroKeyType)) continue;
        TAliasRow row;
        row.Item = int32_t(i);
        for (size_t k = 0; k < KeyAliasNameCount; ++k) row.Cells[k] = Aliases[i].Names[k].str();
        rows.push_back(std::move(row));
    }
    return rows;
}

void RowsToAliases(const TAliasRows& Rows, TIRKeyNameItem& Aliases) {
    for (const TAliasRow& row : Rows) {
        if (row.Item < 0 || size_t(row.Item) >= Aliases.size()) continue;
        // Cell 32 is never written back.
        for (size_t k = 0; k < KeyAliasNameCount; ++k)
            Aliases[size_t(row.Item)].Names[k] = Cp936Prefix(row.Cells[k], AliasNameLength);
    }
}

void NamesIntoColumn(TAliasRows& Rows, size_t Cell, const std::vector<std::string>& Names) {
    // A cell number out of range changes nothing.
    if (Cell >= AliasGridCells) return;
    for (TAliasRow& row : Rows)
        row.Cells[Cell] = row.Item >= 0 && size_t(row.Item) < Names.size() ? Names[size_t(row.Item)] : std::string();
}

std::vector<std::string> NamesFromKeys(const _TPX_Keys& Keys, const TCurrCodeInfo& Info, size_t ItemCount) {
    std::vector<std::string> names(ItemCount);
    for (const _TPX_Key& key : Keys) {
        const int32_t def = Info.IndexOfKeyId(key.KeyId);
        // Keys whose id matches no definition, or whose name is empty, are skipped. When two keys
        // map to the same item, the later one wins.
        if (def >= 0 && size_t(def) < ItemCount && !key.KeyName.view().empty()) names[size_t(def)] = key.KeyName.str();
    }
    return names;
}

_TPX_Keys NamedKeysOf(const TFileMyData& Record) {
    _TPX_Keys keys;
    for (const TFileMyKey& k : Record.Keys) {
        _TPX_Key key;
        key.KeyId = k.KeyId;
        key.KeyName = k.KeyName.view();
        keys.push_back(std::move(key));
    }
    return keys;
}

std::vector<std::string> NamesFromMyRecord(const TFileMyData& Record, const TCurrCodeInfo& Info, size_t ItemCount) {
    return NamesFromKeys(NamedKeysOf(Record), Info, ItemCount);
}

std::vector<std::string> NamesFromFactoryRemote(const TFactoryDatabase& Db, int32_t ModelIndex,
                                                const TCurrCodeInfo& Info, size_t ItemCount) {
    const auto& models = Db.RemoteDb().Models;
    // A model index out of range gives ItemCount empty names.
    if (ModelIndex < 0 || size_t(ModelIndex) >= models.size()) return std::vector<std::string>(ItemCount);
    const TMDFYModel& m = models[size_t(ModelIndex)];
    _TPX_Keys keys;
    Db.LoadRemoteAsKeys(Db.GetDeviceTypeName(m.DeviceTypeIndex), Db.IndexOfRemoteId(m.CodeId), keys);
    return NamesFromKeys(keys, Info, ItemCount);
}

} // namespace irt
