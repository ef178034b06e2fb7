/*
 * A dialog that browses code sets on four pages (the factory database, the user database, the
 * owner share list and the shared list), each with a device-type check list, filter edits, a brand
 * list where the page has one, and a grid. Widget signals write the filter texts into pages_, call
 * its page methods, and then showTypes, showBrands and showRows copy the resulting state back into
 * the widgets. Each grid's TBrowserRows reads only the index rows it is given and formats cells
 * straight from the sources held in pages_. Record actions are QActions that mirror into buttons
 * and are enabled by UpdateActions. An optional embedded search form gets its candidates from
 * refilterSearch and returns hits through SearchResultArrived, which narrows the factory or user
 * page.
 */
#include "ui/browser/CodeList.h"

#include <QAction>
#include <QTabBar>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>

#include "codedata/DeviceText.h"
#include "codedata/FactoryDatabase.h"
#include "codedata/MessageBoxes.h"
#include "codedata/MyDatabaseNotes.h"
#include "codedata/ProgramGlobals.h"
#include "codedata/WaitWindow.h"
#include "device/HidUsbManager.h"
#include "online/RemoteCall.h"
#include "online/ShareDatabase.h"
#include "online/TeleShare.h"
#include "protocol/DurationText.h"
#include "ui/FormTranslator.h"
#include "ui/QtText.h"
#include "ui/browser/BrowserRows.h"
#include "ui/search/KeySearch.h"
#include "ui/search/LearnSearch.h"
#include "ui/search/RushSearch.h"

