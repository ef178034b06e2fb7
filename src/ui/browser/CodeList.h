#pragma once
// The code-database browser "Remote Database" (TfrmCodeList): four pages (user,
// factory, owner, shared database) with their type lists, filters, brand lists and
// grids, the record actions, the log-in label and the search panel hosting one of
// the three code searches. The pages' state and steps live in TCodeListPages, the
// record actions in MyRecordActions, what a choice writes in ApplyChoice; this
// form shows them and reaches sub-dialogs through IBrowserDialogs.

#include <QDialog>
#include <memory>
#include <utility>
#include <vector>

#include "ui/browser/ApplyChoice.h"
#include "ui/browser/BrowserDialogs.h"
#include "ui/browser/CodeListPages.h"
#include "ui_CodeList.h"

class QAction;
class QListWidget;
class QLineEdit;
class QTableView;

namespace irt {

class TBrowserRows;
class TIRSearchForm;
class TMyHIDUSBMange;

class TfrmCodeList : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCodeList(std::shared_ptr<IBrowserDialogs> Dialogs, QWidget* Parent = nullptr);
    ~TfrmCodeList() override;

    // The creation steps: factory, user and owner pages loaded, factory page active.
    void LoadPages();
    void SelectTypesOfPage(std::string_view PageName);
    void RefreshMyPage(const TFileMyDataItems& Items);
    void LoadOwnerPage();
    // From a downloaded list reply, or from the cache without one; true when a
    // record was loaded.
    bool LoadSharedPage(const Bytes* Reply);
    void UpdateLoginLabel();
    // Whether the server's newest owner share (from the update check) is newer
    // than every item of the owner page: then the main window offers it.
    bool OwnerUpdateOffered(int32_t NewestShareId) const;
    // The offer taken: downloads the owner database and shows it.
    void DownloadOwnerUpdate();
    void SetOptions(const TBrowserOptions& Options) { pages_.Options = Options; }
    // The device the searches send and learn through.
    void SetDevice(TMyHIDUSBMange* Device) { device_ = Device; }

    // The result on OK.
    TBrowserChoice Choice() const;
    TCodeListPages& Pages() { return pages_; }
    Ui::TfrmCodeList& Form() { return ui; }
    TBrowserRows* Rows(int32_t Page) const { return rows_[size_t(Page)]; }
    QAction* Action(const char* Name) const;
    TIRSearchForm* SearchForm() const { return search_; }

    void ShowSearchPanel(bool Open);
    void CreateSearchForm(int TabIndex);
    // A search's "Apply scope": the listed candidates limit the page.
    void SearchResultArrived(const std::vector<int32_t>& CandidateIndices);

    void actAddToMydataExecute();
    void actDelFromMyExecute();
    void actCopyNewExecute();
    void actRenameMyExecute();
    void actEditMyExecute();
    void actonUpLoadExecute();
    void actnAdminDelExecute();
    void labLoginClick();
    void UpdateActions();

protected:
    void showEvent(QShowEvent* Event) override;
    void done(int Result) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void setupGrids();
    void setupActions();
    void connectPage(int32_t Page);
    void readFilters(int32_t Page);
    void showPage(int32_t Page);
    void showTypes(int32_t Page);
    void showBrands(int32_t Page);
    void showRows(int32_t Page);
    void showResultColours();
    void pageChanged(int Index);
    void search(int32_t Page);
    void refilterSearch();
    int32_t currentId(int32_t Page) const;
    TMyRecordRef selectedRecord() const;
    void reloadMyPageFromFile();
    void addSharedToMy();
    void setEditText(QLineEdit* Edit, const QString& Text);
    // The design texts, then the current language's translation.
    void applyTexts();

    Ui::TfrmCodeList ui;
    std::shared_ptr<IBrowserDialogs> dialogs_;
    TCodeListPages pages_;
    std::array<TBrowserRows*, 4> rows_{};
    std::array<QTableView*, 4> grids_{};
    std::array<QListWidget*, 4> typeLists_{};
    std::array<QListWidget*, 4> brandLists_{};
    std::array<QLineEdit*, 4> brandEdits_{};
    std::array<QLineEdit*, 4> modelEdits_{};
    TIRSearchForm* search_ = nullptr;
    TMyHIDUSBMange* device_ = nullptr;
    bool editsLive_ = true;
    bool showing_ = false;
    // The language the texts are in; the count of the last downloaded share list.
    int32_t language_ = 0;
    int32_t sharedCount_ = -1;
    std::vector<std::pair<QAction*, std::vector<QPushButton*>>> actionButtons_;
};

} // namespace irt
