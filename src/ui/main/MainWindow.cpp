/*
 * Builds and runs the main window: the key table grid, the model picture, the page tabs, the
 * status-bar panels and the menus. The constructor wires each action to a road object (transfer,
 * file, page share, batch, print, learn, select, page fill), and those roads report back through
 * ShowCodeSet, KeptBySave, FillHistoryMenu and similar calls. Every change to CurrCodeInfo is
 * shown through fillGrid: it refills table_ for currentPage_, redraws the rows and key marks,
 * marks edited pages and refreshes which actions are enabled. Cell edits go from TCellDelegate to
 * cellEdited and then to afterTableChange, which redraws only what the returned result flags.
 * savedPages_ tracks which pages differ from their last save, and AskEditedPages consults it
 * before a model change, an edition switch or closing.
 */
#include "ui/main/MainWindow.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QPointer>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QUrl>
#include <exception>
#include <utility>
#include <filesystem>

#include "codedata/CodeNumbers.h"
#include "codedata/ConfigIni.h"
#include "codedata/HiddenCodes.h"
#include "codedata/History.h"
#include "codedata/MessageBoxes.h"
#include "codedata/ProgramGlobals.h"
#include "codedata/SharedRoutines.h"
#include "codedata/KeyPlacement.h"
#include "device/HidUsbManager.h"
#include "device/ProgramImage.h"
#include "platform/AppPaths.h"
#include "platform/ProgramInfo.h"
#include "protocol/DurationText.h"
#include "ui/FormTranslator.h"
#include "ui/main/ActionStates.h"
#include "ui/main/PageShareRoad.h"
#include "ui/main/KeySlotMap.h"
#include "ui/editors/PageFillRoad.h"
#include "ui/main/BatchRoad.h"
#include "ui/main/CompanionStart.h"
#include "ui/main/FileRoad.h"
#include "ui/main/LearnRoad.h"
#include "ui/main/PrintRoad.h"
#include "ui/main/TransferRoad.h"
#include "ui/main/UpdateBar.h"
#include "ui/dialogs/ModelChoice.h"
#include "ui/QtText.h"
#include "ui/SafeLinks.h"
#include "ui/ToolIcons.h"