namespace irt {

namespace {

// Numbers of texts in the language table, passed to GetLangText and LangText.
enum : int32_t {
    TxtInfoCaption = 10, TxtWait = 15, TxtQuestion = 44, TxtAllTypes = 49, TxtReplace = 26, TxtSaved = 25,
    TxtOpenSearch = 74, TxtCloseSearch = 75, TxtResultHint = 81, TxtNoEditor = 273, TxtLogInToShare = 274,
    TxtAdminDeletes = 275, TxtLogin = 276, TxtCodeCount = 277
};

// A share id shows as "S" plus the number, so 42 shows as "S42".
QString ShareCode(int32_t Id) { return "S" + QString::number(Id); }

void Info(const std::string& Text) { ShowMessageBox(Text, GetLangText(TxtInfoCaption), TMsgButtons::Ok); }

// The record actions' own texts; the form translation replaces them by name.
struct ActionText {
    // The object name by which setupActions names the QAction, by which Action() finds it again,
    // and by which the form translation replaces the texts.
    const char* Name;
    const char* Caption;
    const char* Tip;
};
// The order must match the defs table in setupActions: applyTexts pairs actionButtons_[i] with
// ActionTexts[i], and the static_assert there checks only the count.
constexpr ActionText ActionTexts[] = {
    {"actAddToMydata", "Add to the my database", "Copy the selected code set into my database"},
    {"actDelFromMy", "&Delete", "Delete the selected code set from my database"},
    {"actCopyNew", "Copy to new", "Copy the selected code set under another device, brand or model"},
    {"actRenameMy", "Rename Info.", "Change the device type, brand and model of the selected code set"},
    {"actEditMy", "Edit Code", "Edit the codes of the selected code set"},
    {"actonUpLoad", "Upload", "Share the selected code set"},
    {"actnAdminDel", "Delete", "Delete the selected item from the owner database"},
};

} // namespace

TfrmCodeList::TfrmCodeList(std::shared_ptr<IBrowserDialogs> Dialogs, QWidget* Parent)
    : QDialog(Parent), dialogs_(std::move(Dialogs)) {
    ui.setupUi(this);
    // The per-page arrays are indexed by page number, so their order has to follow the page
    // constants; selectedRecord reads tsGrid1 together with rows_[PageMy].
    grids_ = {ui.tsGrid1, ui.tsGrid2, ui.tsGrid3, ui.tsGrid4};
    typeLists_ = {ui.CheckListBox2, ui.CheckListBox1, ui.CheckListBox3, ui.CheckListBox4};
    // A null entry means the page has no such widget; showBrands and connectPage check for it.
    brandLists_ = {ui.ListBox2, ui.ListBox1, nullptr, ui.ListBox3};
    brandEdits_ = {ui.Edit1, ui.Edit3, ui.Edit5, ui.Edit6};
    modelEdits_ = {ui.Edit4, ui.Edit2, nullptr, ui.Edit7};
    // setupGrids dereferences pages_.Factory, so it has to be set first.
    pages_.Factory = &FactoryDb.RemoteDb();
    setupGrids();
    setupActions();
    for (int32_t p = 0; p < 4; ++p) connectPage(p);
    ui.tcCodeSearch->setVisible(false);
    // The 8 extra pixels leave room beside the tab bar when the panel is first shown.
    ui.tcCodeSearch->setMinimumWidth(ui.tcCodeSearch->tabBar()->sizeHint().width() + 8);
    ui.labLogin->setCursor(Qt::PointingHandCursor);
    // It reads as a link: a click logs in or out.
    ui.labLogin->setStyleSheet("color: palette(link); text-decoration: underline;");
    // eventFilter turns a mouse release on the label into labLoginClick.
    ui.labLogin->installEventFilter(this);
    connect(ui.PageControl1, &QTabWidget::currentChanged, this, &TfrmCodeList::pageChanged);
    connect(ui.Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui.Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui.btnOpenSearch, &QPushButton::clicked, this, [this] { ShowSearchPanel(!search_); });
    connect(ui.tcCodeSearch, &QTabWidget::currentChanged, this, [this](int Tab) {
        if (search_) CreateSearchForm(Tab);
    });
    connect(ui.Button3, &QPushButton::clicked, this, [this] {
        // The options are edited on a copy and stored only when the dialog reports acceptance.
        TBrowserOptions o = pages_.Options;
        if (dialogs_->SearchOptions(this, o)) pages_.Options = o;
    });
    applyTexts();
    // A first size that shows the grids' columns; the layouts take it from there.
    resize(sizeHint().expandedTo(QSize(980, 620)));
}

TfrmCodeList::~TfrmCodeList() {
    // A search form that is still open is told before the browser goes away.
    if (search_) search_->NotifyClosing();
}

void TfrmCodeList::setupGrids() {
    const TMDFYFile& f = *pages_.Factory;
    // Each TBrowserRows gets headers, a cell function of (row index, column) and an id function;
    // the lambdas keep references to the sources in pages_, so a reload has to be followed by
    // showRows before the old indices are painted.
    rows_[PageFactory] = new TBrowserRows(
        {"Device", "Model", "Code NO."},
        [&f](int32_t i, int c) {
            const TMDFYModel& m = f.Models[size_t(i)];
            if (c == 0) return FromCp936(FactoryDb.GetDeviceTypeName(m.DeviceTypeIndex));
            if (c == 1) return FromCp936(m.Name.view());
            return QString::fromStdString(FactoryCodeText(f, i));
        },
        [](int32_t i) { return i; }, this);
    const TMyDbIndex& my = pages_.My;
    rows_[PageMy] = new TBrowserRows(
        {"Device", "Model", "Code NO."},
        [&my](int32_t i, int c) {
            const auto& m = my.Models[size_t(i)];
            // A device-type index past the user database's type list shows an empty cell rather
            // than reading out of range.
            if (c == 0)
                return m.DeviceTypeIndex < my.DeviceTypes.size() ? FromCp936(my.DeviceTypes[m.DeviceTypeIndex].Name.view())
                                                                 : QString();
            if (c == 1) return FromCp936(m.Name.view());
            // The user code number shows as "M" plus the number, so 7 shows as "M7".
            return "M" + QString::number(m.Number);
        },
        [&my](int32_t i) { return my.Models[size_t(i)].RecordIndex; }, this);
    const TShareFileCtrlListArr& owner = pages_.OwnerItems;
    rows_[PageOwner] = new TBrowserRows(
        {"Brand", "Dev.", "Model", "CodeNo."},
        [&owner](int32_t i, int c) {
            const TShareFileCtrlItem& it = owner[size_t(i)];
            if (c == 0) return FromCp936(it.Brand.view());
            if (c == 1) return FromCp936(it.DeviceType.view());
            if (c == 2) return FromCp936(it.Model.view());
            return ShareCode(it.ShareId);
        },
        [&owner](int32_t i) { return owner[size_t(i)].ShareId; }, this);
    const TShareDataItems& shared = pages_.SharedItems;
    rows_[PageShared] = new TBrowserRows(
        {"Dev.", "Model", "Provider", "CodeNo."},
        [&shared](int32_t i, int c) {
            const TShareDataItem& it = shared[size_t(i)];
            if (c == 0) return FromCp936(it.DeviceType.view());
            if (c == 1) return FromCp936(it.Model.view());
            if (c == 2) return FromCp936(it.Provider.view());
            return ShareCode(it.ShareId);
        },
        [&shared](int32_t i) { return shared[size_t(i)].ShareId; }, this);
    for (int32_t p = 0; p < 4; ++p) {
        QTableView* g = grids_[size_t(p)];
        // setModel has to come before selectionModel() below, because setting a model gives the
        // view a new selection model.
        g->setModel(rows_[size_t(p)]);
        g->horizontalHeader()->setStretchLastSection(true);
        g->verticalHeader()->setVisible(false);
        g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 6);
        // A double click on the shared page does not accept the dialog; the OK button is disabled
        // there too.
        if (p != PageShared)
            connect(g, &QTableView::doubleClicked, this, [this, p] {
                if (rows_[size_t(p)]->rowCount() > 0 && grids_[size_t(p)]->currentIndex().isValid()) accept();
            });
        // Moving the current row changes which actions apply and what the search form sees as the
        // browser row.
        connect(g->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
            UpdateActions();
            if (search_) search_->BrowserChanged();
        });
    }
}

QAction* TfrmCodeList::Action(const char* Name) const { return findChild<QAction*>(Name); }

