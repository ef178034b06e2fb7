/*
 * Runs a modal pick of one key from a table whose rows come either from a page of a code set,
 * chosen in a combo box, or from a key list the caller hands in. ShowPages and ShowList both fill
 * the table through fillRows, which keeps a copy of the rows so ChosenIndex can map the current
 * table row back to that row's Index. OK and a double click accept only while a row is selected,
 * and updateOk keeps OK's enabled state in step after each fill and selection change.
 */
#include "ui/editors/KeysSelector.h"

#include <QHeaderView>

#include "codedata/HiddenCodes.h"
#include "ui/FormTranslator.h"
#include "ui/QtText.h"

namespace irt {

TfrmKeysSelector::TfrmKeysSelector(QWidget* Parent) : QDialog(Parent) {
    ui.setupUi(this);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    ApplyLanguage(this);
    ui.labRemote->setWordWrap(true);
    ui.tsGrid2->verticalHeader()->hide();
    // Column 2 holds each row's Index as text; it stays hidden because ChosenIndex reads the index
    // from rows_ rather than from the table.
    ui.tsGrid2->setColumnHidden(2, true);
    ui.tsGrid2->setColumnWidth(0, 48);
    ui.tsGrid2->horizontalHeader()->setStretchLastSection(true);
    connect(ui.btnOk, &QPushButton::clicked, this, [this] {
        if (ChosenIndex() >= 0) accept();
    });
    connect(ui.btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui.tsGrid2, &QTableWidget::cellDoubleClicked, this, [this] {
        if (ChosenIndex() >= 0) accept();
    });
    connect(ui.tsGrid2, &QTableWidget::itemSelectionChanged, this, &TfrmKeysSelector::updateOk);
    connect(ui.ComboBox1, &QComboBox::currentIndexChanged, this, &TfrmKeysSelector::pageChanged);
    updateOk();
}

void TfrmKeysSelector::ShowPages(const TCurrCodeInfo& Info) {
    info_ = &Info;
    // The blocker keeps clear and addItem from firing pageChanged while the combo box is being
    // filled; the explicit call below fills the table once, for the final page.
    QSignalBlocker block(ui.ComboBox1);
    ui.ComboBox1->clear();
    for (int32_t p = 0; p < Info.PageCount && p < MaxCodePages; ++p)
        ui.ComboBox1->addItem(FromCp936(Info.PageNames[size_t(p)].view()));
    ui.ComboBox1->setCurrentIndex(Info.PageCount > 0 ? 0 : -1);
    pageChanged();
}

void TfrmKeysSelector::ShowList(const _TPX_Keys& Keys, const QString& Label) {
    // Clearing info_ turns pageChanged into a no-op, so the hidden combo box can no longer replace
    // the caller's list.
    info_ = nullptr;
    ui.Label2->hide();
    ui.ComboBox1->hide();
    ui.labRemote->setText(Label);
    fillRows(ListKeyRows(Keys));
}

void TfrmKeysSelector::pageChanged() {
    if (!info_) return;
    const int32_t page = ui.ComboBox1->currentIndex();
    if (page < 0) {
        fillRows({});
        return;
    }
    // In place of the remote's name, why a page of hidden codes lists no key.
    ui.labRemote->setText(PageCodesHidden(*info_, page)
                              ? LangText(TxtPageCodesHidden)
                              : FromCp936(RemoteLabel(info_->Brand[size_t(page)].view(), info_->Model[size_t(page)].view())));
    fillRows(PageKeyRows(*info_, page));
}

void TfrmKeysSelector::fillRows(const std::vector<TKeyChoiceRow>& Rows) {
    rows_ = Rows;
    ui.tsGrid2->clearContents();
    ui.tsGrid2->setRowCount(int(rows_.size()));
    for (size_t i = 0; i < rows_.size(); ++i) {
        ui.tsGrid2->setItem(int(i), 0, new QTableWidgetItem(QString::fromStdString(rows_[i].Number)));
        ui.tsGrid2->setItem(int(i), 1, new QTableWidgetItem(FromCp936(rows_[i].Name)));
        ui.tsGrid2->setItem(int(i), 2, new QTableWidgetItem(QString::number(rows_[i].Index)));
    }
    if (!rows_.empty()) ui.tsGrid2->selectRow(0);
    updateOk();
}

int32_t TfrmKeysSelector::ChosenIndex() const {
    const int row = ui.tsGrid2->currentRow();
    if (row < 0 || size_t(row) >= rows_.size() || ui.tsGrid2->selectedItems().isEmpty()) return -1;
    return rows_[size_t(row)].Index;
}

void TfrmKeysSelector::updateOk() { ui.btnOk->setEnabled(ChosenIndex() >= 0); }

} // namespace irt