namespace irt {

namespace {

constexpr int32_t TxtQuestionCaption = 44;
constexpr int32_t TxtEditedPages = 106;
constexpr int32_t TxtParamHeader = 109;
constexpr int32_t TxtHelpDocument = 50;
constexpr int32_t TxtHelpDocumentUsb = 69;
constexpr int32_t TxtAdminLoggedIn = 250;
constexpr int32_t TxtHelpMissing = 252;
constexpr int32_t TxtNoBrowserForHelp = 343;
constexpr int32_t TxtUsbFamily = 253;
constexpr int32_t TxtNoModel = 256;
constexpr int32_t TxtNoRow = 257;
constexpr int32_t TxtRowHasNoCode = 258;
constexpr int32_t TxtRowIsFirst = 259;
constexpr int32_t TxtRowIsLast = 260;
constexpr int32_t TxtClipboardEmpty = 261;
constexpr int32_t TxtPageHasNoKeys = 262;
constexpr int32_t TxtNoAudioProgramming = 278;
constexpr int32_t TxtNoPrintPlugin = 279;
constexpr int32_t TxtHistoryNone = 280;
constexpr int32_t TxtHistoryEntryTip = 281;
constexpr int32_t TxtHistoryEmpty = 282;
constexpr int32_t TxtNoDeviceInfoInUsbMode = 350;
constexpr int32_t TxtFactoryPageNotSaved = 351;
constexpr int32_t TxtUpdateQuestion = 27;
constexpr int32_t TxtProgramUpdateOfferNamedText = 424;
constexpr int32_t TxtOwnerUpdateOfferText = 408;
constexpr int32_t TxtDataUpdateOfferNamedText = 409;
constexpr int32_t TxtDataUpdateOfferText = 410;
// Set before ApplyLanguage runs; the version and family are appended to whatever title that
// leaves.
constexpr const char* ProductTitle = "IR Remote Tool";
// The window geometry is kept in the settings as hex text; empty means none has been saved.
constexpr TextSetting CfgWindowGeometry{"Window", "Geometry", ""};
// Minimum widths in pixels, one per grid column; fitColumns never makes a column narrower than its
// entry here.
constexpr std::array<int, GridColCount> ColumnWidths{12, 36, 80, 76, 100, 76, 48, 48, 48, 60, 60, 60, 60, 60, 60, 60, 60};
// A copy of more than one cell takes the columns from ColNumber through this one for each selected
// row.
constexpr int32_t CopyLastColumn = 12;

// Icon theme names paired with action object names; a name with no matching action in the form is
// skipped by setupIcons.
const std::vector<std::pair<const char*, const char*>>& ActionIcons() {
    static const std::vector<std::pair<const char*, const char*>> icons{
        {"actRead", "go-bottom"}, {"actProgram", "document-send"}, {"actAudioProgram", "audio-volume-high"},
        {"actSelect", "edit-find"}, {"actMoveUp", "go-up"}, {"actMoveDown", "go-down"},
        {"actMoveDel", "edit-delete"}, {"actSortByName", "view-sort-ascending"}, {"actPrint", "document-print"},
        {"actExit", "application-exit"}, {"actLeft", "go-previous"}, {"actRight", "go-next"},
        {"actAddToMyDb", "list-add"}, {"actSaveIrFile", "document-save"}, {"actOpenIrFile", "document-open"},
        {"actUpload", "go-top"}, {"actSaveProject", "document-save-as"}, {"actOpenProject", "document-open"},
        {"Exit1", "application-exit"}, {"menuSetDesModel", "input-keyboard"}, {"Configuration2", "preferences-system"},
        {"actLearnNear", "media-record"}, {"actLearnFar", "media-record"}, {"actDeviceInfo", "dialog-information"},
        {"UpdateCatlogure1", "system-software-update"}, {"Help2", "help-contents"}, {"About1", "help-about"},
        {"Copy1", "edit-copy"}, {"Paste1", "edit-paste"}, {"Cut1", "edit-cut"}, {"SelectAll1", "edit-select-all"},
    };
    return icons;
}

} // namespace

// Hands a typed value to the window before the table takes it.
class TCellDelegate : public QStyledItemDelegate {
public:
    explicit TCellDelegate(TfrmCat* Window) : QStyledItemDelegate(Window), window_(Window) {}
    // The grid's model is never written here: the table takes the text through cellEdited, and
    // showRow redraws the cell from the table's own text, so a refused value goes back to what the
    // table holds. Editors that are not line edits change nothing.
    void setModelData(QWidget* Editor, QAbstractItemModel*, const QModelIndex& Index) const override {
        auto* edit = qobject_cast<QLineEdit*>(Editor);
        if (edit) window_->cellEdited(Index.row() + 1, Index.column(), edit->text());
    }

private:
    TfrmCat* window_;
};

// The order matters: the grid, icons and status bar exist before actions are connected, and
// pageFill_ is created before connectDeviceRoads sets its TestSend and ChooseDatabaseKeys hooks.
TfrmCat::TfrmCat(std::shared_ptr<IMainDialogs> Dialogs, QWidget* Parent)
    : QMainWindow(Parent), dialogs_(std::move(Dialogs)), table_(CurrCodeInfo) {
    ui.setupUi(this);
    setupGrid();
    setupIcons();
    setupStatusBar();
    connectActions();
    disableLaterCommands();
    SetBrowserDialogs(MakeQtBrowserDialogs());
    connect(ui.actSelect, &QAction::triggered, this, [this] { selectRoad_->Run(currentPage_); });
    pageFill_ = new TPageFillRoad(this, MakeQtEditorDialogs());
    connectDeviceRoads();

    IniFile restart(ResolveAppPath("RestartApp.ini"));
    // The edition items show only when the restart settings say the version changed; a missing
    // value counts as false.
    const bool editions = restart.ReadBool("option", "VersionChanged", false);
    ui.Professional1->setVisible(editions);
    ui.Lite1->setVisible(editions);
    std::error_code ec;
    // The batch item shows only when batchProgram.exe exists at its resolved path; the error-code
    // overload makes a failing check count as absent instead of throwing.
    ui.BatchProgram1->setVisible(std::filesystem::exists(ResolveAppPath("batchProgram.exe"), ec));

    currentPage_ = 0;
    // A page count of 0 keeps the model commands disabled until a model is applied.
    CurrCodeInfo.PageCount = 0;
    // Until a model is applied the picture's place says what to do first.
    ui.labModelName->setText(LangText(TxtNoModel));
    // All parameter columns stay hidden until a table says how many it uses.
    setParamColumns(0);
    ui.Image1->InitColor = palette::BtnFace;

    if (HidUsbManager) {
        QPointer<TfrmCat> self(this);
        // The change is queued onto the GUI thread whichever thread the manager calls from, and
        // the QPointer drops it when the window is gone.
        HidUsbManager->OnChange = [self](bool Present) {
            QMetaObject::invokeMethod(qApp, [self, Present] {
                if (!self) return;
                self->panelDevice_->setPixmap(ToolIcon(Present ? "drive-removable-media" : "network-offline").pixmap(16, 16));
                // The learn road stops any learning before the actions are refreshed from the new
                // device state.
                self->learnRoad_->DeviceChanged(Present);
                self->updateActions();
            }, Qt::QueuedConnection);
        };
    }
}

TfrmCat::~TfrmCat() {
    // The children outlive this body: a code field that loses its focus while it
    // goes must reach no road of a window that is no longer whole.
    ui.IRDeviceTab1->blockSignals(true);
    ui.MyGrid->blockSignals(true);
    // The update check ends here, while the window is still whole: its callbacks read active_ and
    // queue calls to this window.
    updateCheck_.reset();
    // The device manager keeps no callback into a window that is being destroyed.
    if (HidUsbManager) HidUsbManager->OnChange = nullptr;
}

void TfrmCat::setupGrid() {
    QTableWidget* g = ui.MyGrid;
    g->setColumnCount(GridColCount);
    for (int c = 0; c < GridColCount; ++c) {
        g->setHorizontalHeaderItem(c, new QTableWidgetItem);
        g->setColumnWidth(c, ColumnWidths[size_t(c)]);
    }
    g->verticalHeader()->hide();
    // Columns as wide as their content; the last one shown takes the rest of the width.
    g->horizontalHeader()->setStretchLastSection(true);
    g->horizontalHeader()->setMinimumSectionSize(24);
    g->verticalHeader()->setDefaultSectionSize(21);
    // Cells are selected one by one, and several at a time for copy and cut; any key pressed on a
    // cell opens its editor.
    g->setSelectionBehavior(QAbstractItemView::SelectItems);
    g->setSelectionMode(QAbstractItemView::ExtendedSelection);
    g->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                       QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    // Every typed value passes TCellDelegate, so the table checks it before the grid shows it.
    g->setItemDelegate(new TCellDelegate(this));
    connect(g, &QTableWidget::currentCellChanged, this, [this] { gridRowChanged(); });
    connect(g, &QWidget::customContextMenuRequested, this, &TfrmCat::gridContextMenu);
}

void TfrmCat::setupIcons() {
    for (const auto& [name, icon] : ActionIcons())
        if (auto* a = findChild<QAction*>(name)) a->setIcon(ToolIcon(icon));
}

void TfrmCat::setupStatusBar() {
    panelHint_ = new QLabel(this);
    panelModel_ = new QLabel(this);
    panelPage_ = new QLabel(this);
    panelDevice_ = new QLabel(this);
    panelHint_->setObjectName("StatusPanel0");
    panelModel_->setObjectName("StatusPanel1");
    panelPage_->setObjectName("StatusPanel2");
    panelDevice_->setObjectName("StatusPanel3");
    // Model and page names come from data, so they are shown as plain text and never read as rich
    // text.
    for (QLabel* l : {panelHint_, panelModel_, panelPage_}) l->setTextFormat(Qt::PlainText);
    panelModel_->setMinimumWidth(120);
    panelPage_->setMinimumWidth(120);
    panelDevice_->setMinimumWidth(50);
    panelDevice_->setPixmap(ToolIcon("network-offline").pixmap(16, 16));
    ui.StatusBar1->addWidget(panelHint_, 1);
    ui.StatusBar1->addPermanentWidget(panelModel_);
    ui.StatusBar1->addPermanentWidget(panelPage_);
    ui.StatusBar1->addPermanentWidget(panelDevice_);
}

void TfrmCat::connectActions() {
    connect(ui.menuSetDesModel, &QAction::triggered, this, &TfrmCat::menuSetDesModelClick);
    connect(ui.Configuration2, &QAction::triggered, this, &TfrmCat::Configuration2Click);
    connect(ui.About1, &QAction::triggered, this, &TfrmCat::About1Click);
    connect(ui.Help2, &QAction::triggered, this, &TfrmCat::Help2Click);
    connect(ui.UpdateCatlogure1, &QAction::triggered, this, &TfrmCat::UpdateCatlogure1Click);
    connect(ui.mnuAdminLogin, &QAction::triggered, this, &TfrmCat::mnuAdminLoginClick);
    connect(ui.Exit1, &QAction::triggered, this, &QWidget::close);
    connect(ui.actExit, &QAction::triggered, this, &QWidget::close);
    connect(ui.actMoveUp, &QAction::triggered, this, [this] { moveRow(-1); });
    connect(ui.actMoveDown, &QAction::triggered, this, [this] { moveRow(1); });
    connect(ui.actMoveDel, &QAction::triggered, this, &TfrmCat::deleteRow);
    connect(ui.actSortByName, &QAction::triggered, this, &TfrmCat::sortByName);
    connect(ui.Copy1, &QAction::triggered, this, [this] { copyCells(false); });
    connect(ui.Cut1, &QAction::triggered, this, [this] { copyCells(true); });
    connect(ui.Paste1, &QAction::triggered, this, &TfrmCat::pasteCells);
    connect(ui.SelectAll1, &QAction::triggered, this, &TfrmCat::selectAllCells);
    // Widget shortcut context: the clipboard shortcuts fire only while the grid has focus, so
    // other fields keep their own copy and paste.
    for (QAction* a : {ui.Copy1, ui.Cut1, ui.Paste1, ui.SelectAll1}) {
        a->setShortcutContext(Qt::WidgetShortcut);
        ui.MyGrid->addAction(a);
    }
    // Separators are looked up on every collapse, so their order on the toolbar decides which ones
    // hide.
    auto toolbarSeparators = [this] {
        std::vector<QAction*> seps;
        for (QAction* a : ui.RzToolbar1->actions())
            if (a->isSeparator()) seps.push_back(a);
        return seps;
    };
    auto collapse = [this, toolbarSeparators](bool Collapsed) {
        ui.actRight->setVisible(Collapsed);
        std::vector<QAction*> seps = toolbarSeparators();
        // Separators 2 to 4 (counting from 0) hide and show with the commands they sit among; a
        // toolbar with fewer separators hides fewer.
        for (size_t i = 2; i < seps.size() && i < 5; ++i) seps[i]->setVisible(!Collapsed);
        for (QAction* a : {ui.actLeft, ui.actExit, ui.actSortByName, ui.actMoveUp, ui.actMoveDown, ui.actMoveDel})
            a->setVisible(!Collapsed);
    };
    // actLeft collapses the toolbar and actRight, visible only while collapsed, opens it again;
    // FirstShow starts collapsed by triggering actLeft.
    connect(ui.actLeft, &QAction::triggered, this, [collapse] { collapse(true); });
    connect(ui.actRight, &QAction::triggered, this, [collapse] { collapse(false); });
    connect(ui.IRDeviceTab1, &TIRDeviceTab::PageChanged, this, &TfrmCat::pageChanged);
    connect(ui.Image1, &THotImage::Clicked, this, &TfrmCat::image1Click);
    connect(ui.Image1, &THotImage::DoubleClicked, this, &TfrmCat::image1DblClick);
    // Paste is enabled or disabled as the clipboard's text changes.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &TfrmCat::updateActions);
    // Hovering any action shows its status tip in the hint panel; an empty tip brings back the
    // notice.
    for (QAction* a : findChildren<QAction*>())
        connect(a, &QAction::hovered, this, [this, a] { showTip(a->statusTip()); });
}

void TfrmCat::disableLaterCommands() {
    // The edition in use is the one checked; only "Lite" switches, through the
    // restart companion, and this window then closes.
    connect(ui.Professional1, &QAction::triggered, this, [this] { ui.Professional1->setChecked(true); });
    // The edited pages are asked about before the companion starts: once it
    // runs, the restart follows whatever the close question gets.
    connect(ui.Lite1, &QAction::triggered, this, [this] {
        // Nothing happens when the user keeps the edits or the restart companion cannot start.
        if (AskEditedPages() || !StartEditionRestart(CurrCodeInfo.UsbFamily != 0)) return;
        // Tells closeEvent not to ask about edited pages a second time.
        editsSettled_ = true;
        close();
    });
}

void TfrmCat::connectDeviceRoads() {
    // Each road is a QObject that receives its actions; the connections use the road as context
    // object, so Qt drops them when the road is deleted.
    transferRoad_ = new TTransferRoad(*this);
    connect(ui.actRead, &QAction::triggered, transferRoad_, [this] { transferRoad_->Read(); });
    connect(ui.actProgram, &QAction::triggered, transferRoad_, [this] { transferRoad_->Program(); });
    connect(ui.actDeviceInfo, &QAction::triggered, transferRoad_, [this] { transferRoad_->ReadDeviceInfo(); });
    connect(ui.actAudioProgram, &QAction::triggered, transferRoad_, [this] { transferRoad_->ProgramByAudio(); });
    // A history written by a transfer rebuilds the history menu at once.
    connect(transferRoad_, &TTransferRoad::HistorySaved, this, &TfrmCat::FillHistoryMenu);
    fileRoad_ = new TFileRoad(*this, MakeQtFileDialogs());
    connect(ui.actOpenIrFile, &QAction::triggered, fileRoad_, &TFileRoad::OpenDeviceFileClick);
    connect(ui.actSaveIrFile, &QAction::triggered, fileRoad_, &TFileRoad::SaveDeviceFileClick);
    connect(ui.actOpenProject, &QAction::triggered, fileRoad_, &TFileRoad::OpenProjectClick);
    connect(ui.actSaveProject, &QAction::triggered, fileRoad_, &TFileRoad::SaveProjectClick);
    pageShareRoad_ = new TPageShareRoad(*this);
    connect(ui.actAddToMyDb, &QAction::triggered, pageShareRoad_, [this] { pageShareRoad_->AddToMyDatabase(); });
    connect(ui.actUpload, &QAction::triggered, pageShareRoad_, [this] { pageShareRoad_->Upload(); });
    batchRoad_ = new TBatchRoad(*this);
    connect(ui.BatchProgram1, &QAction::triggered, batchRoad_, [this] { batchRoad_->Start(); });
    ui.BatchProgram1->setEnabled(true);
    printRoad_ = new TPrintRoad(*this);
    connect(ui.actPrint, &QAction::triggered, printRoad_, [this] { printRoad_->Print(); });
    connect(ui.PrintTemplate1, &QAction::triggered, printRoad_, [this] { printRoad_->EditTemplate(); });
    // Template editing needs the print plugin file; without it the item stays disabled and its tip
    // says why.
    SetActionEnabled(ui.PrintTemplate1, QFileInfo::exists(TPrintRoad::PluginPath()), TxtNoPrintPlugin);
    learnRoad_ = new TLearnRoad(*this);
    connect(ui.actLearnNear, &QAction::triggered, learnRoad_, [this] { learnRoad_->ToggleLearning(1); });
    connect(ui.actLearnFar, &QAction::triggered, learnRoad_, [this] { learnRoad_->ToggleLearning(2); });
    // The page-filling road owns the table's "..." cells; the Test cell sends through learning's road.
    pageFill_->TestSend = [this](int32_t, int32_t Slot) { learnRoad_->TestSendKey(Slot); };
    // Learning is stopped before the database chooser opens, so no learned signal lands in a row
    // while keys are being chosen.
    pageFill_->ChooseDatabaseKeys = [this](QWidget*, int32_t Page) {
        learnRoad_->StopLearning();
        return selectRoad_->ChooseKeys(Page);
    };
    // These actions start enabled; updateActions and the learn road narrow them afterwards.
    for (QAction* a : {ui.actRead, ui.actProgram, ui.actDeviceInfo, ui.actOpenIrFile, ui.actSaveIrFile,
                       ui.actOpenProject, ui.actSaveProject, ui.actLearnNear, ui.actLearnFar, ui.actPrint})
        a->setEnabled(true);
}

// Roads call this after changing CurrCodeInfo: table, page texts and page status, in that order.
void TfrmCat::ShowCodeSet() {
    fillGrid();
    showPageTexts();
    ShowPageStatus();
}

void TfrmCat::ShowPageStatus() {
    // No valid page, such as currentPage_ -1 when no tab is active, clears the page panel.
    SetPageStatus(currentPage_ >= 0 && currentPage_ < CurrCodeInfo.PageCount
                      ? FromCp936(CurrCodeInfo.PageNames[size_t(currentPage_)].view())
                      : QString());
}

void TfrmCat::SetPageStatus(const QString& Text) { panelPage_->setText(Text); }

void TfrmCat::ShowStatusHint(const QString& Text) {
    // The notice stays as the hint panel's fallback: a hovered tip replaces it only while that tip
    // is shown.
    notice_ = Text;
    showTip(QString());
}

// A sentence longer than the bar is cut there; its tool tip holds all of it.
void TfrmCat::showTip(const QString& Tip) {
    const QString& text = Tip.isEmpty() ? notice_ : Tip;
    panelHint_->setText(text);
    panelHint_->setToolTip(text);
}

bool TfrmCat::event(QEvent* Event) {
    // Leaving a command or closing its menu sends an empty tip.
    if (Event->type() == QEvent::StatusTip) {
        showTip(static_cast<QStatusTipEvent*>(Event)->tip());
        return true;
    }
    return QMainWindow::event(Event);
}

// Like menuSetDesModelClick but without the edited-pages question; false on cancel or when the
// chosen index has no record.
bool TfrmCat::ChooseModelWithoutAsking() {
    std::optional<int32_t> index = dialogs_->ChooseModel(this, CurrCodeInfo.ModelId);
    if (!index) return false;
    TMyModelRecord rec;
    if (GetModelRecord(rec, *index, false, UsbMode) < 0) return false;
    return ApplyModelAndShow(rec, *index);
}

bool TfrmCat::ChooseModelAmong(int32_t ModelId) {
    std::optional<int32_t> index = dialogs_->ChooseModelAmong(this, ModelId);
    TMyModelRecord rec;
    // A cancelled or unusable choice falls back to SelectModelById, which takes the first model
    // with ModelId, or any model when none has it.
    if (index && GetModelRecord(rec, *index, false, UsbMode) >= 0) return ApplyModelAndShow(rec, *index);
    return SelectModelById(ModelId, true);
}

void TfrmCat::FillHistoryMenu() {
    ui.History1->clear();
    for (const THistoryMenuItem& item : irt::FillHistoryMenu(CurrCodeInfo.UsbFamily != 0)) {
        // A negative tag marks the placeholder line of an empty history, which takes its caption
        // and tip from language texts instead of a stored caption.
        const bool none = item.Tag < 0;
        QAction* a = ui.History1->addAction(none ? LangText(TxtHistoryNone) : FromCp936(item.Caption));
        a->setStatusTip(LangText(none ? TxtHistoryEmpty : TxtHistoryEntryTip));
        SetActionEnabled(a, item.Enabled, TxtHistoryEmpty);
        a->setData(item.Tag);
        a->setObjectName(QString("HistoryItem%1").arg(item.Tag));
        const int32_t tag = item.Tag;
        // The tag is copied into the lambda, so each item opens its own history entry through the
        // file road.
        connect(a, &QAction::triggered, fileRoad_, [this, tag] { fileRoad_->OpenHistoryEntry(tag); });
    }
    ui.History1->setEnabled(true);
}

// Runs when the window is first shown: texts, update check, the remembered model (with fallback
// when it is gone), the collapsed toolbar and the action states. The automatic read is queued, so
// it runs from the event loop after this call returns.
void TfrmCat::FirstShow() {
    ApplyTexts();
    setParamColumns(table_.TypedParamColumnCount());
    StartUpdateCheck({});
    SelectModelByIndex(RememberedModelIndex(), true);
    ui.actLeft->trigger();
    updateActions();
    QMetaObject::invokeMethod(this, &TfrmCat::StartAutomaticRead, Qt::QueuedConnection);
}

// When set, a read at start is tried for a non-USB model even without an open device.
bool ReadAtStartWaitsForRemote = false;

void TfrmCat::StartAutomaticRead() {
    if (!HidUsbManager) return;
    if (HidUsbManager->IsOpen() || (ReadAtStartWaitsForRemote && CurrCodeInfo.UsbFamily == 0)) transferRoad_->Read();
}

// A missing or unreadable saved geometry opens the window maximised, with 1024 by 720 as its
// normal size.
void TfrmCat::restoreGeometrySetting() {
    QByteArray saved = QByteArray::fromHex(QByteArray::fromStdString(ReadSetting(CfgWindowGeometry)));
    if (saved.isEmpty() || !restoreGeometry(saved)) {
        resize(1024, 720);
        setWindowState(Qt::WindowMaximized);
    }
}

void TfrmCat::saveGeometrySetting() { WriteSetting(CfgWindowGeometry, saveGeometry().toHex().toStdString()); }

void TfrmCat::ApplyTexts() {
    // Back to the design texts and font first: a language without a line for a
    // text shows the first language's.
    ui.retranslateUi(this);
    setFont(QFont());
    // Pairs of header column and language text; column 0 has no caption, and each parameter column
    // gets a text followed by its number from 1.
    static constexpr std::array<std::pair<int, int32_t>, 8> headers{
        {{1, 36}, {2, 37}, {3, 110}, {4, 111}, {5, 38}, {6, 80}, {7, 112}, {8, 113}}};
    ui.MyGrid->horizontalHeaderItem(0)->setText(QString());
    for (const auto& [col, text] : headers) ui.MyGrid->horizontalHeaderItem(col)->setText(LangText(text));
    for (int j = 0; j < GridParamCount; ++j)
        ui.MyGrid->horizontalHeaderItem(ColParam1 + j)->setText(LangText(TxtParamHeader) + QString::number(j + 1));
    setWindowTitle(ProductTitle);
    ApplyLanguage(this);
    // The title gains the program version in brackets, followed by " Identify" when automatic
    // identification is on.
    QString title = windowTitle() + QString(" [%1%2]").arg(ProgramVersionText(), AutoIdentify ? " Identify" : "");
    // The USB family is chosen by the start argument alone: the title says so.
    if (UsbMode) title += " - " + LangText(TxtUsbFamily);
    setWindowTitle(title);
    // Audio programming is offered only outside USB mode.
    ui.actAudioProgram->setVisible(!UsbMode);
    for (QMenu* m : findChildren<QMenu*>()) m->setToolTipsVisible(true);
    rebuildLanguageMenu();
    for (TUpdateBar* bar : {updateBar_, ownerUpdateBar_})
        if (bar) bar->Retranslate();
    // The history menu connects its items to fileRoad_, so it is built only once that road exists.
    if (fileRoad_) FillHistoryMenu();
    updateActions();
    RefreshActionToolTips(this);
    // Column widths follow the new header texts.
    fitColumns();
}

void TfrmCat::rebuildLanguageMenu() {
    // The old groups are deleted before the menu is cleared, so each rebuild starts with one fresh
    // group.
    for (QActionGroup* g : ui.Language1->findChildren<QActionGroup*>()) delete g;
    ui.Language1->clear();
    // Exclusive: clicking the language in use keeps it checked.
    auto* group = new QActionGroup(ui.Language1);
    group->setExclusive(true);
    TStrArray names;
    GetLanguageNames(names);
    for (size_t i = 0; i < names.size(); ++i) {
        QAction* a = ui.Language1->addAction(FromCp936(names[i]));
        a->setObjectName(QString("LanguageItem%1").arg(i));
        a->setStatusTip(a->text());
        a->setCheckable(true);
        // LanguageNumber counts from 1 and the names from 0: item i is checked when LanguageNumber
        // is i + 1.
        a->setChecked(int32_t(i) + 1 == LanguageNumber);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, i] {
            // Queued because ApplyTexts rebuilds this menu and would delete the action whose
            // signal is still being delivered.
            QMetaObject::invokeMethod(this, [this, i] { languageItemClick(int32_t(i)); }, Qt::QueuedConnection);
        });
    }
}

