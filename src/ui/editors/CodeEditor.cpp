/*
 * Edits one code set in a dialog. The caller fills Data and calls FillGrid, which copies the
 * record's fields and key rows into the line edits and the grid. User edits mark the set modified
 * and refresh which tool-bar actions are enabled. Every save first commits an open cell editor,
 * then goes through readBack, which checks the fields and rows and writes them into Data before
 * storing. While learning is on, the device's data handler is replaced by one that fills the
 * current row; while shown, the device's change handler is wrapped. Both handlers are put back
 * afterwards.
 */
#include "ui/editors/CodeEditor.h"


#include <QCloseEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include "codedata/DeviceText.h"
#include "codedata/UserDatabase.h"
#include "codedata/MessageBoxes.h"
#include "codedata/UiTexts.h"
#include "device/HidUsbManager.h"
#include "protocol/DurationText.h"
#include "ui/CellEditor.h"
#include "ui/Cp936Limit.h"
#include "ui/FormTranslator.h"
#include "ui/QtText.h"
#include "ui/device/UsbWaitBox.h"
#include "ui/ToolIcons.h"
#include "ui/editors/EditorLearning.h"

namespace irt {

namespace {

// The main table's heading of its parameter columns.
constexpr int32_t TxtParamHeading = 109;
// Column 0 is the read-only row number; the EditorParamCount code columns start at ColCode0, so
// they are columns 4 to 11.
constexpr int ColKeyId = 1, ColName = 2, ColPid = 3, ColCode0 = 4;
constexpr int32_t TxtCaption = 10;
constexpr int32_t TxtQuestion = 44;
constexpr int32_t TxtSameRecord = 26;
constexpr int32_t TxtErrorCaption = 304;
// A code cell's last accepted text, which a refused value gives way to.
constexpr int AcceptedTextRole = Qt::UserRole + 1;

// A UI text with Fill in place of its "%s" (when given) and Arg after it.
std::string messageText(int32_t Text, const std::string& Arg, const std::string& Fill) {
    // Fill is used only when non-empty, so a text without "%s" takes the plain lookup; a non-empty
    // Arg is appended after one blank.
    std::string t = Fill.empty() ? GetLangText(Text) : GetLangText(Text, Fill);
    if (!Arg.empty()) t += " " + Arg;
    return t;
}

// Every box from here has the OK button and the caption of UI text TxtCaption.
void message(int32_t Text, const std::string& Arg = {}, const std::string& Fill = {}) {
    ShowMessageBox(messageText(Text, Arg, Fill), GetLangText(TxtCaption), TMsgButtons::Ok);
}

} // namespace

TfrmCodeEditor::TfrmCodeEditor(std::shared_ptr<IEditorDialogs> Dialogs, QWidget* Parent)
    : QDialog(Parent), dialogs_(std::move(Dialogs)) {
    ui.setupUi(this);
    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName("ToolBar1");
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // The actions reach the tool bar in this order, each with its themed icon.
    const std::pair<QAction*, const char*> actions[] = {
        {ui.actMySave, "document-save"}, {ui.actvMySaveAs, "list-add"}, {ui.actvSaveRawFile, "document-save-as"},
        {ui.actNewRow, "insert-text"},   {ui.actMoveDel, "edit-delete"}, {ui.actSetLearning, "media-record"}};
    for (const auto& [a, icon] : actions) {
        a->setIcon(ToolIcon(icon));
        toolBar_->addAction(a);
    }
    // Set as the layout's menu bar, the tool bar sits above the form's widgets.
    layout()->setMenuBar(toolBar_);
    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName("StatusBar1");
    ui.layout->addWidget(statusBar_);
    ApplyLanguage(this);
    // The parameter columns are named as the main table names them: Code1 to Code8.
    for (int k = 0; k < EditorParamCount; ++k)
        ui.tsGrid3->horizontalHeaderItem(ColCode0 + k)->setText(LangText(TxtParamHeading) + QString::number(k + 1));
    // The record holds bytes, and only they limit the fields: a Chinese character
    // takes two of them, and a stored text comes back whole.
    const std::pair<QLineEdit*, size_t> fields[] = {
        {ui.cmbEditDev->lineEdit(), decltype(TFileMyData::DeviceType)::Capacity},
        {ui.edtEdtBrand, decltype(TFileMyData::Brand)::Capacity},
        {ui.edtEdtModel, decltype(TFileMyData::Model)::Capacity}};
    for (const auto& [edit, bytes] : fields) LimitCp936Bytes(edit, bytes);
    // Wide enough to show a device type whole.
    ui.cmbEditDev->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ui.cmbEditDev->setMinimumContentsLength(12);
    ui.tsGrid3->verticalHeader()->hide();
    ui.tsGrid3->setColumnWidth(0, 36);
    ui.tsGrid3->setColumnWidth(ColKeyId, 50);
    ui.tsGrid3->setColumnWidth(ColName, 120);
    ui.tsGrid3->horizontalHeader()->setStretchLastSection(true);
    // Double-click is not an edit trigger, so a double-click on a PID cell opens the protocol
    // selector below instead of a cell editor.
    ui.tsGrid3->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                                QAbstractItemView::SelectedClicked);
    // itemChanged also fires for cells the code itself writes; cellChanged skips those while
    // gridReady_ is false.
    connect(ui.tsGrid3, &QTableWidget::itemChanged, this, &TfrmCodeEditor::cellChanged);
    connect(ui.tsGrid3, &QTableWidget::currentCellChanged, this, [this](int Row) {
        showParamColumns(Row);
        updateActions();
    });
    connect(ui.tsGrid3, &QTableWidget::cellDoubleClicked, this, [this](int, int Col) {
        if (Col == ColPid) ChooseProtocol();
    });
    // textEdited fires only for typing, not for the setText calls in FillGrid, so filling the form
    // does not mark it modified.
    for (QLineEdit* e : {ui.edtEdtBrand, ui.edtEdtModel, ui.cmbEditDev->lineEdit()})
        connect(e, &QLineEdit::textEdited, this, [this] {
            modified_ = true;
            updateActions();
        });
    connect(ui.actMySave, &QAction::triggered, this, &TfrmCodeEditor::SaveIntoMyDatabase);
    connect(ui.actvMySaveAs, &QAction::triggered, this, &TfrmCodeEditor::AddToMyDatabase);
    connect(ui.actvSaveRawFile, &QAction::triggered, this, &TfrmCodeEditor::SaveRawFile);
    // An appended row does not set modified_: while it stays blank, ReadEditorRows leaves it out.
    connect(ui.actNewRow, &QAction::triggered, this, [this] {
        const int rows = ui.tsGrid3->rowCount();
        gridReady_ = false;
        ui.tsGrid3->setRowCount(rows + 1);
        showRow(rows, TEditorRow{});
        gridReady_ = true;
        updateActions();
    });
    // Delete blanks the current row instead of removing it; the blank row is skipped on read-back,
    // so its key is gone from the saved set while row numbers stay as they are.
    connect(ui.actMoveDel, &QAction::triggered, this, [this] {
        const int row = ui.tsGrid3->currentRow();
        if (row < 0) return;
        showRow(row, TEditorRow{});
        modified_ = true;
        updateActions();
    });
    connect(ui.actSetLearning, &QAction::toggled, this, [this](bool On) {
        // Taken before setLearning, which clears hooked_, to tell whether learning was really
        // running.
        const bool wasLearning = hooked_;
        setLearning(On);
        // A device that cannot take the stop report keeps learning until its LED goes out.
        if (!On && wasLearning && HidUsbManager && HidUsbManager->IsOpen() && !HidUsbManager->CanStopLearning())
            ShowUsbWaitBox(this);
    });
    // A cancelled dialog returns an empty name, which passes through unchanged; any other name
    // without ".txt" gets it appended.
    AskSaveFileName = [](QWidget* Parent) {
        QString name = QFileDialog::getSaveFileName(Parent, QString(), QString(), "URC File (*.txt)");
        if (!name.isEmpty() && !name.endsWith(".txt", Qt::CaseInsensitive)) name += ".txt";
        return name;
    };
}