void TfrmCodeList::setupActions() {
    struct Def {
        // The slot that runs the action, and the buttons whose clicks trigger it.
        void (TfrmCodeList::*run)();
        std::vector<QPushButton*> buttons;
    };
    // In the order of ActionTexts.
    const Def defs[] = {
        {&TfrmCodeList::actAddToMydataExecute, {ui.BitBtn3, ui.BitBtn12}},
        {&TfrmCodeList::actDelFromMyExecute, {ui.BitBtn6}},
        {&TfrmCodeList::actCopyNewExecute, {ui.BitBtn11}},
        {&TfrmCodeList::actRenameMyExecute, {ui.BitBtn10}},
        {&TfrmCodeList::actEditMyExecute, {}},
        {&TfrmCodeList::actonUpLoadExecute, {ui.BitBtn8}},
        {&TfrmCodeList::actnAdminDelExecute, {ui.Button4}},
    };
    // Fails the build when an action is added to one table but not the other.
    static_assert(std::size(defs) == std::size(ActionTexts));
    QMenu* menu = new QMenu(ui.tsGrid1);
    for (size_t i = 0; i < std::size(defs); ++i) {
        const Def& d = defs[i];
        // The dialog owns the action; UpdateActions and applyTexts find it by the object name set
        // next.
        QAction* a = new QAction(this);
        a->setObjectName(ActionTexts[i].Name);
        connect(a, &QAction::triggered, this, d.run);
        for (QPushButton* b : d.buttons) connect(b, &QPushButton::clicked, a, &QAction::trigger);
        // Kept so that applyTexts can copy each action's status tip to its buttons.
        actionButtons_.emplace_back(a, d.buttons);
        const std::string_view name = ActionTexts[i].Name;
        // The context menu belongs to the user grid, so adding to the user database and the
        // administrator's delete are left out of it.
        if (name != "actAddToMydata" && name != "actnAdminDel") menu->addAction(a);
    }
    ui.tsGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui.tsGrid1, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& Pos) { menu->popup(ui.tsGrid1->viewport()->mapToGlobal(Pos)); });
}

void TfrmCodeList::connectPage(int32_t Page) {
    QListWidget* types = typeLists_[size_t(Page)];
    connect(types, &QListWidget::itemChanged, this, [this, Page, types](QListWidgetItem* Item) {
        // Item 0 toggles all types, so the whole list is redrawn from the page state after the
        // toggle.
        pages_.TypeToggled(Page, size_t(types->row(Item)), Item->checkState() == Qt::Checked, AdminLoggedIn);
        showTypes(Page);
        // On the shared page a type change shows in the rows only after the next search.
        if (Page == PageShared) return;
        showBrands(Page);
        showRows(Page);
        if (Page != PageOwner) refilterSearch();
    });
    QLineEdit* brand = brandEdits_[size_t(Page)];
    connect(brand, &QLineEdit::textEdited, this, [this, Page] {
        // editsLive_ is false while the reset and search-result handlers clear an edit themselves.
        if (!editsLive_) return;
        readFilters(Page);
        // On the owner page the brand edit is the only filter; it refills as the user types only
        // with AutoSearch on, and otherwise on Enter or the search button.
        if (Page == PageOwner) {
            if (pages_.Options.AutoSearch) search(Page);
            return;
        }
        pages_.BrandTyped(Page);
        showResultColours();
        showBrands(Page);
        showRows(Page);
        if (Page != PageShared) refilterSearch();
    });
    connect(brand, &QLineEdit::returnPressed, this, [this, Page] {
        if (Page == PageOwner) search(Page);
    });
    if (QLineEdit* model = modelEdits_[size_t(Page)]) {
        // The model filter searches on Enter, and as the user types only with AutoSearch on.
        connect(model, &QLineEdit::returnPressed, this, [this, Page] { search(Page); });
        connect(model, &QLineEdit::textEdited, this, [this, Page] {
            if (editsLive_ && pages_.Options.AutoSearch) search(Page);
        });
    }
    if (QListWidget* brands = brandLists_[size_t(Page)])
        connect(brands, &QListWidget::currentRowChanged, this, [this, Page](int Row) {
            // Selecting a brand changes only the rows; the brand list itself stays.
            pages_.BrandClicked(Page, Row);
            showRows(Page);
        });
    QPushButton* searchButton[] = {ui.BitBtn1, ui.BitBtn5, ui.BitBtn7, ui.SpeedButton3};
    QPushButton* resetButton[] = {ui.BitBtn2, ui.BitBtn4, ui.BitBtn9, ui.SpeedButton2};
    connect(searchButton[Page], &QPushButton::clicked, this, [this, Page] { search(Page); });
    connect(resetButton[Page], &QPushButton::clicked, this, [this, Page] {
        editsLive_ = false;
        (Page == PageOwner ? brandEdits_ : modelEdits_)[size_t(Page)]->clear();
        editsLive_ = true;
        readFilters(Page);
        if (Page == PageOwner) {
            // The owner list is refilled with the administrator flag, which lets listing go ahead
            // without a filter.
            pages_.FillOwner(AdminLoggedIn);
        } else {
            pages_.Reset(Page);
            showResultColours();
            // The factory and user pages share the search-result state, so resetting one also
            // redraws the other.
            if (Page != PageShared) showPage(Page == PageMy ? PageFactory : PageMy);
        }
        showPage(Page);
        if (Page != PageOwner && Page != PageShared) refilterSearch();
    });
    if (Page == PageOwner)
        connect(ui.SpeedButton1, &QPushButton::clicked, this, [this] {
            if (dialogs_->DownloadOwnerDatabase(this)) LoadOwnerPage();
        });
    if (Page == PageShared)
        connect(ui.SpeedButton4, &QPushButton::clicked, this, [this] {
            if (std::optional<Bytes> reply = dialogs_->DownloadShareList(this)) {
                WaitMessageScope wait(GetLangText(TxtWait));
                // The downloaded reply is parsed under a wait message, since the whole shared list
                // is rebuilt from it.
                LoadSharedPage(&*reply);
            }
        });
}