void TfrmCat::languageItemClick(int32_t Index) {
    // Clicking the language in use changes nothing; another language is applied at once and then
    // stored.
    if (Index + 1 == LanguageNumber) return;
    LanguageNumber = uint8_t(Index + 1);
    ApplyTexts();
    WriteSetting(CfgLang, Index + 1);
}

bool TfrmCat::SelectModelByIndex(int32_t Index, bool UseFallback) {
    TMyModelRecord rec;
    int32_t used = ModelRecordOfIndex(rec, Index, UseFallback);
    // A negative result disables the grid and leaves CurrCodeInfo as it was.
    if (used < 0) {
        ui.MyGrid->setEnabled(false);
        return false;
    }
    return ApplyModelAndShow(rec, used);
}

// The model is looked up by id among the records for the current mode; with UseFallback, an
// unknown id takes the first model of the whole list. An id that is already applied is not applied
// again, yet still counts as found.
bool TfrmCat::SelectModelById(int32_t ModelId, bool UseFallback) {
    TMyModelRecords records;
    LoadModelRecords(records, true);
    std::vector<TModelRow> rows = ModelListRows(records, UsbMode, {ModelId});
    if (rows.empty() && UseFallback) rows = ModelListRows(records, UsbMode);
    if (rows.empty()) return false;
    const TMyModelRecord& rec = records[size_t(rows.front().Index)];
    if (rec.ModelId != CurrCodeInfo.ModelId) ApplyModelAndShow(rec, rows.front().Index);
    return true;
}

