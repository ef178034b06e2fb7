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
    return Page >= 0 && Page < MaxCodePages && Info.CodeHidden[size_t(Page)] != 0;
}

bool SlotCodeHidden(const TCurrCodeInfo& Info, int32_t Page, int32_t Slot) {
    return PageCodesHidden(Info, Page) && !(Info.HasSlot(Page, Slot) && Info.KeySlots[size_t(Page)][size_t(Slot)].OwnCode);
}

bool LiftHiddenWhenAllOwn(TCurrCodeInfo& Info, int32_t Page) {
    if (!PageCodesHidden(Info, Page)) return false;
    for (int32_t s = 0; s < int32_t(Info.KeySlots[size_t(Page)].size()); ++s)
        if (Info.IsSlotAssigned(Page, s) && SlotCodeHidden(Info, Page, s)) return false;
    Info.CodeHidden[size_t(Page)] = 0;
    return true;
}

bool AnyPageCodesHidden(const TCurrCodeInfo& Info) {
    for (int32_t p = 0; p < Info.PageCount && p < MaxCodePages; ++p)
        if (PageCodesHidden(Info, p)) return true;
    return false;
}

bool MayCopyKeyBetween(const TCurrCodeInfo& Info, int32_t SourcePage, int32_t DestPage) {
    return SourcePage == DestPage || !PageCodesHidden(Info, SourcePage);
}

bool RefuseHiddenPage(const TCurrCodeInfo& Info, int32_t Page) {
    return Refuse(PageCodesHidden(Info, Page), TxtPageCodesHidden);
}

bool RefuseHiddenProject(const TCurrCodeInfo& Info) { return Refuse(AnyPageCodesHidden(Info), TxtProjectCodesHidden); }

} // namespace irt
