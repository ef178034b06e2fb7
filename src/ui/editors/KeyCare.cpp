/*
 * Dialog that edits the current model's key aliases in a grid and offers a filtered list of known
 * key names to copy into cells. The grid is built from a copy of the aliases and net keys; edits
 * stay in the widgets until Save reads them back through gridRows, converts them to aliases and
 * writes the model's file. The filling_ flag marks programmatic text changes so cellEdited ignores
 * them, and modified_ drives the Save action and the close prompt. Saved names are added to the
 * name library, which the destructor writes when it grew.
 */
#include "ui/editors/KeyCare.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QToolBar>

#include "codedata/MessageBoxes.h"
#include "codedata/UiTexts.h"
#include "platform/AsciiCase.h"
#include "protocol/DurationText.h"
#include "ui/CellEditor.h"
#include "ui/FormTranslator.h"
#include "ui/QtText.h"
#include "ui/ToolIcons.h"

namespace irt {

namespace {
constexpr int32_t TxtOwnName = 92;
constexpr int32_t TxtAlias = 93;
constexpr int32_t TxtSaveNames = 94;
constexpr int32_t TxtQuestion = 44;
constexpr int32_t TxtNumberHeading = 300;
// Grid column 0 is the row number, 1 the key's own name, 2 to 33 the numbered aliases, and this
// hidden column keeps each row's item index.
constexpr int HiddenColumn = 34;
} // namespace

TfrmKeyCare::TfrmKeyCare(int32_t ModelId, const TNetKeyInfoItem& NetKeys, QWidget* Parent)
    : QDialog(Parent), modelId_(ModelId), aliases_(KeyAliases), netKeys_(NetKeys) {
    ui.setupUi(this);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName("ToolBar1");
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const std::pair<QAction*, const char*> actions[] = {
        {ui.actSave, "document-save"}, {ui.actOpenRemote, "document-open"}, {ui.actUp, "go-up"},
        {ui.actDown, "go-down"},       {ui.actDelCell, "edit-clear"},      {ui.ToolButton4, "window-close"}};
    for (const auto& [a, icon] : actions) {
        a->setIcon(ToolIcon(icon));
        toolBar_->addAction(a);
    }
    layout()->setMenuBar(toolBar_);
    ApplyLanguage(this);
    QStringList heads{LangText(TxtNumberHeading), LangText(TxtOwnName)};
    for (int k = 1; k <= 32; ++k) heads << LangText(TxtAlias) + QString::number(k);
    heads << "idx";
    ui.tsGrid1->setHorizontalHeaderLabels(heads);
    ui.tsGrid1->setColumnHidden(HiddenColumn, true);
    ui.tsGrid1->verticalHeader()->hide();
    ui.tsGrid1->setColumnWidth(0, 36);
    ui.tsGrid2->setColumnHidden(1, true);
    ui.tsGrid2->verticalHeader()->hide();
    ui.tsGrid2->horizontalHeader()->setStretchLastSection(true);
    connect(ui.tsGrid1, &QTableWidget::itemChanged, this, &TfrmKeyCare::cellEdited);
    connect(ui.tsGrid1, &QTableWidget::currentCellChanged, this, &TfrmKeyCare::updateActions);
    connect(ui.tsGrid2, &QTableWidget::itemSelectionChanged, this, &TfrmKeyCare::updateActions);
    connect(ui.Edit1, &QLineEdit::textChanged, this, &TfrmKeyCare::fillLibraryList);
    connect(ui.btnWrite, &QPushButton::clicked, this, &TfrmKeyCare::WriteCurrentCell);
    connect(ui.actSave, &QAction::triggered, this, &TfrmKeyCare::Save);
    connect(ui.actOpenRemote, &QAction::triggered, this, &TfrmKeyCare::OpenRemote);
    connect(ui.actUp, &QAction::triggered, this, [this] { MoveCell(-1); });
    connect(ui.actDown, &QAction::triggered, this, [this] { MoveCell(1); });
    connect(ui.actDelCell, &QAction::triggered, this, &TfrmKeyCare::DeleteCells);
    connect(ui.ToolButton4, &QAction::triggered, this, &QWidget::close);
    // The alias grid is filled before the library is loaded; fillLibraryList then narrows library_
    // by the search box text.
    fillAliasGrid();
    library_ = LoadKeyNameLibrary();
    fillLibraryList();
}

TfrmKeyCare::~TfrmKeyCare() {
    // The library is written only when Save added a name to it.
    if (libraryModified_) SaveKeyNameLibrary(library_);
}

void TfrmKeyCare::fillAliasGrid() {
    // Keeps cellEdited from treating the newly created items as user edits.
    filling_ = true;
    rows_ = AliasRows(aliases_, netKeys_);
    ui.tsGrid1->setRowCount(int(rows_.size()));
    for (size_t r = 0; r < rows_.size(); ++r) {
        // The number column shows the item index counted from 1 (item 0 shows 1) and is read-only;
        // the hidden column keeps the raw index.
        auto* number = new QTableWidgetItem(QString::number(rows_[r].Item + 1));
        number->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        number->setBackground(palette::BtnFace);
        ui.tsGrid1->setItem(int(r), 0, number);
        for (size_t k = 0; k < AliasGridCells; ++k) {
            auto* item = new QTableWidgetItem(FromCp936(rows_[r].Cells[k]));
            ui.tsGrid1->setItem(int(r), int(k) + 1, item);
        }
        ui.tsGrid1->setItem(int(r), HiddenColumn, new QTableWidgetItem(QString::number(rows_[r].Item)));
    }
    filling_ = false;
    updateActions();
}

void TfrmKeyCare::fillLibraryList() {
    // The search text is trimmed, converted to the code page and upper-cased; an empty key matches
    // every non-blank library entry, since find of an empty string succeeds at position 0.
    const std::string key = ToUpperAscii(ToCp936(ui.Edit1->text().trimmed()));
    libraryRows_.clear();
    for (size_t i = 0; i < library_.size(); ++i)
        if (!TrimBlanks(library_[i]).empty() && library_[i].find(key) != std::string::npos) libraryRows_.push_back(i);
    ui.tsGrid2->setRowCount(int(libraryRows_.size()));
    for (size_t r = 0; r < libraryRows_.size(); ++r) {
        ui.tsGrid2->setItem(int(r), 0, new QTableWidgetItem(FromCp936(library_[libraryRows_[r]])));
        // The hidden second column holds the entry's index in library_.
        ui.tsGrid2->setItem(int(r), 1, new QTableWidgetItem(QString::number(libraryRows_[r])));
    }
    updateActions();
}

TAliasRows TfrmKeyCare::gridRows() const {
    // Starts from the rows as loaded and overlays the grid texts; a cell with no item keeps its
    // loaded value. Cell k comes from grid column k+1.
    TAliasRows rows = rows_;
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t k = 0; k < AliasGridCells; ++k)
            if (const QTableWidgetItem* item = ui.tsGrid1->item(int(r), int(k) + 1)) rows[r].Cells[k] = ToCp936(item->text());
    return rows;
}