bool TfrmCat::ApplyModelAndShow(const TMyModelRecord& Rec, int32_t Index) {
    currentPage_ = 0;
    // Saved-page tracking starts over, since no page of the new model has been saved yet.
    savedPages_.Forget();
    TAppliedModel shown = ApplyModelRecord(CurrCodeInfo, Rec, Index);
    const QString name = FromCp936(CurrCodeInfo.ModelName);
    panelModel_->setText(name);
    ui.Image1->setToolTip(name);
    showModelPicture(Rec, shown.HotMapFile, shown.HasPicture);
    ui.MyGrid->setEnabled(CurrCodeInfo.PageCount > 0);
    ui.IRDeviceTab1->SetPageCount(CurrCodeInfo.PageCount);
    for (int i = 0; i < CurrCodeInfo.PageCount; ++i)
        ui.IRDeviceTab1->SetDeviceName(i, FromCp936(CurrCodeInfo.PageNames[size_t(i)].view()));
    {
        // Signals are blocked for the switch to page 0, so pageChanged does not fill the grid a
        // second time; fillGrid runs once below.
        QSignalBlocker block(ui.IRDeviceTab1);
        ui.IRDeviceTab1->SetTabActive(0);
    }
    fillGrid();
    showPageTexts();
    currentPage_ = 0;
    panelPage_->setText(CurrCodeInfo.PageCount > 0 ? FromCp936(CurrCodeInfo.PageNames[0].view()) : QString());
    // The history shown is the family's of the model now applied.
    FillHistoryMenu();
    updateActions();
    return true;
}

