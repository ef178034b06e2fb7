/*
 * Dialog for choosing a model. Prepare, or the first show without it, loads the model records
 * once, lists the rows of the current family in tsGrid1 and preselects one. Each change of
 * selection calls rowChanged, which enables OK and shows the chosen record's keys in tsGrid2, its
 * pages in tsGrid3 and its JPEG picture. ChosenIndex turns the selected row into the record index
 * through rows_.
 */
#include "ui/dialogs/ModelSelector.h"

#include <algorithm>

#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>

#include "ui/FormTranslator.h"
#include "ui/QtText.h"

namespace irt {

namespace {

QTableWidgetItem* TextItem(const QString& Text) {
    auto* item = new QTableWidgetItem(Text);
    // Items can be selected but not edited.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

TfrmModelEdit::TfrmModelEdit(QWidget* Parent) : QDialog(Parent) {
    ui.setupUi(this);
    ApplyLanguage(this);
    ui.tsGrid1->setColumnWidth(0, 138);
    // The hidden columns hold the model id and the record index.
    ui.tsGrid1->setColumnHidden(1, true);
    ui.tsGrid1->setColumnHidden(2, true);
    ui.tsGrid2->setColumnWidth(0, 36);
    ui.tsGrid2->setColumnWidth(1, 106);
    ui.tsGrid3->setColumnWidth(0, 136);
    for (QTableWidget* g : {ui.tsGrid1, ui.tsGrid2, ui.tsGrid3}) {
        g->verticalHeader()->hide();
        g->horizontalHeader()->setStretchLastSection(true);
    }
    resize(std::max(width(), sizeHint().width()), height());
    connect(ui.btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui.btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui.tsGrid1, &QTableWidget::itemSelectionChanged, this, &TfrmModelEdit::rowChanged);
    connect(ui.tsGrid1, &QTableWidget::cellDoubleClicked, this, [this] {
        if (ChosenIndex() >= 0) accept();
    });
    // Stays disabled until rowChanged finds a chosen row.
    ui.btnOk->setEnabled(false);
}

void TfrmModelEdit::Prepare(int32_t ModelId) {
    // Records are loaded only on the first Prepare; later calls reuse them and only refill the
    // list.
    if (records_.empty()) LoadModelRecords(records_, true);
    fillModelList();
    int32_t row = RowOfModelId(rows_, ModelId);
    if (row < 0 && !rows_.empty()) row = 0;
    if (row >= 0) ui.tsGrid1->selectRow(row);
    // Called directly so that an empty list, or a selection that did not change, still updates OK
    // and the details.
    rowChanged();
    prepared_ = true;
}

void TfrmModelEdit::showEvent(QShowEvent* Event) {
    // A dialog shown without Prepare preselects the family's first row.
    if (!prepared_) Prepare();
    QDialog::showEvent(Event);
}

void TfrmModelEdit::fillModelList() {
    rows_ = ModelListRows(records_, UsbMode, ModelFilter);
    ui.tsGrid1->clearContents();
    ui.tsGrid1->setRowCount(int(rows_.size()));
    for (size_t i = 0; i < rows_.size(); ++i) {
        ui.tsGrid1->setItem(int(i), 0, TextItem(FromCp936(rows_[i].Name)));
        ui.tsGrid1->setItem(int(i), 1, TextItem(QString::number(rows_[i].ModelId)));
        ui.tsGrid1->setItem(int(i), 2, TextItem(QString::number(rows_[i].Index)));
    }
}

int32_t TfrmModelEdit::ChosenIndex() const {
    const QList<QTableWidgetItem*> selected = ui.tsGrid1->selectedItems();
    if (selected.isEmpty()) return -1;
    const int row = selected.front()->row();
    // Gives the record index, not the row. With rows A (0) and C (2), row 1 gives 2.
    return row >= 0 && size_t(row) < rows_.size() ? rows_[size_t(row)].Index : -1;
}

void TfrmModelEdit::rowChanged() {
    const int32_t index = ChosenIndex();
    ui.btnOk->setEnabled(index >= 0);
    showDetails(index);
}

void TfrmModelEdit::showDetails(int32_t Index) {
    ui.tsGrid2->clearContents();
    ui.tsGrid3->clearContents();
    ui.tsGrid2->setRowCount(0);
    ui.tsGrid3->setRowCount(0);
    ui.Image1->clear();
    picture_ = QImage();
    ui.labPageCounts->setText("0");
    // Everything is cleared first, so an index of -1 or out of range leaves empty grids, no
    // picture and a page count of "0".
    if (Index < 0 || size_t(Index) >= records_.size()) return;
    const TMyModelRecord& rec = records_[size_t(Index)];
    ui.tsGrid2->setRowCount(rec.KeyCount);
    for (int k = 0; k < rec.KeyCount; ++k) {
        ui.tsGrid2->setItem(k, 0, TextItem(QString::number(k + 1)));
        ui.tsGrid2->setItem(k, 1, TextItem(FromCp936(rec.Keys[size_t(k)].Name.view())));
    }
    ui.tsGrid2->resizeColumnToContents(0);
    ui.labPageCounts->setText(QString::number(rec.PageCount));
    ui.tsGrid3->setRowCount(rec.PageCount);
    for (int p = 0; p < rec.PageCount; ++p) ui.tsGrid3->setItem(p, 0, TextItem(FromCp936(rec.PageNames[size_t(p)].view())));
    if (rec.PictureSize > 0 && !rec.Data.empty()) {
        // If the JPEG cannot be read, picture_ stays null and no picture is shown.
        if (picture_.loadFromData(rec.Data.data(), int(rec.Data.size()), "JPEG")) showPicture();
    }
}

void TfrmModelEdit::showPicture() {
    // The picture keeps its proportions and grows with the dialog, never beyond its own size.
    if (picture_.isNull()) return;
    // A 640x480 picture in a 300x200 label is scaled to about 267x200. A 200x150 picture in the
    // same label stays 200x150.
    const QSize room = ui.Image1->size().boundedTo(picture_.size());
    ui.Image1->setPixmap(QPixmap::fromImage(picture_.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TfrmModelEdit::resizeEvent(QResizeEvent* Event) {
    QDialog::resizeEvent(Event);
    showPicture();
}

} // namespace irt
