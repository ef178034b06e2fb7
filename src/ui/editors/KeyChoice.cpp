/*
 * Builds the rows offered by the key selector and the remote label shown above them.
 */
#include "ui/editors/KeyChoice.h"

#include "codedata/HiddenCodes.h"
#include "platform/Cp936Text.h"

namespace irt {

std::vector<TKeyChoiceRow> PageKeyRows(const TCurrCodeInfo& Info, int32_t Page) {
    std::vector<TKeyChoiceRow> rows;
    // Pages outside the code set, past MaxCodePages, or holding hidden codes give no rows.
    if (Page < 0 || Page >= Info.PageCount || Page >= MaxCodePages || PageCodesHidden(Info, Page)) return rows;
    for (size_t i = 0; i < Info.KeySlots[size_t(Page)].size(); ++i)
        if (Info.IsSlotAssigned(Page, int32_t(i)))
            rows.push_back({std::to_string(i + 1), Info.KeySlots[size_t(Page)][i].KeyName.str(), int32_t(i)});
    return rows;
}

std::vector<TKeyChoiceRow> ListKeyRows(const _TPX_Keys& Keys) {
    std::vector<TKeyChoiceRow> rows;
    for (size_t i = 0; i < Keys.size(); ++i) rows.push_back({std::to_string(Keys[i].KeyId), Keys[i].KeyName.str(), int32_t(i)});
    return rows;
}

std::string RemoteLabel(std::string_view Brand, std::string_view Model) {
    // The brand with its separator is cut first, so the model always has room for at least 16 of
    // the 35 characters.
    const std::string brand(Cp936Prefix(std::string(Brand) + " / ", 19));
    return std::string(Cp936Prefix(brand + std::string(Model), 35));
}

} // namespace irt