void TfrmCat::showModelPicture(const TMyModelRecord& Rec, const std::string& HotMapFile, bool HasPicture) {
    // Without a picture, or when it fails to load, the model name label takes the picture's place.
    bool loaded = HasPicture && ui.Image1->LoadModelPicture(Rec.Data, HotMapFile);
    ui.Image1->setVisible(loaded);
    ui.labModelName->setVisible(!loaded);
    ui.labModelName->setText(FromCp936(CurrCodeInfo.ModelName));
    if (!loaded) return;
    // A loaded picture fixes the widget to the picture's size and is drawn once into its buffer
    // before Flip shows it.
    ui.Image1->setFixedSize(ui.Image1->Picture().size());
    ui.Image1->ClearBuffer();
    ui.Image1->DrawBuffer();
    ui.Image1->Flip();
}

void TfrmCat::fillGrid() {
    // filling_ is raised while rows are rebuilt, so gridRowChanged, which the grid fires as rows
    // go and come, does not move the picture's selection.
    filling_ = true;
    table_.Fill(currentPage_);
    ui.MyGrid->clearContents();
    ui.MyGrid->setRowCount(table_.RowCount());
    filling_ = false;
    for (int32_t r = 1; r <= table_.RowCount(); ++r) showRow(r);
    setParamColumns(table_.ParamColumnCount());
    updateKeyMarks();
    // Learning, reads, loads and page fills all come through here.
    markEditedPages();
    updateActions();
    fitColumns();
    // A fill's keys that the user's own keys kept out are named once.
    if (!CurrCodeInfo.KeysLeftOut.empty()) {
        // std::exchange empties the list before the hint is shown, so the same left-out keys are
        // named only once.
        const TKeySlotRefs leftOut = std::exchange(CurrCodeInfo.KeysLeftOut, {});
        ShowStatusHint(LangText(KeysLeftOutText(CurrCodeInfo, leftOut), KeySlotNames(CurrCodeInfo, leftOut)));
    }
}

void TfrmCat::fitColumns() {
    // Columns first fit their content and are then widened back to ColumnWidths where the content
    // is narrower: a column whose content needs 30 pixels with a minimum of 48 stays 48.
    ui.MyGrid->resizeColumnsToContents();
    for (int c = 0; c < GridColCount; ++c)
        ui.MyGrid->setColumnWidth(c, std::max(ui.MyGrid->columnWidth(c), ColumnWidths[size_t(c)]));
}

