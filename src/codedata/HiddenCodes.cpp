/*
 * Answers whether a slot, a page or any page holds owner codes, judged from the origin of each
 * assigned slot, and marks or drops such keys. The Refuse helpers wrap those answers for commands:
 * they show the reason only when the answer is yes and return it unchanged.
 */
#include "codedata/HiddenCodes.h"

#include "codedata/MessageBoxes.h"
#include "codedata/UiTexts.h"

namespace irt {

namespace {

constexpr int32_t TxtInfoCaption = 10;

bool Refuse(bool Hidden, int32_t Why) {
    if (Hidden) ShowMessageBox(GetLangText(Why), GetLangText(TxtInfoCaption), TMsgButtons::Ok);
    return Hidden;
}

} // namespace

bool PageCodesHidden(const TCurrCodeInfo& Info, int32_t Page) {
    // Pages outside 0..MaxCodePages-1 count as not hidden.
    if (Page < 0 || Page >= MaxCodePages) return false;
    for (int32_t s = 0; s < int32_t(Info.KeySlots[size_t(Page)].size()); ++s)
        if (SlotCodeHidden(Info, Page, s)) return true;
    return false;
}

bool SlotCodeHidden(const TCurrCodeInfo& Info, int32_t Page, int32_t Slot) {
    // The assignment check comes first, so the origin left in an unassigned slot never counts.
    return Info.IsSlotAssigned(Page, Slot) && Info.KeySlots[size_t(Page)][size_t(Slot)].IsOwner();
}

void MarkPageOwnerCodes(TCurrCodeInfo& Info, int32_t Page) {
    if (Page < 0 || Page >= MaxCodePages) return;
    for (int32_t s = 0; s < int32_t(Info.KeySlots[size_t(Page)].size()); ++s)
        if (Info.IsSlotAssigned(Page, s)) {
            Info.KeySlots[size_t(Page)][size_t(s)].Origin = TKeyOrigin::Owner;
        }
}

bool AnyPageCodesHidden(const TCurrCodeInfo& Info) {
    for (int32_t p = 0; p < Info.PageCount && p < MaxCodePages; ++p)
        if (PageCodesHidden(Info, p)) return true;
    return false;
}

bool MayCopyKey(const TCurrCodeInfo& Info, int32_t SourcePage, int32_t SourceSlot, int32_t DestPage) {
    // A key moving within its own page is always allowed, even an owner code.
    return SourcePage == DestPage || !SlotCodeHidden(Info, SourcePage, SourceSlot);
}

void DropOwnerCodes(_TPX_Keys& Keys) {
    std::erase_if(Keys, [](const _TPX_Key& k) { return k.IsOwner(); });
}

bool RefuseHiddenPage(const TCurrCodeInfo& Info, int32_t Page) {
    return Refuse(PageCodesHidden(Info, Page), TxtPageCodesHidden);
}

bool RefuseHiddenProject(const TCurrCodeInfo& Info) { return Refuse(AnyPageCodesHidden(Info), TxtProjectCodesHidden); }

} // namespace irt