void TfrmCodeList::readFilters(int32_t Page) {
    if (Page == PageOwner) {
        // Edit5 is the owner page's brand edit and its one filter text.
        pages_.OwnerPage.Filter = ToCp936(ui.Edit5->text());
        return;
    }
    TListPage& p = Page == PageFactory ? pages_.FactoryPage : Page == PageMy ? pages_.MyPage : pages_.SharedPage;
    // Texts go into the page as CP936 bytes, the encoding the databases compare with.
    p.BrandFilter = ToCp936(brandEdits_[size_t(Page)]->text());
    p.ModelFilter = ToCp936(modelEdits_[size_t(Page)]->text());
}

void TfrmCodeList::search(int32_t Page) {
    readFilters(Page);
    if (Page == PageOwner) {
        pages_.FillOwner(AdminLoggedIn);
        showRows(Page);
        return;
    }
    // The factory, user and shared pages may change both their brand list and their rows, so both
    // are redrawn.
    pages_.Search(Page);
    showBrands(Page);
    showRows(Page);
    if (Page != PageShared) refilterSearch();
}

void TfrmCodeList::showTypes(int32_t Page) {
    const TTypeChecks& t = Page == PageFactory ? pages_.FactoryPage.Types
                           : Page == PageMy    ? pages_.MyPage.Types
                           : Page == PageOwner ? pages_.OwnerPage.Types
                                               : pages_.SharedPage.Types;
    QListWidget* list = typeLists_[size_t(Page)];
    // Setting the check states would otherwise emit itemChanged and run TypeToggled again.
    QSignalBlocker block(list);
    // The list follows the names, not only their number: a record's type renamed
    // keeps the count and must still get its own entry. Toggling keeps the items.
    QStringList texts{LangText(TxtAllTypes)};
    for (const std::string& n : t.Names()) texts << FromCp936(n);
    bool same = list->count() == texts.size();
    for (int i = 0; same && i < list->count(); ++i) same = list->item(i)->text() == texts[i];
    // Rebuilding only when the texts differ keeps the list's items across a toggle.
    if (!same) {
        list->clear();
        list->addItems(texts);
    }
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        // Items made by addItems are not checkable by default.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(t.Checked(size_t(i)) ? Qt::Checked : Qt::Unchecked);
    }
}

void TfrmCodeList::showBrands(int32_t Page) {
    QListWidget* list = brandLists_[size_t(Page)];
    if (!list) return;
    const TListPage& p = Page == PageFactory ? pages_.FactoryPage : Page == PageMy ? pages_.MyPage : pages_.SharedPage;
    // Blocked so that filling the list and setting its row do not report a brand click back to
    // pages_.
    QSignalBlocker block(list);
    list->clear();
    for (const TBrandEntry& b : p.Brands) list->addItem(FromCp936(b.Name));
    // A SelectedBrand of -1 leaves no current row.
    list->setCurrentRow(p.SelectedBrand);
}

void TfrmCodeList::showRows(int32_t Page) {
    const std::vector<int32_t>& rows = Page == PageFactory ? pages_.FactoryPage.Rows
                                       : Page == PageMy    ? pages_.MyPage.Rows
                                       : Page == PageOwner ? pages_.OwnerPage.Rows
                                                           : pages_.SharedPage.Rows;
    rows_[size_t(Page)]->SetRows(rows);
    QTableView* g = grids_[size_t(Page)];
    // The first row becomes current, so the actions and the search form have a row to work on.
    if (!rows.empty()) g->setCurrentIndex(rows_[size_t(Page)]->index(0, 0));
    // Only the rows on screen are measured.
    g->resizeColumnsToContents();
    // The current row may have changed or gone, so the actions and the search form are brought up
    // to date.
    UpdateActions();
    if (search_) search_->BrowserChanged();
}

void TfrmCodeList::showPage(int32_t Page) {
    showTypes(Page);
    showBrands(Page);
    showRows(Page);
}

void TfrmCodeList::showResultColours() {
    for (int32_t p : {PageMy, PageFactory}) {
        // Only the page that a search result narrowed gets the yellow background and the hint.
        const bool on = pages_.ResultFilterOn && pages_.ResultPage == p;
        grids_[size_t(p)]->setStyleSheet(on ? "QTableView { background-color: #ffff80; }" : QString());
        grids_[size_t(p)]->setToolTip(on ? LangText(TxtResultHint) : QString());
    }
}