// Puts the device's data handler back if learning is still on when the dialog goes away.
TfrmCodeEditor::~TfrmCodeEditor() { setLearning(false); }

void TfrmCodeEditor::showRow(int32_t Row, const TEditorRow& Cells) {
    // The caller's gridReady_ is restored at the end, so a call from FillGrid or the new-row
    // action stays silent throughout.
    const bool ready = gridReady_;
    gridReady_ = false;
    const QString texts[] = {QString::number(Row + 1), FromCp936(Cells.KeyId), FromCp936(Cells.KeyName),
                             FromCp936(Cells.Pid)};
    for (int c = 0; c < ColCode0 + EditorParamCount; ++c) {
        // Every item of the row is replaced; code cells also get AcceptedTextRole set to their
        // text, the value a refused edit falls back to.
        auto* item = new QTableWidgetItem(c < ColCode0 ? texts[c] : FromCp936(Cells.Codes[size_t(c - ColCode0)]));
        if (c == 0) item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        if (c >= ColCode0) {
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            item->setData(AcceptedTextRole, item->text());
        }
        ui.tsGrid3->setItem(Row, c, item);
    }
    gridReady_ = ready;
}

void TfrmCodeEditor::FillGrid() {
    gridReady_ = false;
    ui.cmbEditDev->setEditText(FromCp936(Data.DeviceType));
    ui.edtEdtBrand->setText(FromCp936(Data.Brand));
    ui.edtEdtModel->setText(FromCp936(Data.Model));
    // clearContents drops the old items before the row count is set to the key count; each row is
    // then rebuilt by showRow.
    const TEditorRows rows = EditorRows(Data.Keys);
    ui.tsGrid3->clearContents();
    ui.tsGrid3->setRowCount(int(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) showRow(int32_t(i), rows[i]);
    if (!rows.empty()) ui.tsGrid3->setCurrentCell(0, ColName);
    // With no rows the current row is -1, so every code column is hidden.
    showParamColumns(ui.tsGrid3->currentRow());
    gridReady_ = true;
    updateCaption();
    updateActions();
}

// Reads every row in grid order, blank ones included; a cell without an item reads as an empty
// string.
TEditorRows TfrmCodeEditor::rowsFromGrid() const {
    TEditorRows rows;
    auto text = [this](int r, int c) {
        const QTableWidgetItem* item = ui.tsGrid3->item(r, c);
        return item ? ToCp936(item->text()) : std::string();
    };
    for (int r = 0; r < ui.tsGrid3->rowCount(); ++r) {
        TEditorRow row{text(r, ColKeyId), text(r, ColName), text(r, ColPid), {}};
        for (int k = 0; k < EditorParamCount; ++k) row.Codes[size_t(k)] = text(r, ColCode0 + k);
        rows.push_back(std::move(row));
    }
    return rows;
}

void TfrmCodeEditor::showParamColumns(int32_t Row) {
    // An unknown PID gives n = 0 just like a missing one.
    const QTableWidgetItem* pid = Row >= 0 ? ui.tsGrid3->item(Row, ColPid) : nullptr;
    const int32_t n = pid ? EditorParamColumns(ToCp936(pid->text())) : 0;
    // A row without protocol leaves the columns as they are.
    if (n == 0 && Row >= 0 && ui.tsGrid3->rowCount() > 0) return;
    // Shows the first n code columns and hides the rest; a PID with three user parameters shows
    // Code1 to Code3.
    for (int k = 0; k < EditorParamCount; ++k) ui.tsGrid3->setColumnHidden(ColCode0 + k, k >= n);
}

void TfrmCodeEditor::cellChanged(QTableWidgetItem* Item) {
    // gridReady_ is false while the code writes cells, so only the user's edits pass this check.
    if (!gridReady_ || !Item) return;
    if (Item->column() >= ColCode0) {
        const QTableWidgetItem* pid = ui.tsGrid3->item(Item->row(), ColPid);
        const std::string text = ToCp936(Item->text());
        const TCodeCellCheck check =
            CheckCodeCell(pid ? ToCp936(pid->text()) : std::string(), Item->column() - ColCode0, text);
        if (check.Message) {
            // A value too wide for its element is refused as the main table refuses
            // it: the cell keeps the value it had.
            const bool wide = check.Message == TxtEditorWideCell;
            const bool ready = gridReady_;
            gridReady_ = false;
            // A non-hex value is cleared rather than reverted. Both writes run with gridReady_
            // off, so they do not call this handler again.
            Item->setText(wide ? Item->data(AcceptedTextRole).toString() : QString());
            gridReady_ = ready;
            const std::string shown = messageText(check.Message, wide ? TrimBlanks(text) : std::string(), check.Fill);
            const std::string caption = GetLangText(wide ? TxtCaption : TxtErrorCaption);
            // The box is queued and opens after this item-change handling has returned.
            QTimer::singleShot(0, this, [shown, caption] { ShowMessageBox(shown, caption, TMsgButtons::Ok); });
            return;
        }
    }
    if (Item->column() >= ColCode0) {
        // setData also emits itemChanged, hence the same guard around it.
        const bool ready = gridReady_;
        gridReady_ = false;
        Item->setData(AcceptedTextRole, Item->text());
        gridReady_ = ready;
    }
    // A new PID can change how many code columns the row has.
    if (Item->column() == ColPid) showParamColumns(Item->row());
    modified_ = true;
    updateActions();
}

// Reads the whole grid on every call, so it follows each edit.
bool TfrmCodeEditor::someKeyHasProtocol() const {
    for (const TEditorRow& r : rowsFromGrid())
        if (EditorProtocolIndex(r.Pid) >= 0) return true;
    return false;
}

void TfrmCodeEditor::updateActions() {
    const bool protocol = someKeyHasProtocol();
    const bool rows = ui.tsGrid3->rowCount() > 0;
    // Save needs a change; Save As and the file save only need one key with a known protocol.
    ui.actMySave->setEnabled(protocol && modified_);
    ui.actvMySaveAs->setEnabled(protocol);
    ui.actvSaveRawFile->setEnabled(protocol);
    ui.actMoveDel->setEnabled(rows);
    const bool device = HidUsbManager && HidUsbManager->IsOpen();
    // Learning stays enabled while checked, so it can still be switched off after the device is
    // gone or the rows are emptied.
    ui.actSetLearning->setEnabled((device && rows) || ui.actSetLearning->isChecked());
    ui.actSetLearning->setToolTip(device ? ui.actSetLearning->text()
                                         : ui.actSetLearning->text() + " - " + LangText(76));
}

void TfrmCodeEditor::updateCaption() {
    // Built from Data rather than from the line edits, so the caption changes only after a fill or
    // a save.
    setWindowTitle(FromCp936(EditorCaption(GetLangText(TxtEditorTitle), Data.RecordIndex, Data.Brand, Data.Model,
                                           Data.CodeNo)));
}

bool TfrmCodeEditor::readBack() {
    const std::string type = ToCp936(ui.cmbEditDev->currentText()), brand = ToCp936(ui.edtEdtBrand->text()),
                      model = ToCp936(ui.edtEdtModel->text());
    // MissingRecordField returns 0 when type, brand and model are all present.
    if (int32_t missing = MissingRecordField(type, brand, model)) {
        message(missing);
        return false;
    }
    TEditorReadBack back = ReadEditorRows(rowsFromGrid());
    if (!back.Ok) {
        message(back.Message, back.BadText, back.Fill);
        return false;
    }
    // Data is written only after both checks passed; a refused read-back leaves it as it was.
    Data.DeviceType = type;
    Data.Brand = brand;
    Data.Model = model;
    Data.Keys = std::move(back.Keys);
    return true;
}

bool TfrmCodeEditor::save(bool AddNew) {
    // Text still being typed in a cell is committed first, so it is part of what is saved.
    CommitOpenCellEditor(ui.tsGrid3);
    if (!readBack()) return false;
    // Asked only when the record to overwrite is found by brand, type and model.
    auto ask = [](const std::string& BrandModel) {
        return ShowMessageBox(GetLangText(TxtSameRecord, BrandModel), GetLangText(TxtQuestion), TMsgButtons::YesNo) ==
               TMsgAnswer::Yes;
    };
    // Declined or Failed leaves modified_ set, so closing still asks.
    if (SaveEditorRecord(Data, AddNew, ask) != TEditorSave::Saved) return false;
    modified_ = false;
    updateCaption();
    updateActions();
    return true;
}

bool TfrmCodeEditor::SaveIntoMyDatabase() { return save(false); }
bool TfrmCodeEditor::AddToMyDatabase() { return save(true); }

bool TfrmCodeEditor::SaveRawFile() {
    CommitOpenCellEditor(ui.tsGrid3);
    if (!readBack()) return false;
    // readBack has already put the grid into Data, even when the file dialog is then cancelled. A
    // file save never clears modified_.
    const QString name = AskSaveFileName ? AskSaveFileName(this) : QString();
    if (name.isEmpty()) return false;
    if (SaveDeviceFile(Data.Keys, name.toStdString(), Data.DeviceType, Data.Model, Data.Brand)) return true;
    // The same box as the main window's device-file save.
    ShowMessageBox("File error: " + name.toStdString(), "Error", TMsgButtons::Ok);
    return false;
}

void TfrmCodeEditor::ChooseProtocol() {
    const int row = ui.tsGrid3->currentRow();
    // A current row is needed, and a dialogs provider to open the selector.
    if (row < 0 || !dialogs_) return;
    std::optional<int32_t> index = dialogs_->ChooseProtocol(this);
    if (!index || *index < 0 || size_t(*index) >= ProtocolLibrary.size()) return;
    // The PID is written through the item, so cellChanged also runs for it and marks the change.
    ui.tsGrid3->item(row, ColPid)->setText(FromCp936(ProtocolLibrary[size_t(*index)].View->RootRec()->PID.view()));
    showParamColumns(row);
    modified_ = true;
    updateActions();
}

void TfrmCodeEditor::setLearning(bool On) {
    // Without a device manager, learning is never switched on, and hooked_ stays false.
    if (!HidUsbManager) return;
    if (On && !hooked_) {
        // The handler it replaces comes back when learning stops.
        savedOnData_ = HidUsbManager->OnData;
        // The QPointer makes the installed handler do nothing once the dialog is destroyed.
        QPointer<TfrmCodeEditor> self(this);
        HidUsbManager->OnData = [self](const UserStrArray& Durations, int32_t Carrier) {
            if (self) self->LearnedSignal(Durations, Carrier);
        };
        hooked_ = true;
        HidUsbManager->SetLearning(true);
    } else if (!On && hooked_) {
        // The handler saved when learning started goes back, and savedOnData_ is left empty.
        HidUsbManager->OnData = std::move(savedOnData_);
        savedOnData_ = nullptr;
        hooked_ = false;
        HidUsbManager->SetLearning(false);
    }
}

void TfrmCodeEditor::LearnedSignal(const UserStrArray& Durations, int32_t Carrier) {
    const int row = ui.tsGrid3->currentRow();
    if (row < 0) return;
    const QTableWidgetItem* pid = ui.tsGrid3->item(row, ColPid);
    // The row's current protocol, or -1, is passed along to LearnEditorKey together with
    // lastLearnedIndex_.
    const int32_t rowProtocol = pid ? EditorProtocolIndex(ToCp936(pid->text())) : -1;
    TEditorLearned learned = LearnEditorKey(Durations, Carrier, rowProtocol, lastLearnedIndex_);
    if (learned.Chosen < 0) return;
    // Key id and name are kept from the grid; PutLearnedResult replaces only the PID and the code
    // cells.
    TEditorRow cells = rowsFromGrid()[size_t(row)];
    PutLearnedResult(cells, learned.Results[size_t(learned.Chosen)].LibIndex, learned.Results[size_t(learned.Chosen)].Params);
    showRow(row, cells);
    showParamColumns(row);
    modified_ = true;
    // The next key is learned into the next row.
    if (row + 1 < ui.tsGrid3->rowCount()) ui.tsGrid3->setCurrentCell(row + 1, ui.tsGrid3->currentColumn());
    updateActions();
}

void TfrmCodeEditor::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    // followsDevice_ keeps a second show from wrapping the handler twice.
    if (HidUsbManager && !followsDevice_) {
        // The handler of whoever had it still runs; it is put back on hiding.
        followsDevice_ = true;
        savedOnChange_ = HidUsbManager->OnChange;
        QPointer<TfrmCodeEditor> self(this);
        // A copy of the previous handler is captured, so it still runs before the editor refreshes
        // its actions.
        HidUsbManager->OnChange = [self, kept = savedOnChange_](bool Present) {
            if (kept) kept(Present);
            if (self) self->updateActions();
        };
    }
    updateActions();
}

