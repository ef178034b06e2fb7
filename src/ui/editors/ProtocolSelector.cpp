/*
 * Dialog for picking a protocol from the library. FillGrid rebuilds the rows from ProtocolRows
 * whenever the search text changes and when the dialog shows. rowChanged previews the highlighted
 * protocol's waveform from a private copy of its tree. choose stores the row's library index in
 * SelectedIndex and accepts; Cancel leaves it at -1.
 */
#include "ui/editors/ProtocolSelector.h"

#include <QHeaderView>
#include <QKeyEvent>

#include "ui/FormTranslator.h"
#include "ui/QtText.h"

namespace irt {

namespace {
constexpr int32_t TxtProtocolView = 303;
} // namespace

TfrmGeShiSelect::TfrmGeShiSelect(QWidget* Parent) : QDialog(Parent) {
    ui.setupUi(this);
    ApplyLanguage(this);
    QTableWidget* g = ui.tsGrid1;
    g->verticalHeader()->hide();
    // Column 0 holds the library index, kept in the grid but never shown.
    g->setColumnHidden(0, true);
    g->setColumnWidth(1, 70);
    g->setColumnWidth(2, 171);
    g->horizontalHeader()->setStretchLastSection(true);
    ui.WaveShow1->Title = LangText(TxtProtocolView);
    ui.WaveShow1->IsFromTreeView = true;
    ui.WaveShow1->ShowMoveOnStatus = false;
    ui.WaveShow1->SetScrollBarCtl(ui.ScrollBar1);
    ui.ScrollBar1->SetFielsID(29);
    connect(ui.LabeledEdit1, &QLineEdit::textChanged, this, &TfrmGeShiSelect::FillGrid);
    connect(g, &QTableWidget::itemSelectionChanged, this, &TfrmGeShiSelect::rowChanged);
    connect(g, &QTableWidget::cellDoubleClicked, this, &TfrmGeShiSelect::choose);
    connect(ui.btnOk, &QPushButton::clicked, this, &TfrmGeShiSelect::choose);
    connect(ui.btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmGeShiSelect::showEvent(QShowEvent* Event) {
    FillGrid();
    QDialog::showEvent(Event);
}

void TfrmGeShiSelect::keyPressEvent(QKeyEvent* Event) {
    // Enter in the grid picks the highlighted row rather than pressing the dialog's default
    // button.
    if ((Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) && ui.tsGrid1->hasFocus()) {
        choose();
        return;
    }
    QDialog::keyPressEvent(Event);
}

void TfrmGeShiSelect::FillGrid() {
    rows_ = ProtocolRows(ProtocolLibrary, ToCp936(ui.LabeledEdit1->text()));
    QTableWidget* g = ui.tsGrid1;
    // The blocker keeps the selection changes made while rebuilding from reaching rowChanged with
    // half-filled rows. rowChanged runs once after the unblock.
    QSignalBlocker block(g);
    g->clearContents();
    g->setRowCount(int(rows_.size()));
    for (size_t i = 0; i < rows_.size(); ++i) {
        const TProtocolRow& r = rows_[i];
        const QString cells[] = {QString::number(r.Index), FromCp936(r.Pid), FromCp936(r.Name), FromCp936(r.ChipName)};
        for (int c = 0; c < 4; ++c) g->setItem(int(i), c, new QTableWidgetItem(cells[c]));
    }
    if (!rows_.empty()) g->selectRow(0);
    block.unblock();
    rowChanged();
}

void TfrmGeShiSelect::rowChanged() {
    const int row = ui.tsGrid1->currentRow();
    TWaveShow* view = ui.WaveShow1;
    // With no valid row the view is detached before the copy is freed, so it never points to a
    // deleted tree.
    if (rows_.empty() || row < 0 || size_t(row) >= rows_.size()) {
        previewIndex_ = -1;
        view->TreeViewData = nullptr;
        preview_.reset();
        view->ClearWave();
        view->Redraw();
        return;
    }
    const int32_t index = rows_[size_t(row)].Index;
    // The view draws this copy and not the library's tree, so the library is left unchanged.
    preview_ = std::make_unique<TMyTeeView>(*ProtocolLibrary[size_t(index)].View);
    previewIndex_ = index;
    view->TreeViewData = preview_.get();
    view->RefreshWave();
}

void TfrmGeShiSelect::choose() {
    const int row = ui.tsGrid1->currentRow();
    // A click on OK with no row selected does nothing, and the dialog stays open.
    if (rows_.empty() || row < 0 || size_t(row) >= rows_.size()) return;
    SelectedIndex = rows_[size_t(row)].Index;
    accept();
}

} // namespace irt