void TfrmKeyCare::cellEdited(QTableWidgetItem* Item) {
    if (filling_ || !Item) return;
    modified_ = true;
    // The library shows the known names that match what is typed.
    ui.Edit1->setText(Item->text());
    updateActions();
}

void TfrmKeyCare::updateActions() {
    const int row = ui.tsGrid1->currentRow(), col = ui.tsGrid1->currentColumn();
    ui.actSave->setEnabled(modified_);
    // Moving and remote opening apply only to alias columns (2 and up), not to the number or
    // own-name column; Up needs a row above, Down a row below.
    ui.actUp->setEnabled(row > 0 && col > 1 && col < HiddenColumn);
    ui.actDown->setEnabled(row >= 0 && row + 1 < ui.tsGrid1->rowCount() && col > 1 && col < HiddenColumn);
    ui.actOpenRemote->setEnabled(bool(OpenRemoteNames) && col > 1 && col < HiddenColumn);
    ui.btnWrite->setEnabled(ui.tsGrid2->rowCount() > 0 && ui.tsGrid2->currentRow() >= 0);
}

void TfrmKeyCare::WriteCurrentCell() {
    const int lib = ui.tsGrid2->currentRow();
    int row = ui.tsGrid1->currentRow(), col = ui.tsGrid1->currentColumn();
    // Unlike moving, writing also accepts the own-name column 1.
    if (lib < 0 || row < 0 || col < 1 || col >= HiddenColumn) return;
    filling_ = true;
    ui.tsGrid1->item(row, col)->setText(ui.tsGrid2->item(lib, 0)->text());
    filling_ = false;
    modified_ = true;
    // The cursor advances one cell; past the last alias column it wraps to column 1 of the next
    // row, or stays on the last row. With 5 rows, row 2 column 33 goes to row 3 column 1, and row
    // 4 column 33 goes to row 4 column 1.
    if (++col >= HiddenColumn) {
        col = 1;
        row = std::min(row + 1, ui.tsGrid1->rowCount() - 1);
    }
    ui.tsGrid1->setCurrentCell(row, col);
    updateActions();
}

