#include "ui/editors/AliasGrid.h"

namespace irt {

TAliasRows AliasRows(const TIRKeyNameItem& Aliases, const TNetKeyInfoItem& NetKeys) {
    TAliasRows rows;
    for (size_t i = 0; i < Aliases.size(); ++i) {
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
        for (size_t k = 0; k < KeyAliasNameCount; ++k)
            Aliases[size_t(row.Item)].Names[k] = row.Cells[k].substr(0, AliasNameLength);
    }
}

void NamesIntoColumn(TAliasRows& Rows, size_t Cell, const std::vector<std::string>& Names) {
    if (Cell >= AliasGridCells) return;
    for (TAliasRow& row : Rows)
        row.Cells[Cell] = row.Item >= 0 && size_t(row.Item) < Names.size() ? Names[size_t(row.Item)] : std::string();
}

} // namespace irt