void TfrmCat::markEditedPages() {
    // Each page tab shows whether its page differs from its last save.
    for (int i = 0; i < CurrCodeInfo.PageCount; ++i)
        ui.IRDeviceTab1->SetPageEdited(i, savedPages_.Unsaved(CurrCodeInfo, i));
}

void TfrmCat::KeptBySave(int32_t Page, TPageKeeping Keeping) {
    // A negative page means every page was saved.
    if (Page < 0)
        savedPages_.SavedAll(CurrCodeInfo);
    else
        savedPages_.Saved(CurrCodeInfo, Page, Keeping);
    markEditedPages();
}

void TfrmCat::showRow(int32_t Row) {
    const TGridRow* r = table_.Row(Row);
    if (!r) return;
    // filling_ is raised while items are set, so grid signals fired here are ignored by
    // gridRowChanged. It is then put back to its old value, so a call from fillGrid keeps
    // fillGrid's own state.
    const bool wasFilling = filling_;
    filling_ = true;
    for (int32_t c = 0; c < GridColCount; ++c) {
        // Table rows count from 1, grid rows from 0; missing items are created on first use.
        QTableWidgetItem* item = ui.MyGrid->item(Row - 1, c);
        if (!item) ui.MyGrid->setItem(Row - 1, c, item = new QTableWidgetItem);
        QString text = FromCp936(r->Cells[size_t(c)]);
        // Button cells show "..." whatever their text: the Test column when the row has a test
        // button, and both selector columns when it has selector buttons.
        if ((c == ColTest && r->TestButton) || ((c == ColCodeSelect || c == ColKeySelect) && r->SelectorButtons))
            text = "...";
        item->setText(text);
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // The table decides for each cell whether it gets an editor.
        if (table_.CanEditCell(Row, c)) flags |= Qt::ItemIsEditable;
        item->setFlags(flags);
        if (c == ColNumber || c == ColKeyName || c == ColProtocolName) item->setBackground(palette::BtnFace);
        if (c >= ColTest && c <= ColKeySelect) item->setTextAlignment(Qt::AlignCenter);
    }
    filling_ = wasFilling;
}

void TfrmCat::setParamColumns(int32_t Count) {
    // Columns beyond Count are hidden: Count 2 shows the first two parameter columns and hides the
    // rest.
    for (int32_t j = 0; j < GridParamCount; ++j) ui.MyGrid->setColumnHidden(ColParam1 + j, j + 1 > Count);
}

void TfrmCat::updateKeyMarks() {
    // Marks are cleared first, because ComputeKeyMarks lists only the keys that carry one.
    ui.Image1->ClearKeyMarks();
    for (const TKeyMark& m : ComputeKeyMarks(CurrCodeInfo, currentPage_))
        ui.Image1->SetKeyMark(m.KeyNumber, m.Shift, m.Value);
    ui.Image1->DrawBuffer();
    ui.Image1->Flip();
}

void TfrmCat::showPageTexts() {
    for (int i = 0; i < CurrCodeInfo.PageCount; ++i) {
        const size_t p = size_t(i);
        // Every tab gets its page's trimmed code number, its brand and its model; every page's
        // code is coloured green.
        ui.IRDeviceTab1->SetPageTexts(FromCp936(ShownCodeText(TrimBlanks(CurrCodeInfo.CodeText[p].view()))),
                                      FromCp936(CurrCodeInfo.Brand[p].view()), FromCp936(CurrCodeInfo.Model[p].view()), i);
        ui.IRDeviceTab1->SetCodeColor(i, palette::Green);
    }
}

void TfrmCat::pageChanged() {
    const int active = ui.IRDeviceTab1->TabActive();
    // With no active tab the page becomes -1, which empties the page panel.
    currentPage_ = active < 0 ? -1 : active;
    panelPage_->setText(active >= 0 && active < CurrCodeInfo.PageCount
                            ? FromCp936(CurrCodeInfo.PageNames[size_t(active)].view())
                            : QString());
    fillGrid();
}

int32_t TfrmCat::currentRow() const { return ui.MyGrid->currentRow() + 1; }

void TfrmCat::image1Click() {
    const TSpot* spot = ui.Image1->GetSelectedSpot();
    if (!spot) return;
    // The clicked key may belong to another page, as keys of the second set do. That tab is
    // activated first, so pageChanged refills the table before the row is chosen.
    TRowTarget target = RowOfPictureKey(CurrCodeInfo, currentPage_, spot->Rec.KeyNumber, spot->Rec.Kind,
                                        ui.Image1->ShiftState);
    if (target.Page >= 0 && target.Page != ui.IRDeviceTab1->TabActive()) ui.IRDeviceTab1->SetTabActive(target.Page);
    if (target.Row < 1 || target.Row > table_.RowCount()) return;
    // suppressRowUpdate_ keeps gridRowChanged from moving the picture's selection away from the
    // key just clicked.
    suppressRowUpdate_ = true;
    // The column is at least ColKeyName, so the row's key name is in view.
    ui.MyGrid->setCurrentCell(target.Row - 1, std::max(ui.MyGrid->currentColumn(), int(ColKeyName)));
    suppressRowUpdate_ = false;
    updateActions();
}

void TfrmCat::image1DblClick() {
    // Double clicks on keys of the second set belong to the macro-key editor.
    if (ui.Image1->ClickedKind == 2) return;
    // Any other double click opens the model chooser, which asks about edited pages first.
    menuSetDesModelClick();
}

void TfrmCat::gridRowChanged() {
    // Actions are refreshed on every cell change. The picture follows the row only for moves the
    // user makes, and only for rows that map to a slot.
    updateActions();
    if (suppressRowUpdate_ || filling_) return;
    const TGridRow* r = table_.Row(currentRow());
    if (!r || r->Map.Slot < 0) return;
    TPictureKey key = PictureKeyOfRow(CurrCodeInfo, currentPage_, r->Map.Slot, r->Map.IsMacro);
    ui.Image1->SetShiftState(key.Shift);
    ui.Image1->SelectKeyNumber(key.KeyNumber);
}

