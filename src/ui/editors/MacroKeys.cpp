/*
 * Drives the macro-key dialog over a TMacroEdit working copy: a tab per code page lists the keys
 * that page offers, and a grid shows one row per step with its name and delay. Adding, moving,
 * clearing and delay edits each change edit_ and then rebuild the whole grid through showSteps;
 * nothing reaches the code set until OK calls Apply. The enable check box gates every editing
 * control, and updateButtons re-evaluates the add and move buttons whenever the list row, the grid
 * cell or the check box changes.
 */
#include "ui/editors/MacroKeys.h"

#include <QHeaderView>
#include <QTimer>

#include "codedata/HiddenCodes.h"
#include "codedata/MessageBoxes.h"
#include "codedata/UiTexts.h"
#include "ui/FormTranslator.h"
#include "ui/QtText.h"

namespace irt {

namespace {
constexpr int32_t TxtMessageCaption = 10;
constexpr int DelayColumn = 2;
// The move buttons' own tips, which a blocked move replaces with its reason.
constexpr const char* MoveTipProperty = "moveTip";
} // namespace

TfrmReKeySet::TfrmReKeySet(TCurrCodeInfo& Info, int32_t MacroSlot, QWidget* Parent)
    : QDialog(Parent), info_(Info), edit_(Info, MacroSlot) {
    ui.setupUi(this);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    ApplyLanguage(this);
    // Each move button's own tip is stored in a property before anything changes it, so
    // updateButtons can restore it after a blocked move has replaced it with the hidden-code text.
    for (QToolButton* b : {ui.SpeedButton3, ui.SpeedButton4}) b->setProperty(MoveTipProperty, b->toolTip());
    ui.tsGrid1->verticalHeader()->hide();
    ui.tsGrid1->setColumnWidth(0, 36);
    ui.tsGrid1->setColumnWidth(1, 130); // with the delay column, fits the grid without scrolling
    ui.tsGrid1->horizontalHeader()->setStretchLastSection(true);
    // Edit triggers are on for the whole grid, but showSteps makes only the delay cells editable,
    // and only when delays are kept.
    ui.tsGrid1->setEditTriggers(QAbstractItemView::AllEditTriggers);
    ui.CheckBox1->setChecked(edit_.Enabled);
    {
        // The blocker keeps addTab from calling fillKeyList while tabs are still being added;
        // fillKeyList runs once explicitly further down.
        QSignalBlocker block(ui.TabControl1);
        for (int32_t p = 0; p < Info.PageCount && p < MaxCodePages; ++p)
            ui.TabControl1->addTab(FromCp936(Info.PageNames[size_t(p)].view()));
        ui.TabControl1->setCurrentIndex(0);
    }
    connect(ui.CheckBox1, &QCheckBox::toggled, this, [this](bool On) {
        edit_.Enabled = On;
        enableControls();
    });
    connect(ui.TabControl1, &QTabBar::currentChanged, this, &TfrmReKeySet::fillKeyList);
    connect(ui.ListBox2, &QListWidget::itemDoubleClicked, this, &TfrmReKeySet::AddSelected);
    connect(ui.ListBox2, &QListWidget::currentRowChanged, this, &TfrmReKeySet::updateButtons);
    connect(ui.tsGrid1, &QTableWidget::currentCellChanged, this, &TfrmReKeySet::updateButtons);
    connect(ui.tsGrid1, &QTableWidget::itemChanged, this, &TfrmReKeySet::delayEdited);
    connect(ui.SpeedButton1, &QToolButton::clicked, this, &TfrmReKeySet::AddSelected);
    connect(ui.SpeedButton3, &QToolButton::clicked, this, [this] { move(-1); });
    connect(ui.SpeedButton4, &QToolButton::clicked, this, [this] { move(1); });
    connect(ui.SpeedButton5, &QToolButton::clicked, this, [this] {
        edit_.ClearSteps();
        showSteps();
    });
    connect(ui.Button3, &QPushButton::clicked, this, &TfrmReKeySet::Button3Click);
    connect(ui.Button4, &QPushButton::clicked, this, &QDialog::reject);
    // Where the remote keeps no delays the column cannot be changed: the line under it says why.
    const QString delayNote = LangText(edit_.DelaysKept ? TxtMacroDelayRange : TxtMacroDelaysFixed);
    ui.DelayNote->setText(delayNote);
    if (QTableWidgetItem* head = ui.tsGrid1->horizontalHeaderItem(DelayColumn)) head->setToolTip(delayNote);
    fillKeyList();
    showSteps();
    // Starts on the first step's name cell, so adding a key right away has a target row.
    ui.tsGrid1->setCurrentCell(0, 1);
    enableControls();
}

void TfrmReKeySet::enableControls() {
    const bool on = ui.CheckBox1->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{ui.TabControl1, ui.ListBox2, ui.tsGrid1, ui.SpeedButton1,
                                                      ui.SpeedButton3, ui.SpeedButton4, ui.SpeedButton5})
        w->setEnabled(on);
    updateButtons();
}

