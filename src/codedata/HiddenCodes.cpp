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
