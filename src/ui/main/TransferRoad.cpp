/*
 * Carries the main window's reads and programmings of the remote through one transfer dialog that
 * lives as long as the road. runDialog loads the dialog from CurrCodeInfo and borrows the USB
 * manager's change handler while it runs. A read is split and checked whole, then the model step
 * runs, then the read-back goes into a copy that replaces CurrCodeInfo. Programming commits the
 * table, builds the image (asking when keys are left out), runs the dialog and starts a history
 * save that reports back on the GUI thread.
 */
#include "ui/main/TransferRoad.h"

#include <QApplication>
#include <QPointer>

#include "codedata/FactoryDatabase.h"
#include "codedata/History.h"
#include "codedata/KeyPlacement.h"
#include "codedata/MessageBoxes.h"
#include "codedata/ModelFile.h"
#include "codedata/ProgramGlobals.h"
#include "codedata/WaitWindow.h"
#include "device/AudioSignal.h"
#include "device/HidUsbManager.h"
#include "device/ProgramImage.h"
#include "device/ReadBack.h"
#include "ui/QtText.h"
#include "ui/device/AudioDialog.h"
#include "ui/device/TransferDialog.h"
#include "ui/main/LearnRoad.h"
#include "ui/main/MainWindow.h"

namespace irt {

namespace {

// Text numbers passed to LangText and GetLangText.
constexpr int32_t TxtReading = 3;
constexpr int32_t TxtProgramming = 4;
constexpr int32_t TxtPleaseWait = 15;
constexpr int32_t TxtKeysDamaged = 56;
constexpr int32_t TxtReadDamaged = 117;
constexpr int32_t TxtQuestionCaption = 44;
constexpr int32_t TxtKeysNotRead = 391;
constexpr const char* NotIdentifiedText =
    "This remote control model can't be identified automatically, please select remote control model set by hand";

// A page from the factory database by its code id.
bool FillFactoryPage(TCurrCodeInfo& Info, int32_t Page, uint16_t CodeId) {
    // A throw and a negative index both mean the id is unknown; the page is then left untouched.
    int32_t index = -1;
    try {
        index = FactoryDb.FindRemoteIdIndex(CodeId);
    } catch (const std::exception&) {
        return false;
    }
    if (index < 0) return false;
    _TPX_Keys keys;
    FactoryDb.LoadRemoteAsKeys(Info.PageNames[size_t(Page)].view(), index, keys);
    // The keys are cleared only once the id is found. Keys whose KeyId matches no slot in Info are
    // dropped.
    Info.ClearPageKeys(Page, false);
    for (const _TPX_Key& k : keys)
        if (int32_t slot = Info.IndexOfKeyId(k.KeyId); slot >= 0) PlaceKeyInSlot(Info, Page, slot, k);
    Info.CodeId[size_t(Page)] = int16_t(CodeId);
    Info.Source[size_t(Page)] = 0;
    return true;
}

} // namespace

TTransferRoad::TTransferRoad(TfrmCat& Window)
    : QObject(&Window), w_(Window), dialog_(std::make_unique<TfrmDownProc>(&Window)) {
    dialog_->setObjectName("frmDownProc");
}

TTransferRoad::~TTransferRoad() { dialog_->StopTransfer(); }

int TTransferRoad::runDialog(int Mode) {
    if (dialog_->isVisible()) dialog_->reject();
    if (HidUsbManager) HidUsbManager->SetLearning(false);
    // Each run reloads mode, family, chip and image from the current code set, and clears the last
    // run's Cancelled.
    dialog_->Mode = TransferMode(Mode);
    dialog_->UsbImage = CurrCodeInfo.UsbFamily != 0;
    dialog_->ChipType = CurrCodeInfo.ChipType;
    dialog_->Image = CurrCodeInfo.Image;
    dialog_->Cancelled = false;
    // The dialog follows the device itself while it runs.
    std::function<void(bool)> onChange;
    // OnChange is swapped out (left empty) for the run and put back after exec whatever the
    // result; onChange holds the window's handler meanwhile.
    if (HidUsbManager) std::swap(onChange, HidUsbManager->OnChange);
    const int result = dialog_->exec();
    if (HidUsbManager) HidUsbManager->OnChange = std::move(onChange);
    // "Reading..." or "Programming..." ends with the transfer, whatever its end.
    w_.ShowPageStatus();
    return result;
}

bool TTransferRoad::Read(bool AskFirst) {
    if (w_.LearnRoad().LearningRefused()) return false;
    if (AskFirst && w_.AskEditedPages()) return false;
    w_.SetPageStatus(LangText(TxtReading));
    // Only an accepted dialog's data is applied, and it is applied as a whole.
    if (runDialog(int(TransferMode::Read)) != QDialog::Accepted) return false;
    return ApplyReadImage(dialog_->ReadData());
}

bool TTransferRoad::applyModelStep(const TReadData& Read) {
    // n counts the models with the read's id in the current family; DecideModelStep chooses from
    // AutoIdentify, the read and n.
    const int32_t n = CountModelsById(Read.ModelId, true, CurrCodeInfo.UsbFamily);
    switch (DecideModelStep(AutoIdentify, Read, n)) {
    case TModelStep::KeepModel: return true;
    case TModelStep::LoadById: return w_.SelectModelById(Read.ModelId, true);
    case TModelStep::ChooseAmong: return w_.ChooseModelAmong(Read.ModelId);
    case TModelStep::AskByHand:
        // Yes goes to the manual choice; No leaves the model unapplied.
        if (ShowMessageBox(NotIdentifiedText, GetLangText(TxtQuestionCaption), TMsgButtons::YesNo) == TMsgAnswer::Yes)
            return w_.ChooseModelWithoutAsking();
        return false;
    }
    return false;
}

bool TTransferRoad::ApplyReadImage(const Bytes& Data) {
    TReadData read;
    if (!SplitReadData(Data, CurrCodeInfo.UsbFamily != 0, CurrCodeInfo.DoublePages, KeyDataOffset, read)) {
        // A short read: nothing of it is applied.
        ShowMessageBox(GetLangText(TxtReadDamaged), "Infomation", TMsgButtons::Ok);
        return false;
    }
    // Nothing of a read reaches the model or the pages before the whole of it holds.
    if (const TReadDamage damage = CheckReadData(read); damage != TReadDamage::None) {
        ShowMessageBox(GetLangText(ReadDamageText(damage)), "Infomation", TMsgButtons::Ok);
        return false;
    }
    // The model step runs first, and the copy below is taken after it.
    const bool modelApplied = applyModelStep(read);
    // The read-back fills a copy, which then replaces CurrCodeInfo even when keys were rejected;
    // that message shows first.
    TCurrCodeInfo copy = CurrCodeInfo;
    const TReadBackResult result = ApplyReadBack(copy, read, FillFactoryPage, ProtocolLibrary);
    if (result == TReadBackResult::KeysRejected) dialog_->ShowInformation(LangText(TxtKeysDamaged), "Infomation");
    CurrCodeInfo = std::move(copy);
    w_.ShowCodeSet();
    // Pages without their keys look like a failed programming: say why and where to change it.
    w_.ShowStatusHint(IgnoreKey && KeysLeftUnread(read) ? LangText(TxtKeysNotRead) : QString());
    // A model that was not applied still leaves the pages applied; the user is then sent to the
    // manual choice.
    if (!modelApplied) w_.ChooseModelWithoutAsking();
    return true;
}

bool TTransferRoad::BuildImage() {
    TProgramBuild build;
    {
        // The wait message covers only the build and closes before any question.
        WaitMessageScope wait(GetLangText(TxtPleaseWait));
        build = BuildProgramImage(CurrCodeInfo, ProtocolLibrary);
    }
    // An image without some of the keys the table shows is no plain success: the
    // user decides, and Enter keeps the remote as it is.
    // The USB-family image leaves out a macro that is switched off: one with steps is named.
    const TKeySlotRefs macrosOff = CurrCodeInfo.UsbFamily == 1 ? SwitchedOffMacros(CurrCodeInfo) : TKeySlotRefs();
    // A built image with left-out keys or switched-off macros asks the user, with No as the
    // default, and Yes returns true.
    if (build.ok() && (!build.LeftOut.empty() || !macrosOff.empty())) {
        std::string text;
        if (!macrosOff.empty()) text = GetLangText(TxtMacrosSwitchedOff, KeySlotNames(CurrCodeInfo, macrosOff)) + "\n";
        text += build.LeftOut.empty() ? GetLangText(TxtProgramOtherKeys)
                                      : GetLangText(TxtKeysLeftOut, KeySlotNames(CurrCodeInfo, build.LeftOut));
        return ShowMessageBox(text, GetLangText(TxtQuestionCaption), TMsgButtons::YesNoDefaultNo) == TMsgAnswer::Yes;
    }
    if (build.ok()) return true;
    // A failed build shows its message, plus Reason when it has one. Only the no-keys case gets
    // the "Error" caption.
    std::string text = GetLangText(build.MessageNumber);
    if (!build.Reason.empty()) text += "\n" + build.Reason;
    ShowMessageBox(text, build.MessageNumber == TxtNoKeysToProgram ? "Error" : GetLangText(TxtMessageCaption),
                   TMsgButtons::Ok);
    return false;
}

bool TTransferRoad::Program() {
    // The table's pending edit is committed first so the image includes it; a failed commit stops
    // here.
    if (!w_.Table().Commit()) return false;
    if (w_.LearnRoad().LearningRefused()) return false;
    if (!BuildImage()) return false;
    w_.SetPageStatus(LangText(TxtProgramming));
    if (runDialog(int(TransferMode::Write)) != QDialog::Accepted) return false;
    // The queued callback uses this pointer to see whether the road was destroyed before the save
    // ended.
    QPointer<TTransferRoad> self(this);
    // The history cannot keep every hidden page; once the entry is stored, the status bar says which it left out.
    const QString notKept = FromCp936(HistoryHiddenNotKeptText(CurrCodeInfo, HistoryHiddenPagesNotKept(CurrCodeInfo)));
    StartHistorySave(CurrCodeInfo, [self, notKept](THistorySaveResult Result) {
        // The result handling is queued to qApp's thread, the GUI thread, whatever thread the save
        // calls back on.
        QMetaObject::invokeMethod(qApp, [self, Result, notKept] {
            if (!self) return;
            if (Result == THistorySaveResult::Saved && !notKept.isEmpty()) self->w_.ShowStatusHint(notKept);
            // HistorySaved is emitted only when ApplyHistorySaved returns true.
            if (ApplyHistorySaved(CurrCodeInfo, Result)) emit self->HistorySaved();
        }, Qt::QueuedConnection);
    });
    // Returns true once the remote took the image; the history save ends later.
    return true;
}

void TTransferRoad::ReadDeviceInfo() {
    if (w_.LearnRoad().LearningRefused()) return;
    w_.SetPageStatus(LangText(TxtReading));
    // The dialog's result is not used here.
    runDialog(int(TransferMode::ShowDeviceId));
}

} // namespace irt

namespace irt {

bool TTransferRoad::ProgramByAudio() {
    // Only chip type 1 models of the IR family (UsbFamily 0) take audio programming; others return
    // false with no message.
    if (CurrCodeInfo.ChipType != 1 || CurrCodeInfo.UsbFamily != 0) return false;
    if (!w_.Table().Commit()) return false;
    if (!BuildImage()) return false;
    TAudioLogc bits;
    // The image goes out with ModelId narrowed to uint16_t; an image that cannot be encoded shows
    // a message and returns false.
    if (!BuildAudioProgramBits(CurrCodeInfo.Image, uint16_t(CurrCodeInfo.ModelId), bits)) {
        ShowMessageBox(GetLangText(TxtImageTooLarge), GetLangText(TxtMessageCaption), TMsgButtons::Ok);
        return false;
    }
    // Uses the road's factories, which tests may replace. The dialog's result is not checked, so
    // any close returns true.
    Tudown_wav dialog(&w_, AudioOutputFactory, AskWavPath);
    dialog.setObjectName("udown_wav");
    dialog.Encode(bits);
    dialog.exec();
    return true;
}

} // namespace irt
