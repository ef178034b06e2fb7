/*
 * Sends the selected key of each candidate code set through the device, so the user can find the
 * set their appliance answers to. The current line of the list decides which candidate's codes are
 * on the picture, and moving to another line keeps the same key name selected. Stepping by hand or
 * by the timer loads the next or previous line, selects the key with the remembered name and sends
 * it, flashing the key when the send succeeds. Checking a key rebuilds the list by the checked
 * keys, while Refilter first clears every checked key. RushStepDecision judges each timer step,
 * and RushActionStates decides which controls are enabled.
 */
#include "ui/search/RushSearch.h"

#include <QSignalBlocker>

#include "codedata/MessageBoxes.h"
#include "codedata/WaitWindow.h"
#include "controls/FlashPicture.h"
#include "device/HidUsbManager.h"
#include "device/SingleKeyPacket.h"
#include "ui/FormTranslator.h"
#include "ui/QtText.h"

namespace irt {

namespace {
enum : int32_t { TxtNoDevice = 6, TxtSendCaption = 9, TxtInfoCaption = 10, TxtWait = 15, TxtSending = 78, TxtTooLarge = 61, TxtNoKey = 65 };
}

TfrmRushSearch::TfrmRushSearch(QWidget* Parent) : TIRSearchForm(Parent) {
    ui.setupUi(this);
    ApplyLanguage(this);
    attach(ui.IrFlashPicture1, ui.ListBox1, ui.labCurrCounts);
    setUpPicture(false);
    connect(ui.IrFlashPicture1, &TLIrFlashPicture::KeyMouseEvt, this, [this](int, int) {
        // Choosing a key syncs the box with the key's checked state, then sends the key at once.
        guard_ = false;
        ui.CheckBox1->setChecked(Picture()->Keys.GetKeyChecked(Picture()->SelectedIndex()));
        guard_ = true;
        SendSelectedKey();
        UpdateActions();
    });
    connect(ui.CheckBox1, &QCheckBox::clicked, this, &TfrmRushSearch::CheckBox1Click);
    connect(ui.Button1, &QPushButton::clicked, this, &TfrmRushSearch::actChkNextExecute);
    connect(ui.Button2, &QPushButton::clicked, this, &TfrmRushSearch::actChkPriorExecute);
    connect(ui.Button4, &QPushButton::clicked, this, &TfrmRushSearch::actAuroRushExecute);
    connect(ui.Button3, &QPushButton::clicked, this, &TfrmRushSearch::actAuroRushStopExecute);
    connect(ui.BitBtn15, &QPushButton::clicked, this, &TIRSearchForm::ApplyScope);
    // The loaded candidate follows the current line, by mouse or by keyboard.
    connect(ui.ListBox1, &QListWidget::currentRowChanged, this, [this](int Row) {
        // Row -1 comes when the list has no current line, and nothing is loaded then.
        if (Row < 0) return;
        const std::string name = selectedKeyName();
        LoadCandidate();
        // The key named before the change is selected again without sending; if the new set lacks
        // it, key 0 is selected.
        selectKeyNamed(name, false);
        UpdateActions();
    });
    connect(&stepper_, &QTimer::timeout, this, &TfrmRushSearch::stepTick);
    guard_ = true;
    UpdateActions();
}

TfrmRushSearch::~TfrmRushSearch() { stepper_.stop(); }

void TfrmRushSearch::Refilter() {
    Picture()->Keys.ClearCheckedKeys();
    RefilterAndList();
}

void TfrmRushSearch::RefilterAndList() {
    // The wait message stays up through both filtering and listing.
    WaitMessageScope wait(GetLangText(TxtWait));
    filterCandidates(true);
    {
        // The list is rebuilt with its signals blocked, so the row handler does not load
        // candidates partway through; LoadCandidate runs once afterwards.
        const QSignalBlocker quiet(ui.ListBox1);
        showResultList();
    }
    LoadCandidate();
    UpdateActions();
}

void TfrmRushSearch::LoadCandidate() {
    QListWidgetItem* line = ui.ListBox1->currentItem();
    if (!line) return;
    // Each line carries its index into Candidates under Qt::UserRole; an index out of range clears
    // the code label and loads nothing.
    const int32_t c = line->data(Qt::UserRole).toInt();
    if (c < 0 || size_t(c) >= Candidates.size()) {
        ui.labCurrCodeNo->clear();
        return;
    }
    ui.labCurrCodeNo->setText(line->text());
    loadCandidateCodes(Candidates[size_t(c)]);
    // The checked flags are recomputed for the newly loaded codes before the box reads them.
    Picture()->Keys.UpdateCheckedFlags();
    guard_ = false;
    ui.CheckBox1->setChecked(Picture()->Keys.GetKeyChecked(Picture()->SelectedIndex()));
    guard_ = true;
    Picture()->Redraw();
}

std::string TfrmRushSearch::selectedKeyName() const {
    const int32_t k = Picture()->SelectedIndex();
    return Picture()->Keys.ValidKey(k) ? Picture()->Keys.Keys[size_t(k)].Name : std::string();
}

bool TfrmRushSearch::SendSelectedKey() {
    const int32_t k = Picture()->SelectedIndex();
    if (!Picture()->Keys.ValidKey(k)) return false;
    if (!deviceOpen()) {
        ShowMessageBox(GetLangText(TxtNoDevice), GetLangText(TxtInfoCaption), TMsgButtons::Ok);
        return false;
    }
    TBtnCodeRec code;
    Picture()->Keys.GetKeyCode(k, code);
    // Nothing is sent without a current line, or when the key's code has a negative GroupIndex.
    if (!ui.ListBox1->currentItem() || code.GroupIndex < 0) return false;
    TUsbAKeyEx key;
    key.LibIndex = code.GroupIndex;
    // Each value is widened through uint32_t, so an int32_t of -1 becomes 4294967295 rather than
    // -1.
    for (int32_t v : code.Values) key.Values.push_back(int64_t(uint32_t(v)));
    key.DataOnly = false;
    key.Mode = 2;
    // While the packet is built and sent the wait window says "Sending...".
    WaitMessageScope wait(GetLangText(TxtSending));
    if (!BuildSingleKeyPacket(ProtocolLibrary, key)) return false;
    // A packet that does not fit the search packet limit is reported and not sent.
    if (!FitsSearchPacket(key.Packet)) {
        ShowMessageBox(GetLangText(TxtTooLarge), GetLangText(TxtSendCaption), TMsgButtons::Ok);
        return false;
    }
    const bool sent = Device->SendPacket(Bytes(key.Packet.begin(), key.Packet.end()));
    // sent_ counts only successful sends.
    if (sent) ++sent_;
    return sent;
}

void TfrmRushSearch::selectKeyNamed(const std::string& Name, bool Send) {
    const int32_t k = Picture()->Keys.FindKey(Name);
    if (k < 0) {
        // A name that is not found selects nothing (-1) when sending, and key 0 otherwise.
        Picture()->SelectKey(Send ? -1 : 0);
        return;
    }
    Picture()->SelectKey(k);
    if (Send && SendSelectedKey()) Picture()->FlashSelected();
}

void TfrmRushSearch::step(bool Forward) {
    const std::string name = selectedKeyName();
    // Example: from row 3, Forward goes to row 4 and back goes to row 2, while a step past the
    // first or last line does nothing.
    const int row = ui.ListBox1->currentRow() + (Forward ? 1 : -1);
    if (row < 0 || row >= ui.ListBox1->count()) return;
    // The row is changed quietly so that the row handler does not load and reselect a second time,
    // since this method does both itself.
    setRowQuietly(row);
    LoadCandidate();
    const int32_t k = Picture()->Keys.FindKey(name);
    if (k < 0) {
        // If the new set has no key of that name, key 0 is selected and nothing is sent.
        Picture()->SelectKey(0);
    } else {
        Picture()->SelectKey(k);
        if (SendSelectedKey()) Picture()->FlashSelected();
    }
    UpdateActions();
}

void TfrmRushSearch::setRowQuietly(int Row) {
    const QSignalBlocker quiet(ui.ListBox1);
    ui.ListBox1->setCurrentRow(Row);
}

void TfrmRushSearch::actChkNextExecute() { step(true); }
void TfrmRushSearch::actChkPriorExecute() { step(false); }

void TfrmRushSearch::actAuroRushExecute() {
    if (!deviceOpen()) {
        ShowMessageBox(GetLangText(TxtNoDevice), GetLangText(TxtInfoCaption), TMsgButtons::Ok);
        return;
    }
    if (!Picture()->Keys.ValidKey(Picture()->SelectedIndex())) {
        ShowMessageBox(GetLangText(TxtNoKey), GetLangText(TxtInfoCaption), TMsgButtons::Ok);
        return;
    }
    // Each automatic step looks for this key name, not its index, in the next set.
    stepKeyName_ = selectedKeyName();
    if (!ui.ListBox1->currentItem()) return;
    // The first step comes at once.
    stepped_ = false;
    autoRunning_ = true;
    // The timer ticks at RushTickMs of the interval, and each tick asks RushStepDecision whether a
    // send is due.
    stepper_.start(RushTickMs(IntervalMs()));
    UpdateActions();
    stepTick();
}

void TfrmRushSearch::NotifyClosing() { actAuroRushStopExecute(); }

void TfrmRushSearch::actAuroRushStopExecute() {
    stepper_.stop();
    autoRunning_ = false;
    UpdateActions();
}

void TfrmRushSearch::stepTick() {
    if (!autoRunning_) return;
    // Before the first send, since is set to the whole interval so the first tick counts as due;
    // afterwards it is the time elapsed since the last send.
    const int64_t since = stepped_ ? sinceStep_.elapsed() : int64_t(IntervalMs());
    // RushStepDecision sees the line count, the current row, the device state and the elapsed
    // time; Stop ends the automatic run, and Wait lets this tick pass.
    switch (RushStepDecision(ui.ListBox1->count(), ui.ListBox1->currentRow(), deviceOpen(), since, IntervalMs())) {
    case TRushStep::Stop: actAuroRushStopExecute(); return;
    case TRushStep::Wait: return;
    case TRushStep::Send: break;
    }
    // The clock restarts before sending, so each interval is measured from the start of a step.
    sinceStep_.start();
    stepped_ = true;
    stepNext();
}

void TfrmRushSearch::stepNext() {
    // Each automatic step moves one line down and sends the remembered key name there.
    setRowQuietly(ui.ListBox1->currentRow() + 1);
    LoadCandidate();
    selectKeyNamed(stepKeyName_, true);
    UpdateActions();
}

void TfrmRushSearch::CheckBox1Click() {
    // A click with no valid key selected, or made while guard_ is down, is ignored; otherwise the
    // list is rebuilt without the clearing that Refilter does.
    if (!guard_ || !Picture()->Keys.ValidKey(Picture()->SelectedIndex())) return;
    if (ui.CheckBox1->isChecked())
        Picture()->Keys.AddCheckedKey();
    else
        Picture()->Keys.RemoveCheckedKey();
    RefilterAndList();
}

void TfrmRushSearch::UpdateActions() {
    TRushState s;
    s.LineCount = ui.ListBox1->count();
    s.Selected = ui.ListBox1->currentRow();
    s.KeySelected = Picture()->Keys.ValidKey(Picture()->SelectedIndex());
    s.KeyHasCode = Picture()->Keys.HasCode(Picture()->SelectedIndex());
    s.AutoRunning = autoRunning_;
    // RushActionStates maps the list, key and run state to control states, and its Editing flag
    // governs the interval box, the picture and the list together.
    const TRushActions a = RushActionStates(s);
    ui.CheckBox1->setEnabled(a.CheckOk);
    ui.Button1->setEnabled(a.Next);
    ui.Button2->setEnabled(a.Prior);
    ui.Button4->setEnabled(a.AutoStart);
    ui.Button3->setEnabled(a.Stop);
    ui.SpinEdit1->setEnabled(a.Editing);
    ui.IrFlashPicture1->setEnabled(a.Editing);
    ui.ListBox1->setEnabled(a.Editing);
    // Applying the scope needs at least one line in the list.
    ui.BitBtn15->setEnabled(s.LineCount > 0);
}

} // namespace irt