void TfrmCat::updateActions() {
    const int32_t row = currentRow();
    const bool model = CurrCodeInfo.PageCount > 0;
    const bool hasRow = row >= 1 && row <= table_.RowCount();
    // The first reason that holds: no model, no row, then the command's own.
    auto why = [&](int32_t Own) { return !model ? TxtNoModel : !hasRow ? TxtNoRow : Own; };
    SetActionEnabled(ui.actMoveUp, table_.CanMove(row, -1), why(TxtRowIsFirst));
    SetActionEnabled(ui.actMoveDown, table_.CanMove(row, 1), why(TxtRowIsLast));
    SetActionEnabled(ui.actMoveDel, table_.CanDelete(row), why(TxtRowHasNoCode));
    // Sorting needs rows; with a model loaded, the reason given is that the page has no keys.
    SetActionEnabled(ui.actSortByName, table_.RowCount() > 0, model ? TxtPageHasNoKeys : TxtNoModel);
    // Audio programming needs chip type 1 and a model outside the USB family.
    SetActionEnabled(ui.actAudioProgram, CurrCodeInfo.ChipType == 1 && CurrCodeInfo.UsbFamily == 0,
                     model ? TxtNoAudioProgramming : TxtNoModel);
    SetActionEnabled(ui.Paste1, !QGuiApplication::clipboard()->text().isEmpty(), TxtClipboardEmpty);
    // Owner codes never leave the program: the commands that would hand them on say why.
    const bool hidden = PageCodesHidden(CurrCodeInfo, currentPage_);
    for (QAction* a : {ui.actAddToMyDb, ui.actUpload})
        SetActionEnabled(a, model && !hidden, model ? TxtPageCodesHidden : TxtNoModel);
    SetActionEnabled(ui.actSaveProject, model && !AnyPageCodesHidden(CurrCodeInfo),
                     model ? TxtProjectCodesHidden : TxtNoModel);
    // The learn road does not exist yet while the constructor is still building the roads.
    if (learnRoad_) learnRoad_->UpdateActions();
    SetActionEnabled(ui.actDeviceInfo, !UsbMode, TxtNoDeviceInfoInUsbMode);
    // A factory page is brought back by its code number, not by a file.
    const bool factoryPage =
        model && currentPage_ < CurrCodeInfo.PageCount && CurrCodeInfo.Source[size_t(currentPage_)] == 0;
    SetActionEnabled(ui.actSaveIrFile, model && !hidden && !factoryPage,
                     !model ? TxtNoModel : hidden ? TxtPageCodesHidden : TxtFactoryPageNotSaved);
}

bool TfrmCat::cellEdited(int32_t Row, int32_t Col, const QString& Text) {
    TCellResult result;
    try {
        // The table may throw while converting typed text; that error becomes a not-hexadecimal
        // refusal carrying what was typed.
        result = table_.SetCellText(Row, Col, ToCp936(Text));
    } catch (const std::exception&) {
        // A value that does not convert is refused where it was typed.
        result = TCellResult{};
        result.Message = TxtNotHexadecimal;
        result.MessageArg = ToCp936(Text);
    }
    // The row is redrawn either way, so a refused cell shows the table's value again.
    showRow(Row);
    if (!result.Accepted) {
        showTableMessage(result);
        return false;
    }
    afterTableChange(result);
    return true;
}

void TfrmCat::afterTableChange(const TCellResult& Result) {
    // Only what the result flags is redrawn: parameter columns, key marks, or the whole grid when
    // rows changed; any message follows on a timer.
    markEditedPages();
    if (Result.ParamColumnsChanged) setParamColumns(table_.TypedParamColumnCount());
    if (Result.SlotsChanged) updateKeyMarks();
    if (Result.RowsChanged) fillGrid();
    if (Result.Message) showTableMessage(Result);
    updateActions();
}

void TfrmCat::showTableMessage(const TCellResult& Result) {
    if (!Result.Message) return;
    std::string text = Result.MessageFill.empty() ? GetLangText(Result.Message)
                                                  : GetLangText(Result.Message, Result.MessageFill);
    // MessageArg is appended after a space: a refused "G1" shows the not-hexadecimal text followed
    // by " G1".
    if (!Result.MessageArg.empty()) text += " " + Result.MessageArg;
    // Shown after the cell editor has closed.
    QTimer::singleShot(0, this, [text] { ShowMessageBox(text, GetLangText(TxtMessageCaption), TMsgButtons::Ok); });
}

void TfrmCat::moveRow(int32_t Delta) {
    const int32_t row = currentRow();
    // The cursor follows the moved row and keeps its column; both rows are redrawn before
    // afterTableChange.
    if (!table_.CanMove(row, Delta)) return;
    TCellResult result = table_.Move(row, Delta);
    showRow(row);
    showRow(row + Delta);
    ui.MyGrid->setCurrentCell(row + Delta - 1, ui.MyGrid->currentColumn());
    afterTableChange(result);
}

void TfrmCat::deleteRow() {
    const int32_t row = currentRow();
    TCellResult result = table_.Delete(row);
    // Only the current row is redrawn here; rows that shift are redrawn by afterTableChange when
    // the result flags RowsChanged.
    showRow(row);
    afterTableChange(result);
}

void TfrmCat::sortByName() {
    table_.SortByName();
    fillGrid();
}

void TfrmCat::copyCells(bool Cut) {
    // An open cell editor gets a plain text copy or cut, and the table is left alone.
    if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget()); edit && ui.MyGrid->isAncestorOf(edit)) {
        Cut ? edit->cut() : edit->copy();
        return;
    }
    QList<QTableWidgetSelectionRange> ranges = ui.MyGrid->selectedRanges();
    if (ranges.isEmpty()) return;
    QTableWidgetSelectionRange r = ranges.front();
    int left = r.leftColumn(), right = r.rightColumn();
    // A one-cell selection copies just that cell; anything larger copies columns ColNumber to
    // CopyLastColumn of its rows, so selecting rows 2 and 3 of one column copies both rows whole.
    if (r.rowCount() * r.columnCount() > 1) {
        left = ColNumber;
        right = CopyLastColumn;
    }
    QGuiApplication::clipboard()->setText(
        FromCp936(table_.CopyText(r.topRow() + 1, left, r.bottomRow() + 1, right)));
    if (!Cut) return;
    // Cutting clears the same cells through the table, after they reach the clipboard.
    TCellResult result = table_.Cut(r.topRow() + 1, left, r.bottomRow() + 1, right);
    for (int32_t row = r.topRow() + 1; row <= r.bottomRow() + 1; ++row) showRow(row);
    afterTableChange(result);
}

void TfrmCat::pasteCells() {
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty()) return;
    // With no current row the paste starts at row 1.
    const int32_t row = std::max(currentRow(), 1);
    // Text with tabs spans several columns, so every parameter column is shown before the paste.
    if (text.contains('\t')) setParamColumns(GridParamCount);
    TCellResult result = table_.Paste(row, ui.MyGrid->currentColumn(), ToCp936(text));
    // Every row is redrawn, since a paste can reach any of them.
    for (int32_t r = 1; r <= table_.RowCount(); ++r) showRow(r);
    afterTableChange(result);
}

void TfrmCat::selectAllCells() {
    if (table_.RowCount() == 0) return;
    // Column 0 is left out of the selection.
    ui.MyGrid->setRangeSelected(QTableWidgetSelectionRange(0, 1, table_.RowCount() - 1, GridColCount - 1), true);
}