void TfrmCodeList::LoadPages() {
    // The factory page comes first; the user and owner pages are loaded from their own files after
    // it.
    pages_.LoadFactory();
    showPage(PageFactory);
    TFileMyDataItems items;
    LoadMyDatabaseTelling(items);
    RefreshMyPage(items);
    LoadOwnerPage();
    {
        // The tab is set without its signal and pageChanged is called directly, so the page setup
        // runs even when that tab is already current.
        QSignalBlocker block(ui.PageControl1);
        ui.PageControl1->setCurrentIndex(PageFactory);
    }
    pageChanged(PageFactory);
}

void TfrmCodeList::SelectTypesOfPage(std::string_view PageName) {
    pages_.SelectTypesOfPage(PageName);
    // The type state is always updated, but the factory and user lists are redrawn only with
    // TypeByPage on.
    if (!pages_.Options.TypeByPage) return;
    showTypes(PageFactory);
    showRows(PageFactory);
    showTypes(PageMy);
    showRows(PageMy);
}

void TfrmCodeList::RefreshMyPage(const TFileMyDataItems& Items) {
    // The current filter texts are read before loading, so the reloaded page keeps the user's
    // filter.
    readFilters(PageMy);
    pages_.LoadMy(Items);
    showPage(PageMy);
}

void TfrmCodeList::reloadMyPageFromFile() {
    TFileMyDataItems items;
    LoadMyDatabaseTelling(items);
    RefreshMyPage(items);
    // The user database changed on disk, so the search candidates are rebuilt too.
    refilterSearch();
}

void TfrmCodeList::LoadOwnerPage() {
    pages_.OwnerItems.clear();
    // The list is refilled from scratch; the return value says whether listing everything is
    // allowed.
    pages_.OwnerListAll = ListTeleShareFile(InstallInfo.OwnerName, pages_.OwnerItems);
    readFilters(PageOwner);
    pages_.LoadOwner(AdminLoggedIn);
    showTypes(PageOwner);
    showRows(PageOwner);
}

bool TfrmCodeList::LoadSharedPage(const Bytes* Reply) {
    // With a downloaded reply the index is parsed from it; without one it is loaded by the other
    // overload.
    if (Reply)
        LoadShareIndex(*Reply, pages_.SharedItems);
    else
        LoadShareIndex(pages_.SharedItems);
    readFilters(PageShared);
    pages_.LoadShared();
    showPage(PageShared);
    // The code count is shown only after a download; sharedCount_ stays set so that applyTexts can
    // write it again in a new language.
    if (Reply) {
        sharedCount_ = int32_t(pages_.SharedItems.size());
        ui.labShareInfo->setText(LangText(TxtCodeCount, std::to_string(sharedCount_)));
    }
    // True when the shared list has any item.
    return !pages_.SharedItems.empty();
}

void TfrmCodeList::pageChanged(int Index) {
    // Any page change drops a search-result filter, and the factory and user pages are redrawn
    // unfiltered.
    if (pages_.ClearResultFilter()) {
        showResultColours();
        showBrands(PageFactory);
        showRows(PageFactory);
        showBrands(PageMy);
        showRows(PageMy);
    }
    // The shared list is loaded on the first visit to its page only, and again whenever it is
    // still empty.
    if (Index == PageShared && pages_.SharedItems.empty()) {
        WaitMessageScope wait(GetLangText(TxtWait));
        LoadSharedPage(nullptr);
    }
    // OK is enabled on the pages up to the owner page, which leaves the shared page without it.
    ui.Button1->setEnabled(Index >= 0 && Index <= PageOwner);
    ui.btnOpenSearch->setEnabled(Index == PageMy || Index == PageFactory);
    refilterSearch();
    UpdateActions();
}

void TfrmCodeList::refilterSearch() {
    if (!search_) return;
    // The search works on the factory page when it is current and on the user page otherwise.
    const int32_t page = ui.PageControl1->currentIndex() == PageFactory ? PageFactory : PageMy;
    search_->SourcePage = page == PageFactory ? SearchSourceFactory : SearchSourceUser;
    search_->Candidates = pages_.Candidates(page);
    search_->Refilter();
}

int32_t TfrmCodeList::currentId(int32_t Page) const {
    QModelIndex i = grids_[size_t(Page)]->currentIndex();
    // -1 when the grid has no current row; otherwise the id the page's row model gives for that
    // row.
    return i.isValid() ? rows_[size_t(Page)]->IdAt(i.row()) : -1;
}

TBrowserChoice TfrmCodeList::Choice() const {
    TBrowserChoice c;
    c.Page = ui.PageControl1->currentIndex();
    if (c.Page == PageFactory || c.Page == PageMy) {
        // On the factory and user pages a value is returned only while a brand is selected;
        // otherwise Value keeps its default.
        if (brandLists_[size_t(c.Page)]->currentRow() >= 0) c.Value = currentId(c.Page);
    } else if (c.Page == PageOwner) {
        QModelIndex i = ui.tsGrid3->currentIndex();
        if (i.isValid()) {
            // The grid row is turned into an owner item through the page's row indices, not used
            // as an item index.
            const TShareFileCtrlItem& it = pages_.OwnerItems[size_t(rows_[PageOwner]->Rows()[size_t(i.row())])];
            c.Value = it.ShareId;
            c.DeviceType = it.DeviceType.str();
            c.Brand = it.Brand.str();
            c.Model = it.Model.str();
        }
    }
    return c;
}

