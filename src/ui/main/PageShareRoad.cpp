/*
 * Hands the window's current page on, either into the user's own code database or up to the share
 * service. Each road first checks that the page is in range, is not refused as a hidden page, and
 * has keys once the table is committed (pageHasKeys). It then asks for the page's device type,
 * brand and model through AskPageInfo and refreshes the page texts. After a confirmed store or an
 * accepted upload with nothing lost, KeptBySave tells the window, so the edited-pages question no
 * longer counts that page.
 */
#include "ui/main/PageShareRoad.h"

#include "codedata/DeviceText.h"
#include "codedata/HiddenCodes.h"
#include "codedata/MessageBoxes.h"
#include "codedata/MyDatabaseNotes.h"
#include "codedata/ProgramGlobals.h"
#include "codedata/UiTexts.h"
#include "codedata/UserDatabase.h"
#include "online/ShareDatabase.h"
#include "ui/browser/BrowserDialogs.h"
#include "ui/browser/CodeList.h"
#include "ui/browser/SelectRoad.h"
#include "ui/main/MainWindow.h"

namespace irt {

namespace {

// Ids of the language texts this road shows through GetLangText.
enum : int32_t {
    TxtInfoCaption = 10,
    TxtWait = 15,
    TxtNoPageCodes = 20,
    TxtNotEdited = 23,
    TxtSaved = 25,
    TxtReplace = 26,
    TxtQuestion = 44
};
// Values of CurrCodeInfo.Source: a page from factory data, and a page that holds edits.
constexpr uint8_t FactorySource = 0, EditedSource = 2;

void Note(const std::string& Text) { ShowMessageBox(Text, GetLangText(TxtInfoCaption), TMsgButtons::Ok); }

// Guards every size_t(Page) index below against pages the current code set does not have.
bool PageInRange(int32_t Page) { return Page >= 0 && Page < CurrCodeInfo.PageCount; }

} // namespace

bool AskPageInfo(QWidget* Parent, IBrowserDialogs& Dialogs, TCurrCodeInfo& Info, int32_t Page) {
    // Page is taken as a valid index here; the roads below check PageInRange before calling.
    const size_t p = size_t(Page);
    TDeviceInfo d{Info.DeviceType[p].str(), Info.Brand[p].str(), Info.Model[p].str()};
    // The box admits what the page can hold, so nothing typed is cut on the way.
    const TDeviceInfoLimits page{Info.DeviceType[p].Capacity, Info.Brand[p].Capacity, Info.Model[p].Capacity};
    // On Cancel, Info keeps its old texts.
    if (!Dialogs.InputRemoteInfo(Parent, d, page)) return false;
    Info.DeviceType[p] = d.DeviceType;
    Info.Brand[p] = d.Brand;
    Info.Model[p] = d.Model;
    return true;
}

TPageShareRoad::TPageShareRoad(TfrmCat& Window) : QObject(&Window), w_(Window) {}

bool TPageShareRoad::pageHasKeys(int32_t Page, bool ProtocolKeys) {
    // Commit comes first so that a cell still being typed counts toward the keys; a failed commit
    // stops the road. AddToMyDatabase counts protocol keys, Upload counts assigned keys.
    if (!w_.Table().Commit() || !PageInRange(Page)) return false;
    const int32_t keys = ProtocolKeys ? CurrCodeInfo.CountProtocolKeys(Page) : CurrCodeInfo.CountAssignedKeys(Page);
    if (keys == 0) Note(GetLangText(TxtNoPageCodes));
    return keys > 0;
}

bool TPageShareRoad::AddToMyDatabase() {
    const int32_t page = w_.CurrentPage();
    // Owner codes stay where they are: they never go into a file the user can read.
    if (!PageInRange(page) || RefuseHiddenPage(CurrCodeInfo, page) || !pageHasKeys(page, true)) return false;
    const size_t p = size_t(page);
    // A factory page whose device type is already filled is stored without asking; any other
    // source, or an empty device type, opens the info box first.
    const bool ask = CurrCodeInfo.Source[p] != FactorySource || CurrCodeInfo.DeviceType[p].empty();
    if (ask && !AskPageInfo(&w_, w_.BrowserDialogs(), CurrCodeInfo, page)) return false;
    w_.RefreshPageTexts();
    TFileMyDataItems items;
    // A damaged file is said, with the offer to set it aside, as on every other road.
    if (const int32_t loaded = LoadMyDatabaseTelling(items); loaded != MyDbOk) {
        if (loaded != MyDbDamaged) Note(GetLangText(MyDatabaseDamagedText, MyDatabaseReadPath()));
        return false;
    }
    // A negative result means the page has no record yet; a match asks about replacing it, named
    // by the page's model, and anything but Yes stops.
    const int32_t found = FindMyRecordOfPage(CurrCodeInfo, page, items);
    if (found >= 0 && ShowMessageBox(GetLangText(TxtReplace, CurrCodeInfo.Model[p].str()), GetLangText(TxtQuestion),
                                     TMsgButtons::YesNo) != TMsgAnswer::Yes)
        return false;
    // The page counts as kept only when ConfirmMyDbStore accepts the store's result.
    if (!ConfirmMyDbStore(StorePageInMyDatabase(CurrCodeInfo, page, found, items), items)) return false;
    w_.KeptBySave(page, TPageKeeping::MyDatabase);
    // The browser's view of the user database shows the new record only when the browser exists.
    if (TfrmCodeList* browser = w_.SelectRoad() ? w_.SelectRoad()->Browser() : nullptr) browser->RefreshMyPage(items);
    Note(GetLangText(TxtSaved));
    return true;
}

bool TPageShareRoad::Upload() {
    const int32_t page = w_.CurrentPage();
    // A key learned into a page of owner codes makes it an edited page; its codes still stay here.
    if (!PageInRange(page) || RefuseHiddenPage(CurrCodeInfo, page) || !pageHasKeys(page, false)) return false;
    const size_t p = size_t(page);
    // Only a page holding edits may be uploaded; factory pages get the not-edited note.
    if (CurrCodeInfo.Source[p] != EditedSource) {
        Note(GetLangText(TxtNotEdited));
        return false;
    }
    if (!AskPageInfo(&w_, w_.BrowserDialogs(), CurrCodeInfo, page)) return false;
    w_.RefreshPageTexts();
    TfrmCodeList* browser = w_.SelectRoad() ? w_.SelectRoad()->Browser() : nullptr;
    // Login is offered only when neither login flag is set; the upload goes on even if the user
    // declines, and the browser's label changes only after a successful login.
    if (!AdminLoggedIn && !ShareLoggedIn && w_.BrowserDialogs().UserLogin(&w_) && browser) browser->UpdateLoginLabel();
    TUploadFile up;
    _TPX_Keys keys;
    CurrCodeInfo.GetPageKeys(page, keys, false);
    int32_t lost = 0;
    // A non-zero lost count keeps the page marked as edited even after the service accepts the
    // upload.
    const std::string text = WritePageDeviceText(CurrCodeInfo, page, &lost);
    up.File.assign(text.begin(), text.end());
    // KeyCount is one byte, so 300 keys are sent as 255.
    up.KeyCount = uint8_t(std::min<size_t>(keys.size(), 255));
    up.Info = {CurrCodeInfo.DeviceType[p].str(), CurrCodeInfo.Brand[p].str(), CurrCodeInfo.Model[p].str()};
    std::string message;
    bool accepted = false;
    // A true result shows the service's message whether or not it accepted the page.
    if (!UploadToShare(up, GetLangText(TxtWait), message, &accepted)) return false;
    if (accepted && lost == 0) w_.KeptBySave(page, TPageKeeping::DeviceText);
    Note(message);
    return true;
}

} // namespace irt