// The menu reuses the window's clipboard actions, so their enabled states and texts are the same
// as elsewhere.
void TfrmCat::gridContextMenu(const QPoint& Pos) {
    if (qobject_cast<QLineEdit*>(QApplication::focusWidget())) return; // a cell editor is open
    QMenu menu(this);
    menu.setObjectName("PopupMenu2");
    menu.addAction(ui.Copy1);
    menu.addAction(ui.Paste1);
    menu.addAction(ui.Cut1);
    menu.addSeparator();
    menu.addAction(ui.SelectAll1);
    menu.exec(ui.MyGrid->viewport()->mapToGlobal(Pos));
}

bool TfrmCat::AskEditedPages() {
    // Edits a save has kept since are not lost.
    if (!savedPages_.AnyUnsaved(CurrCodeInfo)) return false;
    // Only the answer that names the loss goes on; every other one keeps the edits.
    return ShowMessageBox(GetLangText(TxtEditedPages), GetLangText(TxtQuestionCaption), TMsgButtons::DiscardCancel) !=
           TMsgAnswer::Discard;
}

void TfrmCat::menuSetDesModelClick() {
    // Keeping the edits, or cancelling the chooser, leaves the current model in place.
    if (AskEditedPages()) return;
    std::optional<int32_t> index = dialogs_->ChooseModel(this, CurrCodeInfo.ModelId);
    if (!index) return;
    TMyModelRecord rec;
    if (GetModelRecord(rec, *index, false, UsbMode) < 0) return;
    ApplyModelAndShow(rec, *index);
}

void TfrmCat::Configuration2Click() {
    std::optional<TConfigureValues> v = dialogs_->Configure(this);
    if (!v) return;
    // On OK the new values are applied and every text is rebuilt.
    ApplyConfigureValues(*v);
    ApplyTexts();
}

void TfrmCat::About1Click() { dialogs_->About(this); }

void TfrmCat::Help2Click() {
    // The help file's name is itself a language text, one for USB mode and one otherwise; a
    // missing file and a file nothing can open each get their own message.
    const std::string name = GetLangText(UsbMode ? TxtHelpDocumentUsb : TxtHelpDocument);
    std::optional<std::string> file = HelpDocumentPath(name);
    if (!file) {
        ShowMessageBox(GetLangText(TxtHelpMissing, name), GetLangText(TxtMessageCaption), TMsgButtons::Ok);
        return;
    }
    if (!dialogs_->OpenUrl(QUrl::fromLocalFile(QString::fromStdString(*file)).toString()))
        ShowMessageBox(GetLangText(TxtNoBrowserForHelp, *file), GetLangText(TxtMessageCaption), TMsgButtons::Ok);
}

void TfrmCat::StartUpdateCheck(TIRAutoUpdate::TTimes Times) {
    // The report is queued onto the GUI thread. The second callback answers true while the window
    // is not active; active_ is kept by changeEvent.
    auto report = [this](const TAutoUpdateResult& Result) {
        QMetaObject::invokeMethod(this, [this, Result] { UpdateCheckResult(Result); }, Qt::QueuedConnection);
    };
    updateCheck_ = std::make_unique<TIRAutoUpdate>(report, [this] { return !active_.load(); }, Times);
    updateCheck_->Start();
}

TUpdateBar* TfrmCat::offerBar(TUpdateBar*& Bar, const QString& Name, void (TfrmCat::*Accepted)()) {
    // The bar is created on the first offer, at the top of the right layout, and reused after
    // that. Accepted is queued, so the bar's own signal finishes before the window acts on it.
    if (!Bar) {
        Bar = new TUpdateBar(Name, ui.Panel1);
        ui.RightLayout->insertWidget(0, Bar);
        connect(Bar, &TUpdateBar::Accepted, this, Accepted, Qt::QueuedConnection);
    }
    return Bar;
}

void TfrmCat::UpdateCheckResult(const TAutoUpdateResult& Result) {
    // The owner code database is offered beside the program's own update, in a
    // bar of its own that no key typed for the window can answer.
    if (Result.LastShareId >= 0 && selectRoad_->Browser()->OwnerUpdateOffered(Result.LastShareId))
        offerBar(ownerUpdateBar_, "OwnerUpdateBar", &TfrmCat::downloadOwnerUpdate)->Ask([] {
            return LangText(TxtOwnerUpdateOfferText);
        });
    if (!Result.UpdateAvailable) return;
    const bool program = Result.ProgramUpdate;
    const std::string message = OfferedUpdateLine(Result.Msg);
    // Either offer says what the update list's message line says.
    offerBar(updateBar_, "UpdateBar", &TfrmCat::UpdateCatlogure1Click)->Ask([program, message] {
        // With no message line the offer uses the plain text; with one, the named text that
        // carries it.
        if (message.empty()) return LangText(program ? TxtUpdateQuestion : TxtDataUpdateOfferText);
        return LangText(program ? TxtProgramUpdateOfferNamedText : TxtDataUpdateOfferNamedText, message);
    });
}

void TfrmCat::downloadOwnerUpdate() { selectRoad_->Browser()->DownloadOwnerUpdate(); }

void TfrmCat::changeEvent(QEvent* Event) {
    // active_ follows window activation for the update check.
    if (Event->type() == QEvent::ActivationChange) active_ = isActiveWindow();
    QMainWindow::changeEvent(Event);
}

void TfrmCat::UpdateCatlogure1Click() {
    // The running check ends before the update dialog opens; the close is queued, so the dialog
    // call returns first.
    updateCheck_.reset();
    // A started program update replaces this program: the window closes.
    if (dialogs_->Update(this)) QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TfrmCat::SetBrowserDialogs(std::shared_ptr<IBrowserDialogs> Dialogs) {
    browserDialogs_ = Dialogs;
    // Replacing the dialogs replaces the select road; its callback redraws page texts and the
    // table after a selection.
    delete selectRoad_;
    selectRoad_ = new TSelectRoad(this, std::move(Dialogs), [this] {
        showPageTexts();
        fillGrid();
    });
}

void TfrmCat::mnuAdminLoginClick() {
    if (!dialogs_->AdminLogin(this)) return;
    // The log-in is kept for the run: the menu and the status bar say so.
    ui.mnuAdminLogin->setCheckable(true);
    ui.mnuAdminLogin->setChecked(true);
    ui.mnuAdminLogin->setStatusTip(LangText(TxtAdminLoggedIn));
    ui.StatusBar1->showMessage(LangText(TxtAdminLoggedIn), 10000);
}

void TfrmCat::ActivateFromOtherStart() {
    // Restores a minimised window, then shows, raises and activates it.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void TfrmCat::closeEvent(QCloseEvent* Event) {
    // Keeping the edits cancels the close; editsSettled_ skips the question when an edition switch
    // has already asked it.
    if (!editsSettled_ && AskEditedPages()) {
        Event->ignore();
        return;
    }
    saveGeometrySetting();
    // The adapter is not left learning, and a history save still writing gets a moment.
    learnRoad_->StopLearning();
    // History saves still writing get up to five seconds before the window closes.
    WaitForHistorySaves(std::chrono::seconds(5));
    Event->accept();
}

} // namespace irt