TMyRecordRef TfrmCodeList::selectedRecord() const {
    QModelIndex i = ui.tsGrid1->currentIndex();
    if (!i.isValid()) return {};
    // The user grid's row id is the record index, which is looked up in the loaded user items.
    return MyRecordRefOf(pages_.MyItems, rows_[PageMy]->IdAt(i.row()));
}

void TfrmCodeList::UpdateActions() {
    const int page = ui.PageControl1->currentIndex();
    auto hasRow = [this](int32_t p) {
        return rows_[size_t(p)]->rowCount() > 0 && grids_[size_t(p)]->currentIndex().isValid();
    };
    const bool my = hasRow(PageMy);
    // Adding to the user database works from the factory page or the shared page, whichever is
    // current and has a row.
    Action("actAddToMydata")->setEnabled((page == PageFactory && hasRow(PageFactory)) ||
                                         (page == PageShared && hasRow(PageShared)));
    for (const char* n : {"actDelFromMy", "actCopyNew", "actRenameMy"}) Action(n)->setEnabled(my);
    QAction* edit = Action("actEditMy");
    edit->setEnabled(my && dialogs_->CanEditCode());
    // Without a code editor the tooltip says why instead of giving the action's tip; the upload
    // and delete tooltips below work the same way.
    edit->setToolTip(dialogs_->CanEditCode() ? edit->statusTip() : LangText(TxtNoEditor));
    QAction* upload = Action("actonUpLoad");
    upload->setEnabled((AdminLoggedIn || ShareLoggedIn) && my);
    upload->setToolTip(AdminLoggedIn || ShareLoggedIn ? upload->statusTip() : LangText(TxtLogInToShare));
    QAction* del = Action("actnAdminDel");
    del->setEnabled(AdminLoggedIn && hasRow(PageOwner));
    del->setToolTip(AdminLoggedIn ? del->statusTip() : LangText(TxtAdminDeletes));
    // The buttons copy their actions' state because they are connected to trigger, not bound to
    // them.
    for (QPushButton* b : {ui.BitBtn3, ui.BitBtn12}) b->setEnabled(Action("actAddToMydata")->isEnabled());
    for (QPushButton* b : {ui.BitBtn6, ui.BitBtn11, ui.BitBtn10}) b->setEnabled(my);
    ui.BitBtn8->setEnabled(upload->isEnabled());
    ui.BitBtn8->setToolTip(upload->toolTip());
    ui.Button4->setEnabled(del->isEnabled());
    ui.Button4->setToolTip(del->toolTip());
}

void TfrmCodeList::actAddToMydataExecute() {
    // On the shared page the set is downloaded first, so it takes its own path.
    if (ui.PageControl1->currentIndex() == PageShared) {
        addSharedToMy();
        return;
    }
    const int32_t model = currentId(PageFactory);
    if (model < 0) return;
    TFileMyDataItems items;
    // The user page is redrawn only when the add went through.
    if (AddFactoryModelToMy(FactoryDb, model, items) == TRecordAction::Done) RefreshMyPage(items);
}

void TfrmCodeList::addSharedToMy() {
    QModelIndex i = ui.tsGrid4->currentIndex();
    // The brand comes from the shared brand list, so both a current row and a selected brand are
    // needed.
    if (!i.isValid() || ui.ListBox3->currentRow() < 0) return;
    const TShareDataItem& it = pages_.SharedItems[size_t(rows_[PageShared]->Rows()[size_t(i.row())])];
    TDeviceInfo info{TrimBlanks(it.DeviceType.view()), ToCp936(ui.ListBox3->currentItem()->text()), it.Model.str()};
    TFileMyDataItems items;
    LoadMyDatabase(items);
    // An existing set with the same brand, type and model is replaced only when the user answers
    // Yes.
    if (FindMyRecord(info.Brand, info.DeviceType, info.Model, items) >= 0 &&
        ShowMessageBox(GetLangText(TxtReplace, info.Brand + "/" + info.Model), GetLangText(TxtQuestion),
                       TMsgButtons::YesNo) != TMsgAnswer::Yes)
        return;
    // Downloading needs a share login; the login dialog is offered once, and the method stops if
    // it fails.
    if (!ShareLoggedIn && dialogs_->UserLogin(this)) UpdateLoginLabel();
    if (!ShareLoggedIn) return;
    std::optional<Bytes> file = dialogs_->DownloadShareFile(this, std::to_string(it.ShareId));
    UpdateLoginLabel();
    if (!file) return;
    _TPX_Keys keys;
    // The downloaded bytes are read as device text; no keys at all counts as a bad file.
    ReadDeviceTextKeys(std::string_view(reinterpret_cast<const char*>(file->data()), file->size()), keys);
    if (keys.empty()) {
        ShowMessageBox("File error code:1", "Error", TMsgButtons::Ok);
        return;
    }
    // The user database is read again after the download, and the record is found again before
    // storing.
    LoadMyDatabase(items);
    int32_t found = FindMyRecord(info.Brand, info.DeviceType, info.Model, items);
    if (!ConfirmMyDbStore(AddKeysToMyDatabase(found, keys, info.Brand, items, info.DeviceType, info.Model), items))
        return;
    RefreshMyPage(items);
    Info(GetLangText(TxtSaved));
}

