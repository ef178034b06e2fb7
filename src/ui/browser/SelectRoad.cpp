/*
 * Connects the main window to the code-database browser. Browser creates the browser once and
 * keeps it. show prepares it for a page and runs it modally. ApplyChoice writes the chosen set
 * into the current page, asking first when MayReplacePage says so. Run chains show and
 * ApplyChoice, while ChooseKeys reuses show and only returns the chosen keys.
 */
#include "ui/browser/SelectRoad.h"

#include "codedata/ConfigIni.h"
#include "codedata/MessageBoxes.h"
#include "codedata/UiTexts.h"
#include "device/HidUsbManager.h"
#include "ui/browser/CodeList.h"

namespace irt {

namespace {
enum : int32_t { TxtReplaceEdited = 17, TxtNotLoaded = 18, TxtQuestion = 44 };
}

bool MayReplacePage(const TCurrCodeInfo& Info, int32_t Page) {
    // An out-of-range page, or one whose Source entry is not 2, is replaced without asking; e.g.
    // Page 5 with PageCount 4 returns true at once.
    if (Page < 0 || Page >= Info.PageCount || Info.Source[size_t(Page)] != 2) return true;
    return ShowMessageBox(GetLangText(TxtReplaceEdited), GetLangText(TxtQuestion), TMsgButtons::YesNo) ==
           TMsgAnswer::Yes;
}

TSelectRoad::TSelectRoad(QWidget* Window, std::shared_ptr<IBrowserDialogs> Dialogs, std::function<void()> PageFilled)
    : QObject(Window), window_(Window), dialogs_(std::move(Dialogs)), pageFilled_(std::move(PageFilled)) {}

// If the browser was already destroyed, the QPointer yields null and the delete does nothing.
TSelectRoad::~TSelectRoad() { delete browser_; }

namespace {
TBrowserOptions optionsOfSettings() {
    return {ReadSetting(CfgAutoSearch), ReadSetting(CfgBrandLeft), ReadSetting(CfgTypeByPage)};
}
} // namespace

// Pages are loaded only when the browser is created; later calls return the kept browser with its
// filters and lists.
TfrmCodeList* TSelectRoad::Browser() {
    if (!browser_) {
        browser_ = new TfrmCodeList(dialogs_, window_);
        browser_->SetOptions(optionsOfSettings());
        browser_->SetDevice(HidUsbManager.get());
        browser_->LoadPages();
    }
    return browser_;
}

bool TSelectRoad::Run(int32_t Page) { return show(Page) && ApplyChoice(Page); }

std::optional<TDatabaseKeys> TSelectRoad::ChooseKeys(int32_t Page) {
    if (!show(Page)) return std::nullopt;
    std::optional<TDatabaseKeys> chosen = DatabaseKeysOf(FactoryDb, Browser()->Choice());
    if (!chosen || chosen->Named.empty()) return std::nullopt;
    return chosen;
}

bool TSelectRoad::show(int32_t Page) {
    TfrmCodeList* b = Browser();
    // The browser lives on between showings: the search settings changed in the
    // main window's Configuration meanwhile apply now.
    b->SetOptions(optionsOfSettings());
    // Device learning is switched off before the browser is shown.
    if (HidUsbManager && HidUsbManager->Learning()) HidUsbManager->SetLearning(false);
    if (Page >= 0 && Page < CurrCodeInfo.PageCount) b->SelectTypesOfPage(CurrCodeInfo.PageNames[size_t(Page)].view());
    // The window's device handler stays away while the browser owns the device.
    std::function<void(bool)> kept;
    // OnChange is taken out for the modal run and put back afterwards, whatever exec returned.
    if (HidUsbManager) kept = std::exchange(HidUsbManager->OnChange, nullptr);
    const int result = b->exec();
    if (HidUsbManager) HidUsbManager->OnChange = kept;
    return result == QDialog::Accepted;
}

bool TSelectRoad::ApplyChoice(int32_t Page) {
    const TBrowserChoice choice = Browser()->Choice();
    // Choices outside pages 0 to 2, or with a negative value, are rejected before the page or its
    // owner is asked.
    if (choice.Page < 0 || choice.Page > 2 || choice.Value < 0) return false;
    if (!MayReplacePage(CurrCodeInfo, Page)) return false;
    if (!ApplyBrowserChoice(CurrCodeInfo, FactoryDb, choice, Page)) {
        ShowMessageBox(GetLangText(TxtNotLoaded), "", TMsgButtons::Ok);
        return false;
    }
    if (pageFilled_) pageFilled_();
    return true;
}

} // namespace irt
