/*
 * Drives the window's near and far learning and its test sends. ToggleLearning switches the
 * adapter into a learn mode and hooks its data callback. That callback is queued onto the GUI
 * thread and lands in LearnedDataReceived, which writes a protocol match or a raw wave into the
 * current row's slot and moves the cursor one row down. TestSendKey refuses while learning is on
 * or a macro runs; otherwise it hands a macro's per-page packets to TMacroSend, or builds one
 * packet through buildPacket and sends it with SendTestPacket. Each failure on these paths ends in
 * a message box or a status-bar line, with any wait message hidden first.
 */
#include "ui/main/LearnRoad.h"

#include <QPointer>
#include <QPushButton>

#include "codedata/MessageBoxes.h"
#include "codedata/SignalIdentify.h"
#include "codedata/UiTexts.h"
#include "codedata/WaitWindow.h"
#include "device/HidUsbManager.h"
#include "device/SingleKeyPacket.h"
#include "protocol/LearnedProtocol.h"
#include "ui/QtText.h"
#include "ui/device/UsbWaitBox.h"
#include "ui/main/ActionStates.h"
#include "ui/main/KeySlotMap.h"
#include "ui/main/LearnedKey.h"
#include "ui/main/MacroSend.h"
#include "ui/main/MainWindow.h"