void TfrmReKeySet::fillKeyList() {
    sources_ = edit_.Sources(ui.TabControl1->currentIndex());
    ui.ListBox2->clear();
    for (const TMacroSource& s : sources_) ui.ListBox2->addItem(FromCp936(s.Name));
    // A page of hidden codes lists why it offers no key, as a line that cannot be chosen.
    if (PageCodesHidden(info_, ui.TabControl1->currentIndex())) {
        auto* why = new QListWidgetItem(LangText(TxtPageCodesHidden), ui.ListBox2);
        why->setFlags(Qt::ItemIsEnabled);
        ui.ListBox2->setWordWrap(true);
    }
    updateButtons();
}

void TfrmReKeySet::showSteps() {
    // showing_ marks the rebuild so that itemChanged, which each setItem fires, is ignored by
    // delayEdited instead of recursing into showSteps.
    showing_ = true;
    // One row per step the model has room for.
    ui.tsGrid1->setRowCount(int(edit_.StepCount()));
    for (int r = 0; r < int(edit_.StepCount()); ++r) {
        const QString cells[] = {QString::number(r + 1), FromCp936(edit_.StepName(size_t(r))),
                                 QString::number(edit_.StepDelay(size_t(r)))};
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            if (c == DelayColumn) {
                if (edit_.DelaysKept) flags |= Qt::ItemIsEditable;
                item->setToolTip(ui.DelayNote->text());
            }
            item->setFlags(flags);
            ui.tsGrid1->setItem(r, c, item);
        }
    }
    showing_ = false;
}

void TfrmReKeySet::delayEdited(QTableWidgetItem* Item) {
    if (showing_ || !Item || Item->column() != DelayColumn) return;
    const size_t step = size_t(Item->row());
    // A text SetDelay rejects (blank, not all digits, or a delay the image cannot keep) leaves the
    // step untouched, and showSteps below redraws the cell with the kept value.
    if (!edit_.SetDelay(step, ToCp936(Item->text())) && edit_.DelaysKept) {
        // Shown after the cell editor has closed; the cell shows the kept delay.
        QTimer::singleShot(0, this, [] {
            ShowMessageBox(GetLangText(TxtMacroBadDelay), GetLangText(TxtMessageCaption), TMsgButtons::Ok);
        });
    }
    showSteps();
}

void TfrmReKeySet::AddSelected() {
    const int key = ui.ListBox2->currentRow();
    const int step = ui.tsGrid1->currentRow();
    // Nothing happens while the macro is off, or without both a key row inside sources_ and a
    // current step; SetStep may still refuse, for a step beyond StepCount or a key without a code.
    if (!ui.CheckBox1->isChecked() || key < 0 || size_t(key) >= sources_.size() || step < 0) return;
    if (!edit_.SetStep(size_t(step), ui.TabControl1->currentIndex(), sources_[size_t(key)].Slot)) return;
    showSteps();
    // Advances to the next step, so repeated adds fill the steps in order; on the last of 6 steps,
    // min keeps the cursor on row 5.
    ui.tsGrid1->setCurrentCell(std::min(step + 1, int(edit_.StepCount()) - 1), 1);
}

void TfrmReKeySet::move(int32_t Delta) {
    const int step = ui.tsGrid1->currentRow();
    if (step < 0 || !edit_.CanMoveStep(size_t(step), Delta)) return;
    edit_.MoveStep(size_t(step), Delta);
    showSteps();
    ui.tsGrid1->setCurrentCell(step + Delta, 1);
}

void TfrmReKeySet::updateButtons() {
    const bool on = ui.CheckBox1->isChecked();
    const int step = ui.tsGrid1->currentRow();
    ui.SpeedButton1->setEnabled(on && ui.ListBox2->currentRow() >= 0 && step >= 0);
    const std::pair<QToolButton*, int32_t> moves[] = {{ui.SpeedButton3, -1}, {ui.SpeedButton4, 1}};
    for (const auto& [button, delta] : moves) {
        const int to = step + delta;
        // inRange limits the hidden-code tip to moves blocked by an owner step: at the grid's ends
        // the button is disabled but keeps its own tip.
        const bool inRange = step >= 0 && to >= 0 && to < int(edit_.StepCount());
        button->setEnabled(on && inRange && edit_.CanMoveStep(size_t(step), delta));
        // An owner step stays on its page: the button says so where it blocks the move.
        const bool blocked = inRange && (edit_.OwnerStep(size_t(step)) || edit_.OwnerStep(size_t(to)));
        button->setToolTip(blocked ? LangText(TxtPageCodesHidden) : button->property(MoveTipProperty).toString());
    }
}

void TfrmReKeySet::Button3Click() {
    // Without a filled step (after Clear) the macro is emptied and switched off;
    // with owner steps alone it stays off too, and the user is told why.
    edit_.Apply(info_);
    // The check reads edit_ after Apply, which has already left the macro off in this case; the
    // box only explains that, and the dialog closes either way.
    if (edit_.Enabled && edit_.HasFilledStep() && !edit_.HasOwnStep())
        ShowMessageBox(GetLangText(TxtMacroOnlyOwnerSteps), GetLangText(TxtMessageCaption), TMsgButtons::Ok);
    accept();
}

} // namespace irt