void TfrmCodeList::actDelFromMyExecute() {
    TMyRecordRef ref = selectedRecord();
    if (ref.Index < 0) return;
    TFileMyDataItems items;
    TRecordAction r = DeleteMyRecordAction(ref, items);
    // Any outcome but Declined may have changed the file, so the page and the candidates are
    // refreshed.
    if (r == TRecordAction::Declined) return;
    RefreshMyPage(items);
    refilterSearch();
}

void TfrmCodeList::actRenameMyExecute() {
    TMyRecordRef ref = selectedRecord();
    if (ref.Index < 0) return;
    TDeviceInfo info{ref.DeviceType, ref.Brand, ref.Model};
    // A cancelled dialog leaves the record as it is.
    if (!dialogs_->InputRemoteInfo(this, info, TDeviceInfoLimits{})) return;
    TFileMyDataItems items;
    if (RenameMyRecordAction(ref, info, items) == TRecordAction::Done) RefreshMyPage(items);
}

void TfrmCodeList::actCopyNewExecute() {
    TMyRecordRef ref = selectedRecord();
    if (ref.Index < 0) return;
    TDeviceInfo info{ref.DeviceType, ref.Brand, ref.Model};
    if (!dialogs_->InputRemoteInfo(this, info, TDeviceInfoLimits{})) return;
    TFileMyDataItems items;
    if (CopyMyRecordAction(ref, info, items) != TRecordAction::Done) return;
    RefreshMyPage(items);
    refilterSearch();
}

void TfrmCodeList::actEditMyExecute() {
    TMyRecordRef ref = selectedRecord();
    TFileMyDataItems items;
    // A negative index means the record could not be found again in the reloaded items.
    const int32_t index = ReloadMyRecord(ref, items);
    if (index < 0) return;
    dialogs_->EditCode(this, index);
    // The editor may have saved the record, so the page and the search candidates are reloaded
    // from the file.
    reloadMyPageFromFile();
}

void TfrmCodeList::actonUpLoadExecute() {
    TUploadFile up;
    if (!MyRecordUpload(selectedRecord(), up)) return;
    std::string message;
    if (!UploadToShare(up, GetLangText(TxtWait), message)) return;
    Info(message);
    // The label shows the user's score, which the upload may have changed.
    UpdateLoginLabel();
}

void TfrmCodeList::actnAdminDelExecute() {
    const int32_t shareId = currentId(PageOwner);
    // Guarded here too, so that the delete runs only for an administrator with an owner row
    // selected.
    if (shareId < 0 || !AdminLoggedIn) return;
    std::string message;
    // The call runs under a wait message; a cancel shows no message.
    if (RunRemoteCall(GetLangText(TxtWait), [&] { DeleteTeleShare(uint32_t(shareId), message); }) ==
        TRemoteCallEnd::Cancelled)
        return;
    Info(message);
}

void TfrmCodeList::UpdateLoginLabel() {
    // Only a logged-in user gets a new text here; logging out sets the login text in
    // labLoginClick.
    if (ShareLoggedIn)
        ui.labLogin->setText(FromCp936(ShareUserName) + " Score:" + QString::number(ShareUserScore.load()));
    UpdateActions();
}

void TfrmCodeList::labLoginClick() {
    if (ShareLoggedIn) {
        ShareLogOut();
        ui.labLogin->setText(LangText(TxtLogin));
        UpdateActions();
        return;
    }
    if (dialogs_->UserLogin(this)) UpdateLoginLabel();
}

bool TfrmCodeList::OwnerUpdateOffered(int32_t NewestShareId) const {
    // An id of 0 or less names no share: the server's database is empty.
    if (NewestShareId <= 0) return false;
    // Starting below any real id means an empty owner list offers every positive NewestShareId;
    // with ids 5 and 9, a newest of 10 is offered and 9 is not.
    int32_t highest = -2;
    for (const TShareFileCtrlItem& it : pages_.OwnerItems) highest = std::max(highest, it.ShareId);
    return highest < NewestShareId;
}

void TfrmCodeList::DownloadOwnerUpdate() {
    if (dialogs_->DownloadOwnerDatabase(this)) LoadOwnerPage();
}