namespace irt {

namespace {

constexpr int32_t TxtIrNoDevice = 6;
constexpr int32_t TxtSendCaption = 9;
constexpr int32_t TxtLearningOn = 53;
constexpr int32_t TxtTooLargeToSend = 61;
constexpr int32_t TxtUsbNoDevice = 67;
constexpr int32_t TxtCannotSend = 77;
constexpr int32_t TxtSending = 78;
constexpr int32_t TxtNotSent = 202;
constexpr int32_t TxtNoModel = 256;
constexpr int32_t TxtNoRemote = 264;
constexpr int32_t TxtOtherLearningOn = 348;
constexpr int32_t TxtCannotLearnFar = 349;
constexpr int32_t TxtNoWaveProtocol = 105;
constexpr int32_t TxtCancel = 241;
constexpr int32_t TxtMacroSendingText = 411;
constexpr int32_t TxtMacroBusyText = 412;
constexpr int32_t TxtMacroCancelledText = 413;
constexpr int32_t TxtMacroSentText = 414;
// How long the sent or cancelled line of a macro stays in the status bar, in milliseconds.
constexpr int MacroStatusMs = 15000;
constexpr int32_t TxtSignalNotStored = 323;
constexpr int SignalNotStoredMs = 15000;

// Error boxes carry the fixed "Error" caption rather than a language text.
void Error(int32_t Text) { ShowMessageBox(GetLangText(Text), "Error", TMsgButtons::Ok); }

} // namespace

// The macro sender is a child QObject of this road, so Qt deletes it with the road; its Finished
// signal brings the status bar back through macroFinished.
TLearnRoad::TLearnRoad(TfrmCat& Window) : QObject(&Window), w_(Window), macroSend_(new TMacroSend(this)) {
    // Checkable, because the checked state of these two actions is the only record of which
    // learning is on: Learning reads nothing else.
    w_.Form().actLearnNear->setCheckable(true);
    w_.Form().actLearnFar->setCheckable(true);
    // Shown in the status bar only while a macro's keys go out.
    macroCancel_ = new QPushButton(w_.Form().StatusBar1);
    macroCancel_->setObjectName("MacroSendCancel");
    macroCancel_->setAutoDefault(false);
    macroCancel_->hide();
    w_.Form().StatusBar1->addPermanentWidget(macroCancel_);
    // Cancel only raises the sender's stop flag; the button is hidden again in macroFinished, once
    // the worker has reported.
    connect(macroCancel_, &QPushButton::clicked, macroSend_, &TMacroSend::Cancel);
    connect(macroSend_, &TMacroSend::Finished, this, &TLearnRoad::macroFinished);
}

TLearnRoad::~TLearnRoad() {
    // The window's actions may be gone already: only the adapter is stopped here.
    if (!HidUsbManager) return;
    // The callback is cleared before learning is switched off, so the manager holds no callback
    // into this road once it is gone.
    HidUsbManager->OnData = nullptr;
    HidUsbManager->SetLearning(false);
}

bool TLearnRoad::Learning() const {
    return w_.Form().actLearnNear->isChecked() || w_.Form().actLearnFar->isChecked();
}

bool TLearnRoad::LearningRefused() const {
    if (!Learning()) return false;
    ShowMessageBox(GetLangText(TxtLearningOn), GetLangText(TxtMessageCaption), TMsgButtons::Ok);
    return true;
}

// Runs from the action's triggered signal, so a checkable action already shows its new state:
// checked means switch this learning on, unchecked means switch it off.
void TLearnRoad::ToggleLearning(int Mode) {
    QAction* action = Mode == 1 ? w_.Form().actLearnNear : w_.Form().actLearnFar;
    // No open device: the click is undone so the action does not look switched on, and the message
    // names USB for a USB-family model and IR otherwise.
    if (!HidUsbManager || !HidUsbManager->IsOpen()) {
        action->setChecked(false);
        UpdateActions();
        Error(CurrCodeInfo.UsbFamily != 0 ? TxtUsbNoDevice : TxtIrNoDevice);
        return;
    }
    // Checked only when switching on; switching off is allowed while a macro runs.
    if (action->isChecked() && macroSend_->Running()) {
        // The learn command would go out between the macro's steps.
        action->setChecked(false);
        UpdateActions();
        ShowMessageBox(GetLangText(TxtMacroBusyText), GetLangText(TxtMessageCaption), TMsgButtons::Ok);
        return;
    }
    if (action->isChecked()) {
        // One learning at a time: the other one is switched over, not left on.
        (Mode == 1 ? w_.Form().actLearnFar : w_.Form().actLearnNear)->setChecked(false);
        // The adapter is switched off, set to the new mode and switched on again, so a change from
        // near to far always passes through a stop.
        HidUsbManager->SetLearning(false);
        HidUsbManager->SetLearnMode(Mode);
        HidUsbManager->SetLearning(true);
        UpdateActions();
        // QPointer turns null when this road is deleted, so a signal still queued then is dropped
        // instead of reaching a destroyed object.
        QPointer<TLearnRoad> self(this);
        // Handed to the GUI thread whichever thread the manager calls from.
        HidUsbManager->OnData = [self](const UserStrArray& Durations, int32_t Carrier) {
            // Durations and Carrier are captured by copy, so the queued call does not refer to the
            // manager's arguments.
            QMetaObject::invokeMethod(self.data(), [self, Durations, Carrier] {
                if (self) self->LearnedDataReceived(Durations, Carrier);
            }, Qt::QueuedConnection);
        };
        return;
    }
    // Switching off: the callback is cleared first, so nothing from the adapter reaches this road
    // afterwards.
    HidUsbManager->OnData = nullptr;
    HidUsbManager->SetLearning(false);
    UpdateActions();
    // Only near learning (Mode 1) can need the wait box, and only on an adapter that reports it
    // cannot stop learning yet.
    if (Mode == 1 && !HidUsbManager->CanStopLearning()) ShowUsbWaitBox(&w_);
}

// Needs no open device, unlike the toggle: both actions are unchecked first, so Learning() is
// false even when there is no manager.
void TLearnRoad::StopLearning() {
    w_.Form().actLearnNear->setChecked(false);
    w_.Form().actLearnFar->setChecked(false);
    UpdateActions();
    if (!HidUsbManager) return;
    HidUsbManager->OnData = nullptr;
    HidUsbManager->SetLearning(false);
}

// base holds the first blocking reason, no model before no remote, and 0 when nothing blocks. A
// checked action stays enabled whatever the reason, so it can be switched off. Example: model
// loaded, device open and able to learn far, near checked: near stays enabled, and far is disabled
// with TxtOtherLearningOn.
void TLearnRoad::UpdateActions() {
    QAction* nearAction = w_.Form().actLearnNear;
    QAction* farAction = w_.Form().actLearnFar;
    const bool open = HidUsbManager && HidUsbManager->IsOpen();
    const bool model = CurrCodeInfo.PageCount > 0;
    const int32_t base = !model ? TxtNoModel : !open ? TxtNoRemote : 0;
    SetActionEnabled(nearAction, nearAction->isChecked() || (base == 0 && !farAction->isChecked()),
                     base ? base : TxtOtherLearningOn);
    // far is false on a closed device, so the far reason falls to base first and only then to
    // TxtCannotLearnFar.
    const bool far = open && HidUsbManager->CanLearnFar();
    SetActionEnabled(farAction, farAction->isChecked() || (base == 0 && far && !nearAction->isChecked()),
                     base ? base : !far ? TxtCannotLearnFar : TxtOtherLearningOn);
}

void TLearnRoad::DeviceChanged(bool Connected) {
    // A device plugged in again or gone: the adapter is told to stop, the actions unchecked.
    (void)Connected;
    if (Learning()) StopLearning();
}

void TLearnRoad::LearnedDataReceived(const UserStrArray& Durations, int32_t Carrier) {
    // A signal that was still queued when learning was switched off is ignored.
    if (!Learning()) return;
    // Table rows count from 1, the grid's rows from 0.
    const int32_t row = w_.Form().MyGrid->currentRow() + 1;
    const TGridRow* r = w_.Table().Row(row);
    const int32_t page = w_.CurrentPage();
    // With no row, no valid page or a slot the page lacks, the signal is dropped without a message
    // and learning stays on.
    if (!r || page < 0 || page >= CurrCodeInfo.PageCount) return;
    const int32_t slot = r->Map.Slot;
    if (!CurrCodeInfo.HasSlot(page, slot)) return;
    TMyParamsListArr matches;
    IdentifySignal(Durations, Carrier, matches);
    const std::string name = KeyNameForSlot(CurrCodeInfo, page, slot);
    // The slot's present protocol wins, then the last protocol learned, then the first match. For
    // example, a slot already on protocol 5 keeps 5 when 5 is among the matches, even if another
    // match comes first.
    const int32_t chosen =
        ChooseLearnedMatch(matches, CurrCodeInfo.KeySlots[size_t(page)][size_t(slot)].ProtocolIndex, lastProtocolIndex_);
    if (chosen >= 0) {
        // Remembered for the rest of this road's life, so the next rows learned prefer the same
        // protocol.
        lastProtocolIndex_ = matches[size_t(chosen)].LibIndex;
        ApplyLearnedMatch(CurrCodeInfo, page, slot, matches[size_t(chosen)], name);
    } else if (!StoreLearnedWave(CurrCodeInfo, page, slot, Durations, Carrier, name)) {
        // Said without a box: the next key pressed must still reach this row.
        w_.Form().StatusBar1->showMessage(LangText(TxtSignalNotStored), SignalNotStoredMs);
        return;
    }
    // A learned key makes the page no longer the code it was filled from: its
    // number goes, its brand and model stay.
    CurrCodeInfo.CodeText[size_t(page)] = "";
    w_.ShowCodeSet();
    // The cursor moves one row down and stops at the last row; with 10 rows, learning row 10 keeps
    // row 10. The column is kept, or set to 0 when none is current.
    const int32_t next = std::min(row + 1, w_.Table().RowCount());
    w_.Form().MyGrid->setCurrentCell(next - 1, std::max(w_.Form().MyGrid->currentColumn(), 0));
}

// The checks run in this order: learning, a running macro, no open device, a device that cannot
// send; each refusal shows its own message. A slot the page lacks is refused without one.
bool TLearnRoad::TestSendKey(int32_t Slot) {
    if (LearningRefused()) return false;
    // One send at a time: nothing goes out between a macro's steps.
    if (macroSend_->Running()) {
        ShowMessageBox(GetLangText(TxtMacroBusyText), GetLangText(TxtMessageCaption), TMsgButtons::Ok);
        return false;
    }
    if (!HidUsbManager || !HidUsbManager->IsOpen()) {
        Error(CurrCodeInfo.UsbFamily != 0 ? TxtUsbNoDevice : TxtIrNoDevice);
        return false;
    }
    if (!HidUsbManager->CanSendCode()) {
        Error(TxtCannotSend);
        return false;
    }
    const int32_t page = w_.CurrentPage();
    if (!CurrCodeInfo.HasSlot(page, Slot)) return false;
    // Macro slots go to startMacro without the wait message, since their steps go out on a worker
    // after this call returns.
    if (CurrCodeInfo.IsMacroDefinition(Slot)) return startMacro(Slot);
    // The sending message lasts for this scope; each failure below hides it before showing its
    // box.
    WaitMessageScope wait(GetLangText(TxtSending));
    return sendSlot(page, Slot);
}

bool TLearnRoad::MacroSending() const { return macroSend_->Running(); }

// The macro flag is read from page 0's slot. One packet is built per page, starting at page 0 and
// stopping at the first page that lacks the slot or holds no library protocol there. With pages 0
// and 1 coded and page 2 empty, two packets go out. A packet that cannot be built stops the whole
// macro with buildPacket's message.
bool TLearnRoad::startMacro(int32_t Slot) {
    if (!CurrCodeInfo.KeySlots[0][size_t(Slot)].IsMacro) return false;
    // Built here, where the library lives; only the finished packets go to the worker.
    std::vector<Bytes> packets;
    for (int32_t p = 0; p < CurrCodeInfo.PageCount && CurrCodeInfo.HasSlot(p, Slot) &&
                        CurrCodeInfo.KeySlots[size_t(p)][size_t(Slot)].ProtocolIndex >= 0;
         ++p) {
        TUsbAKeyEx key = slotKey(p, Slot);
        if (!buildPacket(ProtocolLibrary, key)) return false;
        packets.push_back(std::move(key.Packet));
    }
    // Start refuses while another send runs; that refusal, like an empty packet list, returns
    // false without a message.
    if (packets.empty() || !macroSend_->Start(*HidUsbManager, std::move(packets))) return false;
    w_.Form().StatusBar1->showMessage(LangText(TxtMacroSendingText));
    macroCancel_->setText(LangText(TxtCancel)); // in the language of the moment
    macroCancel_->show();
    return true;
}

// A run that was not cancelled and did not send every step gets the not-sent box instead of a
// status line. A cancelled run reports cancelled even when all its steps had gone out.
void TLearnRoad::macroFinished(size_t Sent, size_t Total, bool Cancelled) {
    macroCancel_->hide();
    w_.Form().StatusBar1->clearMessage();
    if (!Cancelled && Sent < Total) {
        ShowMessageBox(GetLangText(TxtNotSent), GetLangText(TxtSendCaption), TMsgButtons::Ok);
        return;
    }
    w_.Form().StatusBar1->showMessage(LangText(Cancelled ? TxtMacroCancelledText : TxtMacroSentText), MacroStatusMs);
}

// The key record copies the slot's protocol index and settable values; Mode is set as in
// sendRawWave.
TUsbAKeyEx TLearnRoad::slotKey(int32_t Page, int32_t Slot) const {
    const TSrcKeyInfo& s = CurrCodeInfo.KeySlots[size_t(Page)][size_t(Slot)];
    TUsbAKeyEx key;
    key.LibIndex = s.ProtocolIndex;
    key.Values.assign(s.Params.begin(), s.Params.end());
    key.Mode = 2;
    return key;
}

bool TLearnRoad::sendSlot(int32_t Page, int32_t Slot) {
    // A slot without a library protocol (ProtocolIndex below 0) holds a raw wave, and that wave is
    // sent instead.
    if (CurrCodeInfo.KeySlots[size_t(Page)][size_t(Slot)].ProtocolIndex < 0) return sendRawWave(Page, Slot);
    TUsbAKeyEx key = slotKey(Page, Slot);
    return sendKey(ProtocolLibrary, key);
}

bool TLearnRoad::sendRawWave(int32_t Page, int32_t Slot) {
    const TIR_RawWaves& waves = CurrCodeInfo.RawWaves[size_t(Page)];
    // No stored wave for the slot: false without a message.
    if (size_t(Slot) >= waves.size() || waves[size_t(Slot)].Durations.empty()) return false;
    // The wave's own protocol lives in a library of this send only.
    struct TempLibrary {
        TMyClientGsList List;
        ~TempLibrary() { FreeProtocolList(List); }
    } temp;
    TUsbAKeyEx key;
    // The shared decoder's repeat setting is saved before LearnProtocol and restored after it, so
    // this send leaves the setting as it found it.
    const int32_t maxRepeat = GlobalDecoder().MaxRepeat;
    key.LibIndex = LearnProtocol(waves[size_t(Slot)].Durations, waves[size_t(Slot)].Carrier, temp.List, key.Values);
    GlobalDecoder().MaxRepeat = maxRepeat;
    key.Mode = 2;
    // No protocol could be made from the wave: the wait message is hidden before the box, as on
    // every failure here.
    if (key.LibIndex < 0) {
        HideWaitMessage();
        ShowMessageBox(GetLangText(TxtNoWaveProtocol), GetLangText(TxtSendCaption), TMsgButtons::Ok);
        return false;
    }
    return sendKey(temp.List, key);
}

// Two failures, two texts: a packet that could not be built says not sent, and one built but over
// the search-packet size says too large.
bool TLearnRoad::buildPacket(const TMyClientGsList& Library, TUsbAKeyEx& Key) {
    const bool built = BuildSingleKeyPacket(Library, Key);
    if (built && FitsSearchPacket(Key.Packet)) return true;
    HideWaitMessage();
    ShowMessageBox(GetLangText(built ? TxtTooLargeToSend : TxtNotSent), GetLangText(TxtSendCaption), TMsgButtons::Ok);
    return false;
}

// Short-circuits: nothing is sent when the packet could not be built, and buildPacket has already
// shown why.
bool TLearnRoad::sendKey(const TMyClientGsList& Library, TUsbAKeyEx& Key) {
    return buildPacket(Library, Key) && SendTestPacket(Key.Packet);
}

bool TLearnRoad::SendTestPacket(const TSSByteArray& Packet) {
    // The size is checked again because this public entry point can be given a packet that never
    // passed buildPacket.
    if (!FitsSearchPacket(Packet)) {
        HideWaitMessage();
        ShowMessageBox(GetLangText(TxtTooLargeToSend), GetLangText(TxtSendCaption), TMsgButtons::Ok);
        return false;
    }
    if (HidUsbManager && HidUsbManager->SendPacket(Packet)) return true;
    // The adapter took it without an answer: say so rather than look sent.
    HideWaitMessage();
    ShowMessageBox(GetLangText(TxtNotSent), GetLangText(TxtSendCaption), TMsgButtons::Ok);
    return false;
}

} // namespace irt
