/*
 * Dialog that edits, for the page chosen in ComboBox2, each enabled key's entries in the key-id
 * maps and which map the page uses. All changes go to a TKeyIdMapEdit copy, and cells show ids as
 * id[name] using the name set chosen in ComboBox1. tsGrid1 holds the maps, tsGrid3 a one-row strip
 * of tick boxes kept aligned with tsGrid1's map columns, and tsGrid2 the source list of ids that
 * PutCurrentId copies into the current map cell. The filling_ flag keeps programmatic text and
 * check changes away from the edit handlers.
 */
#include "ui/editors/KeyIdMapEditor.h"

#include <QHeaderView>
#include <QStyle>
#include <algorithm>
#include <QScrollBar>
#include <QTimer>

#include "codedata/MessageBoxes.h"
#include "codedata/UiTexts.h"
#include "ui/FormTranslator.h"
#include "ui/QtText.h"

namespace irt {

namespace {
constexpr int FirstMapColumn = 3;
// Columns 0 to 2 are number, key name and default id, 3 to 10 the maps, and this hidden column
// keeps each row's definition index.
constexpr int HiddenColumn = 11;
constexpr int32_t TxtMapHeading = 124;
constexpr int32_t TxtUseMap = 125;
constexpr int32_t TxtCaption = 10;
constexpr int32_t TxtNumberHeading = 300, TxtKeyNameHeading = 301, TxtDefaultIdHeading = 302;

// A read-only cell with button-face background, used for labels and the fixed columns.
QTableWidgetItem* fixedItem(const QString& Text) {
    auto* item = new QTableWidgetItem(Text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setBackground(palette::BtnFace);
    return item;
}
} // namespace

TfrmModelEditor::TfrmModelEditor(const TCurrCodeInfo& Info, QWidget* Parent) : QDialog(Parent), edit_(Info) {
    ui.setupUi(this);
    ApplyLanguage(this);
    QStringList heads{LangText(TxtNumberHeading), LangText(TxtKeyNameHeading), LangText(TxtDefaultIdHeading)};
    for (int m = 1; m <= int(KeyIdMapCount); ++m) heads << LangText(TxtMapHeading) + QString::number(m);
    heads << "idx";
    ui.tsGrid1->setHorizontalHeaderLabels(heads);
    ui.tsGrid1->setColumnHidden(HiddenColumn, true);
    ui.tsGrid1->verticalHeader()->hide();
    ui.tsGrid1->setColumnWidth(0, 36);
    // The name and default columns are as wide as their headings at least.
    for (int c = 1; c < FirstMapColumn; ++c)
        ui.tsGrid1->setColumnWidth(c, std::max(ui.tsGrid1->columnWidth(c), ui.tsGrid1->horizontalHeader()->sectionSizeHint(c)));
    // The eight map columns all fit at the default size: each as wide as its
    // heading and a short id[name], the grid no narrower than its columns.
    int mapWidth = ui.tsGrid1->fontMetrics().horizontalAdvance("00[MUTE]") + 8;
    for (int m = 0; m < int(KeyIdMapCount); ++m)
        mapWidth = std::max(mapWidth, ui.tsGrid1->horizontalHeader()->sectionSizeHint(FirstMapColumn + m));
    // The minimum width adds the frames and a vertical scroll bar's width to all visible columns,
    // so the maps show without horizontal scrolling.
    int gridWidth = 2 * ui.tsGrid1->frameWidth() + ui.tsGrid1->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    for (int c = 0; c < HiddenColumn; ++c) {
        if (c >= FirstMapColumn) ui.tsGrid1->setColumnWidth(c, mapWidth);
        gridWidth += ui.tsGrid1->columnWidth(c);
    }
    ui.tsGrid1->setMinimumWidth(gridWidth);
    ui.tsGrid3->horizontalHeader()->hide();
    for (QTableWidget* g : {ui.tsGrid1, ui.tsGrid3}) g->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    ui.tsGrid3->verticalHeader()->hide();
    ui.tsGrid2->setColumnHidden(1, true);
    ui.tsGrid2->verticalHeader()->hide();
    ui.tsGrid2->horizontalHeader()->setStretchLastSection(true);
    // tsGrid3's first column spans tsGrid1's three leading columns and each further column copies
    // one map column's width, so each tick box lines up with its map; it reruns on every resize,
    // and the horizontal scroll bars are linked.
    auto followWidths = [this] {
        int first = 0;
        for (int c = 0; c < FirstMapColumn; ++c) first += ui.tsGrid1->columnWidth(c);
        ui.tsGrid3->setColumnWidth(0, first);
        for (int m = 0; m < int(KeyIdMapCount); ++m) ui.tsGrid3->setColumnWidth(m + 1, ui.tsGrid1->columnWidth(FirstMapColumn + m));
    };
    connect(ui.tsGrid1->horizontalHeader(), &QHeaderView::sectionResized, this, followWidths);
    connect(ui.tsGrid1->horizontalScrollBar(), &QScrollBar::valueChanged, ui.tsGrid3->horizontalScrollBar(),
            &QScrollBar::setValue);
    followWidths();
    ui.tsGrid3->setItem(0, 0, fixedItem(LangText(TxtUseMap)));
    for (int m = 0; m < int(KeyIdMapCount); ++m) {
        auto* box = new QTableWidgetItem;
        box->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        ui.tsGrid3->setItem(0, m + 1, box);
    }
    {
        // Signals are blocked while the combos are filled, so no refill runs before the grids are
        // ready; the explicit calls at the end of the constructor do the first fill.
        QSignalBlocker a(ui.ComboBox1), b(ui.ComboBox2);
        for (const TKN_KeyName& set : KeyNameSets) ui.ComboBox1->addItem(FromCp936(set.SetName));
        // Page entries follow page indices, so the combo's index is the page number that Page
        // returns.
        for (int32_t p = 0; p < Info.PageCount && p < MaxCodePages; ++p)
            ui.ComboBox2->addItem(FromCp936(Info.PageNames[size_t(p)].view()));
    }
    connect(ui.ComboBox1, &QComboBox::currentIndexChanged, this, [this] {
        fillSourceList();
        fillMapGrid();
    });
    connect(ui.ComboBox2, &QComboBox::currentIndexChanged, this, &TfrmModelEditor::fillMapGrid);
    connect(ui.CheckBox2, &QCheckBox::toggled, this, &TfrmModelEditor::fillSourceList);
    connect(ui.tsGrid1, &QTableWidget::currentCellChanged, this, [this](int, int Col, int, int OldCol) {
        // The source list depends on the column only when it hides used ids, so only then is it
        // refilled on a column change.
        if (Col != OldCol && ui.CheckBox2->isChecked()) fillSourceList();
        updateButton();
    });
    connect(ui.tsGrid2, &QTableWidget::itemSelectionChanged, this, &TfrmModelEditor::updateButton);
    connect(ui.tsGrid1, &QTableWidget::itemChanged, this, &TfrmModelEditor::mapCellEdited);
    connect(ui.tsGrid3, &QTableWidget::itemChanged, this, &TfrmModelEditor::mapTicked);
    connect(ui.Button1, &QPushButton::clicked, this, &TfrmModelEditor::PutCurrentId);
    connect(ui.btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui.btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    fillMapGrid();
    fillSourceList();
}

std::string TfrmModelEditor::idText(int32_t Id) const { return KeyIdText(Id, KeyNameSets, ui.ComboBox1->currentIndex()); }

void TfrmModelEditor::fillMapGrid() {
    filling_ = true;
    const int32_t page = Page();
    for (int m = 0; m < int(KeyIdMapCount); ++m)
        ui.tsGrid3->item(0, m + 1)->setCheckState(page >= 0 && edit_.PageMap(page) == m ? Qt::Checked : Qt::Unchecked);
    rows_ = edit_.Rows();
    ui.tsGrid1->setRowCount(int(rows_.size()));
    for (size_t r = 0; r < rows_.size(); ++r) {
        const int32_t def = rows_[r];
        const TNetKeyInfo* key = edit_.Key(def);
        // Row numbers count from 1; the hidden column keeps the definition index that rows_ also
        // holds.
        ui.tsGrid1->setItem(int(r), 0, fixedItem(QString::number(r + 1)));
        ui.tsGrid1->setItem(int(r), 1, fixedItem(key ? FromCp936(key->KeyName.view()) : QString()));
        ui.tsGrid1->setItem(int(r), 2, fixedItem(key ? FromCp936(idText(key->DefaultKeyId)) : QString()));
        for (int m = 0; m < int(KeyIdMapCount); ++m)
            ui.tsGrid1->setItem(int(r), FirstMapColumn + m,
                                new QTableWidgetItem(FromCp936(idText(edit_.Entry(def, page, size_t(m))))));
        ui.tsGrid1->setItem(int(r), HiddenColumn, fixedItem(QString::number(def)));
    }
    filling_ = false;
    updateButton();
}

void TfrmModelEditor::fillSourceList() {
    ui.tsGrid2->setRowCount(0);
    const int32_t set = ui.ComboBox1->currentIndex();
    // Without a selected name set the list stays empty.
    if (set < 0) return updateButton();
    const int col = ui.tsGrid1->currentColumn();
    // With CheckBox2 ticked and a map cell current, ids already used in that map on this page are
    // left out.
    const bool onlyLeft = ui.CheckBox2->isChecked() && col >= FirstMapColumn && col < HiddenColumn;
    for (int32_t id = 0; id < KeyNameSetSize; ++id) {
        if (onlyLeft && edit_.IdUsed(Page(), size_t(col - FirstMapColumn), id)) continue;
        const int r = ui.tsGrid2->rowCount();
        ui.tsGrid2->insertRow(r);
        ui.tsGrid2->setItem(r, 0, new QTableWidgetItem(FromCp936(idText(id))));
        // The hidden column keeps the plain id that PutCurrentId reads.
        ui.tsGrid2->setItem(r, 1, new QTableWidgetItem(QString::number(id)));
    }
    updateButton();
}

void TfrmModelEditor::mapCellEdited(QTableWidgetItem* Item) {
    if (filling_ || !Item || Item->column() < FirstMapColumn || Item->column() >= HiddenColumn) return;
    const size_t row = size_t(Item->row());
    if (row >= rows_.size()) return;
    const size_t map = size_t(Item->column() - FirstMapColumn);
    // Rejected text clears the entry; the message is queued until after this handler, so no dialog
    // opens inside the itemChanged signal.
    if (edit_.SetCell(rows_[row], Page(), map, ToCp936(Item->text())) == TKeyIdCell::Bad)
        QTimer::singleShot(0, this, [] { ShowMessageBox(GetLangText(TxtKeyIdNotNumber), GetLangText(TxtCaption), TMsgButtons::Ok); });
    filling_ = true;
    // The cell is rewritten from the stored entry in id[name] form, as in 12[MUTE] for a typed 12;
    // rejected text leaves the cell empty.
    Item->setText(FromCp936(idText(edit_.Entry(rows_[row], Page(), map))));
    filling_ = false;
    // A new or cleared id changes which ids are free, so the filtered list is rebuilt.
    if (ui.CheckBox2->isChecked()) fillSourceList();
}

void TfrmModelEditor::mapTicked(QTableWidgetItem* Item) {
    // Column 0 is the label cell and has no map.
    if (filling_ || !Item || Item->column() < 1) return;
    edit_.TickMap(Page(), size_t(Item->column() - 1), Item->checkState() == Qt::Checked);
    filling_ = true;
    // All boxes are reset from the stored choice, so ticking one unticks the others and unticking
    // leaves none.
    for (int m = 0; m < int(KeyIdMapCount); ++m)
        ui.tsGrid3->item(0, m + 1)->setCheckState(edit_.PageMap(Page()) == m ? Qt::Checked : Qt::Unchecked);
    filling_ = false;
}

void TfrmModelEditor::updateButton() {
    const int col = ui.tsGrid1->currentColumn();
    // The button needs a current map cell and a selected source row.
    ui.Button1->setEnabled(ui.tsGrid1->currentRow() >= 0 && col >= FirstMapColumn && col < HiddenColumn &&
                           ui.tsGrid2->currentRow() >= 0);
}

void TfrmModelEditor::PutCurrentId() {
    const int row = ui.tsGrid1->currentRow(), col = ui.tsGrid1->currentColumn(), src = ui.tsGrid2->currentRow();
    if (row < 0 || size_t(row) >= rows_.size() || col < FirstMapColumn || col >= HiddenColumn || src < 0) return;
    // The id comes from the hidden column, not from the shown id[name] text, and is stored
    // directly without parsing.
    const int16_t id = int16_t(ui.tsGrid2->item(src, 1)->text().toInt());
    edit_.SetEntry(rows_[size_t(row)], Page(), size_t(col - FirstMapColumn), id);
    filling_ = true;
    ui.tsGrid1->item(row, col)->setText(FromCp936(idText(id)));
    filling_ = false;
    if (ui.CheckBox2->isChecked()) fillSourceList();
}

} // namespace irt
