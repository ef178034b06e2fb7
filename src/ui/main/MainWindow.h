#pragma once
// The main window: the remote picture, the device-page strip and the code table of
// the current code set, the model choice, language, settings and About. Its
// decisions live in CodeTable, KeySlotMap, ModelChoice and ConfigureValues; it
// reaches dialogs through IMainDialogs and message boxes through the core's.

#include <QMainWindow>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "codedata/ModelFile.h"
#include "online/AutoUpdate.h"
#include "ui/browser/SelectRoad.h"
#include "ui/main/CodeTable.h"
#include "ui/main/MainDialogs.h"
#include "ui/main/SavedPages.h"
#include "ui_MainWindow.h"

class QLabel;

namespace irt {

class TPageFillRoad;

// Whether the read after start-up also runs for an IR-family model with no remote
// connected yet (its dialog then waits for one, with Cancel). The program sets it;
// window tests leave it off so that no waiting dialog opens under them.
extern bool ReadAtStartWaitsForRemote;

class TfrmCat : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmCat(std::shared_ptr<IMainDialogs> Dialogs, QWidget* Parent = nullptr);
    ~TfrmCat() override;

    // What the window does when it is first shown: texts, the remembered model.
    void FirstShow();
    // The read after start-up, on the user's road (edited pages are asked about first).
    void StartAutomaticRead();
    // Applies the model whole and shows it from page 0; false for no model.
    bool ApplyModelAndShow(const TMyModelRecord& Rec, int32_t Index);
    bool SelectModelByIndex(int32_t Index, bool UseFallback);
    // Applies the model of ModelId unless it is the current one.
    bool SelectModelById(int32_t ModelId, bool UseFallback);
    void ApplyTexts();
    // Another start of the program asked for the window.
    void ActivateFromOtherStart();
    // Shows the window where the user left it (maximised the first time).
    void ShowRemembered() {
        restoreGeometrySetting();
        show();
    }

    TCodeTable& Table() { return table_; }
    // The "Select..." road with its code-database browser.
    TSelectRoad* SelectRoad() const { return selectRoad_; }
    void SetBrowserDialogs(std::shared_ptr<IBrowserDialogs> Dialogs);
    IBrowserDialogs& BrowserDialogs() { return *browserDialogs_; }
    // Filling pages from the code databases: the typed code and the "..." cells.
    TPageFillRoad* PageFill() { return pageFill_; }
    void RefreshTable() { fillGrid(); }
    void RefreshPageTexts() { showPageTexts(); }
    int32_t CurrentPage() const { return currentPage_; }
    Ui::TfrmCat& Form() { return ui; }

    // The edited-pages question (Discard or Cancel): true when the caller must
    // stop (the edits kept); false when nothing is edited or Discard was chosen.
    bool AskEditedPages();
    // A save kept Page as it now is, as far as Keeping keeps it (-1: a project
    // file, every page): the question and the strip's marks leave out what it kept.
    void KeptBySave(int32_t Page, TPageKeeping Keeping);
    // After a read, a file or a history entry replaced the pages: texts and table again.
    void ShowCodeSet();
    void SetPageStatus(const QString& Text);
    // The status bar's page panel shows the current page's name again.
    void ShowPageStatus();
    // A sentence in the status bar's wide panel (the next action hint replaces it).
    void ShowStatusHint(const QString& Text);
    // The model choice without the edited-pages question; true when a model was applied.
    bool ChooseModelWithoutAsking();
    // The selector listing only the models of ModelId; cancel takes the first of them.
    bool ChooseModelAmong(int32_t ModelId);
    void FillHistoryMenu();
    class TTransferRoad& TransferRoad() { return *transferRoad_; }
    class TFileRoad& FileRoad() { return *fileRoad_; }
    class TLearnRoad& LearnRoad() { return *learnRoad_; }
    class TPrintRoad& PrintRoad() { return *printRoad_; }
    class TBatchRoad& BatchRoad() { return *batchRoad_; }

public slots:
    void menuSetDesModelClick();
    void Configuration2Click();
    void About1Click();
    void Help2Click();
    void UpdateCatlogure1Click();
    void mnuAdminLoginClick();
    // The background update check after start-up (FirstShow starts it).
    void StartUpdateCheck(TIRAutoUpdate::TTimes Times);
    void UpdateCheckResult(const TAutoUpdateResult& Result);

protected:
    void closeEvent(QCloseEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    // A command's tip shows while the pointer is on it; then the sentence shown before comes back.
    bool event(QEvent* Event) override;

private:
    void showTip(const QString& Tip);
    friend class TCellDelegate;
    void setupGrid();
    void setupIcons();
    void setupStatusBar();
    void connectActions();
    void disableLaterCommands();
    void connectDeviceRoads();
    void restoreGeometrySetting();
    void saveGeometrySetting();
    void languageItemClick(int32_t Index);
    void rebuildLanguageMenu();
    // The bar Bar, made on first use with its Yes connected to Accepted.
    class TUpdateBar* offerBar(class TUpdateBar*& Bar, const QString& Name, void (TfrmCat::*Accepted)());
    void downloadOwnerUpdate();

    void fillGrid();
    void fitColumns();
    // The strip marks the pages that hold unsaved edits.
    void markEditedPages();
    void showRow(int32_t Row);
    void setParamColumns(int32_t Count);
    void updateKeyMarks();
    void showPageTexts();
    void showModelPicture(const TMyModelRecord& Rec, const std::string& HotMapFile, bool HasPicture);
    void pageChanged();
    void image1Click();
    void image1DblClick();
    void gridRowChanged();
    void updateActions();
    // A typed cell value; false when it was refused (the message then shows).
    bool cellEdited(int32_t Row, int32_t Col, const QString& Text);
    void afterTableChange(const TCellResult& Result);
    void showTableMessage(const TCellResult& Result);
    int32_t currentRow() const;
    void moveRow(int32_t Delta);
    void deleteRow();
    void sortByName();
    void copyCells(bool Cut);
    void pasteCells();
    void selectAllCells();
    void gridContextMenu(const QPoint& Pos);

    Ui::TfrmCat ui;
    std::shared_ptr<IMainDialogs> dialogs_;
    TCodeTable table_;
    int32_t currentPage_ = 0;
    TSavedPages savedPages_;
    // The Lite switch asked about edited pages already: its close asks nothing more.
    bool editsSettled_ = false;
    bool suppressRowUpdate_ = false;
    bool filling_ = false;
    bool closing_ = false;
    QLabel* panelHint_ = nullptr;
    QString notice_; // the last sentence for the user, kept past command tips
    QLabel* panelModel_ = nullptr;
    QLabel* panelPage_ = nullptr;
    QLabel* panelDevice_ = nullptr;
    // Read by the update check's thread.
    std::atomic<bool> active_{false};
    std::unique_ptr<TIRAutoUpdate> updateCheck_;
    TSelectRoad* selectRoad_ = nullptr;
    TPageFillRoad* pageFill_ = nullptr;
    class TTransferRoad* transferRoad_ = nullptr;
    class TFileRoad* fileRoad_ = nullptr;
    class TPageShareRoad* pageShareRoad_ = nullptr;
    std::shared_ptr<IBrowserDialogs> browserDialogs_;
    class TLearnRoad* learnRoad_ = nullptr;
    class TPrintRoad* printRoad_ = nullptr;
    class TBatchRoad* batchRoad_ = nullptr;
    // The update questions, once an update of the program or its data, or of the
    // owner code database, was found.
    class TUpdateBar* updateBar_ = nullptr;
    class TUpdateBar* ownerUpdateBar_ = nullptr;
};

} // namespace irt