void TfrmCodeEditor::hideEvent(QHideEvent* Event) {
    // The previous handler goes back only if this dialog installed the wrapper.
    if (followsDevice_ && HidUsbManager) HidUsbManager->OnChange = std::move(savedOnChange_);
    followsDevice_ = false;
    savedOnChange_ = nullptr;
    QDialog::hideEvent(Event);
}

void TfrmCodeEditor::closeEvent(QCloseEvent* Event) {
    // What is still being typed counts as a change.
    CommitOpenCellEditor(ui.tsGrid3);
    // The question is asked only when a save would be possible and something changed.
    if (someKeyHasProtocol() && modified_) {
        switch (ShowMessageBox(GetLangText(TxtEditorSaveQuestion, "M" + Data.CodeNo), GetLangText(TxtQuestion),
                               TMsgButtons::YesNoCancel)) {
        case TMsgAnswer::Yes:
            // A save that fails or is declined keeps the dialog open.
            if (!SaveIntoMyDatabase() || modified_) {
                Event->ignore();
                return;
            }
            break;
        case TMsgAnswer::No: break;
        // Cancel, or a box closed without an answer, keeps the dialog open.
        default: Event->ignore(); return;
        }
    }
    // Unchecking fires the toggle handler, which stops learning and may show the USB wait box.
    ui.actSetLearning->setChecked(false);
    Event->accept();
}

void TfrmCodeEditor::reject() {
    // Esc and the window's close button take the same close question.
    if (close()) QDialog::reject();
}

bool EditMyRecord(QWidget* Parent, int32_t RecordIndex, std::shared_ptr<IEditorDialogs> Dialogs) {
    TFileMyDataItems items;
    // A database that fails to load, or an index outside it, opens no editor.
    if (LoadMyDatabase(items) != MyDbOk || RecordIndex < 0 || size_t(RecordIndex) >= items.size()) return false;
    const TFileMyData& rec = items[size_t(RecordIndex)];
    TfrmCodeEditor form(std::move(Dialogs), Parent);
    // The fields in order: type, brand, model, CodeNo from the record's number, keys (filled
    // next), and the record's index.
    form.Data = {rec.DeviceType.str(), rec.Brand.str(), rec.Model.str(), rec.Number.str(), {}, RecordIndex};
    MyRecordToKeys(rec, form.Data.Keys);
    form.FillGrid();
    // Returns true once the editor has closed, whether or not anything was saved.
    form.exec();
    return true;
}

} // namespace irt