bool TfrmCodeList::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == ui.labLogin && Event->type() == QEvent::MouseButtonRelease) {
        labLoginClick();
        // The release is consumed so that the label does nothing else with it.
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

void TfrmCodeList::ShowSearchPanel(bool Open) {
    WaitMessageScope wait(GetLangText(TxtWait));
    ui.btnOpenSearch->setText(LangText(Open ? TxtCloseSearch : TxtOpenSearch));
    ui.tcCodeSearch->setVisible(Open);
    // While the panel is open only the factory and user tabs show, the pages the search works on.
    ui.PageControl1->setTabVisible(PageOwner, !Open);
    ui.PageControl1->setTabVisible(PageShared, !Open);
    // The window grows by the panel with its search in it (so that the search's
    // pad and labels get their room) and gives the room back when it closes.
    if (Open) {
        CreateSearchForm(ui.tcCodeSearch->currentIndex());
        // The window grows by the panel's size hint, which includes the new form.
        resize(width() + ui.tcCodeSearch->sizeHint().width(), height());
        return;
    }
    // It shrinks by the panel's actual width, which may differ from the hint it grew by.
    resize(width() - ui.tcCodeSearch->width(), height());
    if (search_) {
        // The form is told before it is deleted, and search_ is cleared so that no handler uses it
        // afterwards.
        search_->NotifyClosing();
        delete search_;
        search_ = nullptr;
    }
}

void TfrmCodeList::CreateSearchForm(int TabIndex) {
    // Only one search form exists: a new tab or a new language replaces the old one.
    if (search_) {
        search_->NotifyClosing();
        delete search_;
        search_ = nullptr;
    }
    QWidget* tab = ui.tcCodeSearch->widget(TabIndex);
    if (!tab) return;
    // Tab 0 gets the key search, tab 1 the rush search, and any other tab the learn search.
    TIRSearchForm* form = TabIndex == 0   ? static_cast<TIRSearchForm*>(new TfrmKeySearch(tab))
                          : TabIndex == 1 ? static_cast<TIRSearchForm*>(new TfrmRushSearch(tab))
                                          : static_cast<TIRSearchForm*>(new TfrmLearSearch(tab));
    tab->layout()->addWidget(form);
    search_ = form;
    form->Device = device_;
    form->MyItems = &pages_.MyItems;
    // The form asks for the browser's current row when it needs one; this is empty off the factory
    // and user pages or with no brand selected.
    form->BrowserRow = [this]() -> std::optional<TBrowserRowRef> {
        const int page = ui.PageControl1->currentIndex();
        if (page != PageFactory && page != PageMy) return std::nullopt;
        if (brandLists_[size_t(page)]->currentRow() < 0) return std::nullopt;
        return TBrowserRowRef{page, currentId(page)};
    };
    connect(form, &TIRSearchForm::ScopeApplied, this, &TfrmCodeList::SearchResultArrived);
    form->show();
    // The candidates are set before NotifyShown, so the form has its data when it is told it is
    // shown.
    refilterSearch();
    form->NotifyShown();
}

void TfrmCodeList::SearchResultArrived(const std::vector<int32_t>& CandidateIndices) {
    if (!search_) return;
    WaitMessageScope wait(GetLangText(TxtWait));
    std::vector<int32_t> numbers;
    for (int32_t i : CandidateIndices)
        if (i >= 0 && size_t(i) < search_->Candidates.size()) numbers.push_back(search_->Candidates[size_t(i)].CodeNumber);
    const int32_t page = search_->SourcePage == SearchSourceFactory ? PageFactory : PageMy;
    pages_.ApplyResult(page, std::move(numbers));
    // The model filter would hide result rows, so it is cleared without reacting as if the user
    // had typed.
    editsLive_ = false;
    modelEdits_[size_t(page)]->clear();
    editsLive_ = true;
    showResultColours();
    showBrands(page);
    showRows(page);
}

void TfrmCodeList::applyTexts() {
    // Back to the design texts first: a language without a line for a text shows
    // the first language's. Tool tips the translation gave go too.
    for (QWidget* w : findChildren<QWidget*>()) w->setToolTip(QString());
    ui.retranslateUi(this);
    setFont(QFont());
    for (size_t i = 0; i < actionButtons_.size(); ++i) {
        actionButtons_[i].first->setText(ActionTexts[i].Caption);
        actionButtons_[i].first->setStatusTip(ActionTexts[i].Tip);
    }
    // The headers go back to their design texts, which ApplyLanguage may then translate.
    for (TBrowserRows* r : rows_) r->ResetHeaders();
    ApplyLanguage(this);
    // A button says what its action says.
    for (const auto& [action, buttons] : actionButtons_)
        for (QPushButton* b : buttons) b->setStatusTip(action->statusTip());
    ui.btnOpenSearch->setText(LangText(search_ ? TxtCloseSearch : TxtOpenSearch));
    if (sharedCount_ >= 0) ui.labShareInfo->setText(LangText(TxtCodeCount, std::to_string(sharedCount_)));
    // Recorded so that showEvent can tell when another language was chosen while the browser was
    // hidden.
    language_ = LanguageNumber;
    showResultColours();
    for (QTableView* g : grids_) g->resizeColumnsToContents();
    // Also brings the actions' tooltips up to date in the new language.
    UpdateLoginLabel();
    // The embedded search is made anew in the new language.
    if (search_) CreateSearchForm(ui.tcCodeSearch->currentIndex());
}

void TfrmCodeList::showEvent(QShowEvent* Event) {
    // The browser lives on between showings: a language chosen meanwhile applies now.
    if (language_ != LanguageNumber) applyTexts();
    QDialog::showEvent(Event);
    UpdateActions();
    if (search_) search_->NotifyShown();
}

void TfrmCodeList::done(int Result) {
    // The form is told on accept and on reject alike, before the dialog closes.
    if (search_) search_->NotifyClosing();
    QDialog::done(Result);
}

} // namespace irt
