/*
 * Carries the window's file actions. Each Click method checks the current page or the edited
 * pages, asks for a file through the IFileDialogs it holds, and hands the path to the matching
 * Open or Save method. Loads fill a copy of CurrCodeInfo that is moved in only on success, after
 * which ShowCodeSet redraws the window. Saves first commit the table, refuse hidden pages or
 * projects and empty code sets, and report the pages as kept only when no key was lost.
 */
#include "ui/main/FileRoad.h"


#include "codedata/DeviceText.h"
#include "platform/AtomicFile.h"
#include "codedata/HiddenCodes.h"
#include "codedata/History.h"
#include "codedata/MessageBoxes.h"
#include "codedata/WaitWindow.h"
#include "ui/FileFolders.h"
#include "ui/QtText.h"
#include "ui/main/MainWindow.h"
#include "ui/main/PageShareRoad.h"

namespace irt {

namespace {

constexpr int32_t TxtPleaseWait = 15;
constexpr int32_t TxtReplacePage = 17;
constexpr int32_t TxtNotLoaded = 18;
constexpr int32_t TxtNoPageCodes = 20;
constexpr int32_t TxtTooManyParams = 22;
constexpr int32_t TxtQuestionCaption = 44;
constexpr int32_t TxtNoCodesToSave = 122;
constexpr int32_t TxtNoKeyFits = 324;
constexpr int32_t TooManyParamsResult = 236;
constexpr uint8_t EditedPageSource = 2;
const char* const DeviceFilter = "URC File (*.txt)";
const char* const ProjectFilter = "KVT Project File (*.irp)";

void Inform(const std::string& Text) { ShowMessageBox(Text, GetLangText(TxtMessageCaption), TMsgButtons::Ok); }

// Device files and projects each start in the folder last used for them.
std::string_view FolderKind(const QString& Filter) { return Filter == ProjectFilter ? "Project" : "DeviceFile"; }

// Forwards to the shared dialogs, choosing the remembered folder from the filter.
class QtFileDialogs : public IFileDialogs {
public:
    QString OpenFile(QWidget* Parent, const QString& Filter) override {
        return AskOpenFile(Parent, FolderKind(Filter), Filter);
    }
    QString SaveFile(QWidget* Parent, const QString& Filter, const QString& Suffix) override {
        return AskSaveFile(Parent, FolderKind(Filter), Filter, Suffix);
    }
};

// Dialog paths come back as QString, but the load and save functions take 8-bit local-encoded
// names.
std::string Local(const QString& Path) { return Path.toLocal8Bit().toStdString(); }

} // namespace

std::shared_ptr<IFileDialogs> MakeQtFileDialogs() { return std::make_shared<QtFileDialogs>(); }

TFileRoad::TFileRoad(TfrmCat& Window, std::shared_ptr<IFileDialogs> Dialogs)
    : QObject(&Window), w_(Window), dialogs_(std::move(Dialogs)) {}

// The page is cleared in the copy before loading, so none of its old keys survive a successful
// load, and a failed load leaves CurrCodeInfo untouched.
bool TFileRoad::OpenDeviceFile(const std::string& FileName) {
    const int32_t page = w_.CurrentPage();
    if (page < 0 || page >= CurrCodeInfo.PageCount) return false;
    TCurrCodeInfo copy = CurrCodeInfo;
    int32_t r = 0;
    {
        WaitMessageScope wait(GetLangText(TxtPleaseWait));
        copy.ClearPageKeys(page, false);
        r = LoadDeviceFile(copy, FileName, page);
    }
    // The too-many-parameters result and the no-fitting-key result get their own texts; any other
    // nonzero result is shown as its number.
    if (r == TooManyParamsResult) {
        ShowMessageBox(GetLangText(TxtTooManyParams), "Error", TMsgButtons::Ok);
        return false;
    }
    if (r == DeviceTextNoSlot) {
        Inform(GetLangText(TxtNoKeyFits));
        return false;
    }
    if (r != 0) {
        ShowMessageBox("File error code:" + std::to_string(r), "Error", TMsgButtons::Ok);
        return false;
    }
    CurrCodeInfo = std::move(copy);
    w_.ShowCodeSet();
    return true;
}

// Commit runs before anything else, so a parameter cell that does not convert stops the save with
// nothing written.
bool TFileRoad::SaveDeviceFile(const std::string& FileName) {
    const int32_t page = w_.CurrentPage();
    if (!w_.Table().Commit() || page < 0 || page >= CurrCodeInfo.PageCount) return false;
    if (RefuseHiddenPage(CurrCodeInfo, page)) return false;
    if (CurrCodeInfo.CountAssignedKeys(page) == 0) {
        Inform(GetLangText(TxtNoPageCodes));
        return false;
    }
    int32_t lost = 0;
    if (WriteFileAtomic(FileName, WritePageDeviceText(CurrCodeInfo, page, &lost))) {
        // Keys lost to a line of the same name stay unsaved.
        if (lost == 0) w_.KeptBySave(page, TPageKeeping::DeviceText);
        return true;
    }
    ShowMessageBox("File error: " + FileName, "Error", TMsgButtons::Ok);
    return false;
}

// A project replaces every page at once, so there is no page check, and all pages count as kept
// afterwards.
bool TFileRoad::OpenProject(const std::string& FileName) {
    TCurrCodeInfo copy = CurrCodeInfo;
    if (!LoadProjectFile(copy, FileName)) {
        ShowMessageBox(GetLangText(TxtNotLoaded), "Error", TMsgButtons::Ok);
        return false;
    }
    CurrCodeInfo = std::move(copy);
    w_.KeptBySave(-1, TPageKeeping::Whole);
    w_.ShowCodeSet();
    return true;
}

bool TFileRoad::SaveProject(const std::string& FileName) {
    if (!w_.Table().Commit() || RefuseHiddenProject(CurrCodeInfo)) return false;
    // Counts assigned keys over all pages, not only the page shown.
    if (CurrCodeInfo.CountAllAssignedKeys() == 0) {
        Inform(GetLangText(TxtNoCodesToSave));
        return false;
    }
    int32_t lost = 0;
    if (SaveProjectFile(CurrCodeInfo, FileName, &lost)) {
        if (lost == 0) w_.KeptBySave(-1, TPageKeeping::Whole);
        return true;
    }
    ShowMessageBox("File error: " + FileName, "Error", TMsgButtons::Ok);
    return false;
}

// AskEditedPages returning true means the user kept the edited pages, and nothing changes. A model
// id of 0 from the entry leaves the selected model as it is. The copy is taken after the model is
// selected, so it carries that selection.
bool TFileRoad::OpenHistoryEntry(int32_t Index) {
    if (Index < 0) return false;
    if (w_.AskEditedPages()) return false;
    if (int32_t model = ReadHistoryEntryModelId(Index, CurrCodeInfo.UsbFamily != 0); model != 0)
        w_.SelectModelById(model, true);
    TCurrCodeInfo copy = CurrCodeInfo;
    copy.ClearAllPages();
    std::vector<int32_t> notKept;
    if (!LoadHistoryEntry(copy, Index, &notKept)) {
        ShowMessageBox(GetLangText(TxtNotLoaded), "Error", TMsgButtons::Ok);
        return false;
    }
    CurrCodeInfo = std::move(copy);
    w_.ShowCodeSet();
    // The pages are shown first; the note then names whatever ended up in notKept.
    if (!notKept.empty()) Inform(HistoryHiddenNotKeptText(CurrCodeInfo, notKept));
    return true;
}

void TFileRoad::OpenDeviceFileClick() {
    const int32_t page = w_.CurrentPage();
    if (page < 0 || page >= CurrCodeInfo.PageCount) return;
    // Only a page whose Source is the edited value asks before it is replaced; other pages are
    // replaced without a question.
    if (CurrCodeInfo.Source[size_t(page)] == EditedPageSource &&
        ShowMessageBox(GetLangText(TxtReplacePage), GetLangText(TxtQuestionCaption), TMsgButtons::YesNo) !=
            TMsgAnswer::Yes)
        return;
    // All three filters open in the device-file folder, because FolderKind compares the whole
    // filter string with ProjectFilter and this string differs from it.
    const QString file = dialogs_->OpenFile(&w_, QString(DeviceFilter) + ";;Pronto format file(*.txt);;UEI format file(*.txt)");
    if (!file.isEmpty()) OpenDeviceFile(Local(file));
}

void TFileRoad::SaveDeviceFileClick() {
    const int32_t page = w_.CurrentPage();
    // These checks are repeated in SaveDeviceFile, so a refused page stops here before any dialog
    // opens.
    if (!w_.Table().Commit() || page < 0 || page >= CurrCodeInfo.PageCount) return;
    // Owner codes are not saved where the user could read them.
    if (RefuseHiddenPage(CurrCodeInfo, page)) return;
    // A factory page is brought back by its code number, not by a file.
    if (CurrCodeInfo.Source[size_t(page)] == 0) return;
    if (CurrCodeInfo.CountAssignedKeys(page) == 0) {
        Inform(GetLangText(TxtNoPageCodes));
        return;
    }
    // A cancelled page-info question ends the save; the page texts are refreshed because the
    // dialog may have changed them.
    if (!AskPageInfo(&w_, w_.BrowserDialogs(), CurrCodeInfo, page)) return;
    w_.RefreshPageTexts();
    const QString file = dialogs_->SaveFile(&w_, DeviceFilter, "txt");
    if (!file.isEmpty()) SaveDeviceFile(Local(file));
}

void TFileRoad::OpenProjectClick() {
    if (w_.AskEditedPages()) return;
    const QString file = dialogs_->OpenFile(&w_, ProjectFilter);
    if (!file.isEmpty()) OpenProject(Local(file));
}

// The empty-project check happens later, in SaveProject, after the file is chosen.
void TFileRoad::SaveProjectClick() {
    if (!w_.Table().Commit() || RefuseHiddenProject(CurrCodeInfo)) return;
    const QString file = dialogs_->SaveFile(&w_, ProjectFilter, "irp");
    if (!file.isEmpty()) SaveProject(Local(file));
}

} // namespace irt