void TfrmKeyCare::MoveCell(int Delta) {
    const int row = ui.tsGrid1->currentRow(), col = ui.tsGrid1->currentColumn();
    const int to = row + Delta;
    // Swaps the current cell's text with the cell in the same column Delta rows away, and the
    // cursor follows the moved text.
    if (row < 0 || to < 0 || to >= ui.tsGrid1->rowCount() || col < 2 || col >= HiddenColumn) return;
    filling_ = true;
    const QString a = ui.tsGrid1->item(row, col)->text();
    ui.tsGrid1->item(row, col)->setText(ui.tsGrid1->item(to, col)->text());
    ui.tsGrid1->item(to, col)->setText(a);
    filling_ = false;
    ui.tsGrid1->setCurrentCell(to, col);
    modified_ = true;
    updateActions();
}

void TfrmKeyCare::DeleteCells() {
    filling_ = true;
    // Only alias cells in the selection are blanked; selected number or own-name cells keep their
    // text.
    for (QTableWidgetItem* item : ui.tsGrid1->selectedItems())
        if (item->column() >= 2 && item->column() < HiddenColumn) item->setText(QString());
    filling_ = false;
    modified_ = true;
    updateActions();
}

void TfrmKeyCare::OpenRemote() {
    const int col = ui.tsGrid1->currentColumn();
    if (!OpenRemoteNames || col < 2 || col >= HiddenColumn) return;
    // An empty result means no remote was chosen, and the grid stays as it is.
    std::optional<std::vector<std::string>> names = OpenRemoteNames(this);
    if (!names) return;
    TAliasRows rows = gridRows();
    // Grid column col holds cell col-1; NamesIntoColumn fills that cell across a snapshot of all
    // rows, and only that column is written back to the grid.
    NamesIntoColumn(rows, size_t(col - 1), *names);
    filling_ = true;
    for (size_t r = 0; r < rows.size(); ++r) ui.tsGrid1->item(int(r), col)->setText(FromCp936(rows[r].Cells[size_t(col - 1)]));
    filling_ = false;
    modified_ = true;
    updateActions();
}

bool TfrmKeyCare::Save() {
    // An editor still open in the grid is committed first so its text is part of what is saved.
    CommitOpenCellEditor(ui.tsGrid1);
    RowsToAliases(gridRows(), aliases_);
    // On a failed write the error is shown and modified_ stays set, so closing will ask again.
    if (!SaveKeyAliases(aliases_, modelId_)) {
        ShowMessageBox(GetLangText(TxtKeyNamesNotSaved), GetLangText(10), TMsgButtons::Ok);
        return false;
    }
    // After a successful save the model's aliases are reloaded, then every saved name is offered
    // to the library; libraryModified_ turns true once any call reports an addition.
    LoadKeyAliases(modelId_);
    for (const TKeyNameAliases& item : aliases_)
        for (const auto& name : item.Names) libraryModified_ |= AddToLibrary(library_, name.view());
    fillLibraryList();
    modified_ = false;
    updateActions();
    return true;
}

void TfrmKeyCare::closeEvent(QCloseEvent* Event) {
    // What is still being typed counts as a change.
    CommitOpenCellEditor(ui.tsGrid1);
    if (modified_) {
        // Yes closes only if the save succeeds; No closes without saving; any other answer, such
        // as Cancel, keeps the dialog open.
        switch (ShowMessageBox(GetLangText(TxtSaveNames), GetLangText(TxtQuestion), TMsgButtons::YesNoCancel)) {
        case TMsgAnswer::Yes:
            if (!Save()) {
                Event->ignore();
                return;
            }
            break;
        case TMsgAnswer::No: break;
        default: Event->ignore(); return;
        }
    }
    Event->accept();
}

void TfrmKeyCare::reject() {
    // Escape and other rejects go through close so closeEvent can ask about unsaved changes; the
    // dialog is rejected only when that close was accepted.
    if (close()) QDialog::reject();
}

} // namespace irt
