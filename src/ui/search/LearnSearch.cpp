/*
 * Learns a key of the user's remote through the device and uses it as a filter. The user selects a
 * search key on the picture and switches near or far learning on; each learned signal is
 * identified against the protocol library, stored as that key's code and marked checked, after
 * which Refilter narrows the list. NotifyShown takes over the device's OnChange handler, and
 * NotifyClosing puts the saved one back, switches both learning buttons off and stops learning, so
 * the two must run in that order. guard_ is cleared around setChecked calls made by code, so they
 * never count as a user's cancel.
 */
#include "ui/search/LearnSearch.h"


#include <QPixmap>

#include "codedata/CodeSet.h"
#include "codedata/SignalIdentify.h"
#include "controls/FlashPicture.h"
#include "device/HidUsbManager.h"
#include "platform/AppPaths.h"
#include "ui/FormTranslator.h"
#include "ui/QtText.h"
#include "ui/device/UsbWaitBox.h"
#include "ui/search/SearchSteps.h"

namespace irt {

namespace {
enum : int32_t { TxtNoDevice = 6, TxtNoUsbDevice = 67, TxtPressKey = 73 };
constexpr int32_t TxtSignalNotRecognisedText = 400;
constexpr int32_t TxtNoCodeSetSendsText = 401;
}

TfrmLearSearch::TfrmLearSearch(QWidget* Parent) : TIRSearchForm(Parent) {
    ui.setupUi(this);
    ApplyLanguage(this);
    attach(ui.IrFlashPicture1, ui.ListBox1, ui.labCurrCounts);
    ui.IrFlashPicture1->ShowRushing = false;
    setUpPicture(true);
    // The illustration depends on the device family, and a file that fails to load leaves Image1
    // as designed.
    QPixmap illustration(QString::fromStdString(
        ResolveAppPath(CurrCodeInfo.UsbFamily ? "data\\usblearning.jpg" : "data\\irlearning.jpg")));
    if (!illustration.isNull()) ui.Image1->setPixmap(illustration);
    connect(ui.IrFlashPicture1, &TLIrFlashPicture::KeyMouseEvt, this, [this](int, int) {
        guard_ = false;
        // Choosing a key refreshes the guide, which names the key to press, and sets the box from
        // whether that key already has a code.
        ShowGuide(deviceOpen());
        ui.CheckBox1->setChecked(Picture()->Keys.HasCode(Picture()->SelectedIndex()));
        guard_ = true;
        UpdateActions();
    });
    connect(ui.IrFlashPicture1, &TLIrFlashPicture::DoubleClicked, this, [this] {
        // Double-clicking a checked key cancels its learned code, while an unchecked key is left
        // alone.
        if (guard_ && Picture()->Keys.GetKeyChecked(Picture()->SelectedIndex())) actCancelKeyExecute();
    });
    connect(ui.CheckBox1, &QCheckBox::clicked, this, [this] {
        // Any user click on the box cancels the key's code, whichever way it toggled; the box is
        // ticked only by code, on key choice and in ApplyLearnedCode.
        if (guard_) actCancelKeyExecute();
    });
    connect(ui.SpeedButton1, &QToolButton::toggled, this, [this](bool On) { SetLearning(1, On); });
    connect(ui.SpeedButton2, &QToolButton::toggled, this, [this](bool On) { SetLearning(3, On); });
    connect(ui.BitBtn15, &QPushButton::clicked, this, &TIRSearchForm::ApplyScope);
    // guard_ goes up only after the signals are wired and the form is set up.
    guard_ = true;
    ShowGuide(false);
    UpdateActions();
}

// Destruction runs NotifyClosing, so the device is not left with OnData or OnChange handlers that
// capture this form.
TfrmLearSearch::~TfrmLearSearch() { NotifyClosing(); }

void TfrmLearSearch::Refilter() {
    refilterWith(false);
    // An empty list after a learned key is the answer, not a fault: say it.
    bool confirmed = false;
    // confirmed becomes true if any valid key is checked, and ValidKey ends the scan at the first
    // invalid index.
    for (int32_t k = 0; Picture()->Keys.ValidKey(k); ++k) confirmed |= Picture()->Keys.GetKeyChecked(k);
    // Example: one checked learned key and zero lines give the note that no code set sends it,
    // while with no checked keys an empty list shows no note.
    showNote(confirmed && ui.ListBox1->count() == 0 ? TxtNoCodeSetSendsText : 0);
    UpdateActions();
}

void TfrmLearSearch::showNote(int32_t Text) {
    ui.labSignalNote->setText(Text ? LangText(Text) : QString());
    ui.labSignalNote->setStyleSheet("color: maroon;");
    ui.labSignalNote->setVisible(Text != 0);
}

void TfrmLearSearch::NotifyShown() {
    // Without a device, or when already hooked, only the guide is refreshed, so a second
    // NotifyShown does not overwrite keptOnChange_ with this form's own handler.
    if (!Device || hooked_) {
        ShowGuide(deviceOpen());
        return;
    }
    // The previous OnChange is kept so that NotifyClosing can restore it.
    keptOnChange_ = Device->OnChange;
    Device->OnChange = [this](bool Connected) { DeviceChanged(Connected); };
    hooked_ = true;
    ShowGuide(deviceOpen());
    UpdateActions();
}

void TfrmLearSearch::NotifyClosing() {
    if (!Device) return;
    if (hooked_) Device->OnChange = keptOnChange_;
    hooked_ = false;
    // The signals are blocked so that unchecking the buttons does not run SetLearning again, since
    // learning is stopped directly below.
    QSignalBlocker a(ui.SpeedButton1), b(ui.SpeedButton2);
    ui.SpeedButton1->setChecked(false);
    ui.SpeedButton2->setChecked(false);
    Device->OnData = nullptr;
    // Learning is switched off only when the device reports that it is on.
    if (Device->Learning()) Device->SetLearning(false);
}

void TfrmLearSearch::ShowGuide(bool Connected) {
    const int32_t key = Picture()->SelectedIndex();
    if (Connected) {
        // The guide names the key only when the key is valid and lies within SearchKeyTable;
        // otherwise the text stays as it was while the colour turns navy.
        if (Picture()->Keys.ValidKey(key) && size_t(key) < SearchKeyTable.size())
            ui.labPressGuide->setText(LangText(TxtPressKey, SearchKeyTable[size_t(key)].Name));
        ui.labPressGuide->setStyleSheet("color: navy;");
    } else {
        ui.labPressGuide->setText(LangText(CurrCodeInfo.UsbFamily ? TxtNoUsbDevice : TxtNoDevice));
        ui.labPressGuide->setStyleSheet("color: red;");
    }
}

void TfrmLearSearch::DeviceChanged(bool Connected) {
    // When the device connects while a learning button is on, the buttons are unchecked without
    // signals and learning is stopped, so no learning is left on across the change.
    if (Connected && (ui.SpeedButton1->isChecked() || ui.SpeedButton2->isChecked())) {
        QSignalBlocker a(ui.SpeedButton1), b(ui.SpeedButton2);
        ui.SpeedButton1->setChecked(false);
        ui.SpeedButton2->setChecked(false);
        Device->OnData = nullptr;
        Device->SetLearning(false);
    }
    ShowGuide(Connected);
    UpdateActions();
}

void TfrmLearSearch::SetLearning(int Mode, bool On) {
    if (!Device) return;
    if (On) {
        Device->SetLearnMode(Mode);
        Device->SetLearning(true);
        // OnData is set only after learning starts; switching off clears it before stopping, so no
        // signal arrives once the button is up.
        Device->OnData = [this](const UserStrArray& Durations, int32_t Carrier) { LearnedSignal(Durations, Carrier); };
    } else {
        Device->OnData = nullptr;
        Device->SetLearning(false);
        // A device that cannot take the stop report keeps learning until its LED goes out.
        if (Device->IsOpen() && !Device->CanStopLearning()) ShowUsbWaitBox(this);
    }
    UpdateActions();
}

void TfrmLearSearch::LearnedSignal(const UserStrArray& Durations, int32_t Carrier) {
    // A signal that arrives with no valid key selected is dropped.
    if (!Picture()->Keys.ValidKey(Picture()->SelectedIndex())) return;
    TMyParamsListArr results;
    IdentifySignal(Durations, Carrier, results);
    // ChooseLearnedResult receives a re-check that matches the same durations again under the
    // strict learning tolerances for one library index and returns MatchProtocol's result.
    const int32_t chosen = ChooseLearnedResult(results, [&](int32_t LibIndex) {
        TMyParamsListArr again;
        return MatchProtocol(Durations, again, Carrier, LearnStrictSpaceTol, LearnStrictMarkTol, LearnStrictLengthTol,
                             LearnStrictCarrierTol, LibIndex, false);
    });
    if (chosen < 0) {
        // The key and the list stay as they were; the user learns why nothing changed.
        showNote(TxtSignalNotRecognisedText);
        return;
    }
    // The chosen match becomes a key code and is applied to the selected key.
    ApplyLearnedCode(CodeOfMatch(results[size_t(chosen)]));
}

void TfrmLearSearch::ApplyLearnedCode(const TBtnCodeRec& Code) {
    const int32_t key = Picture()->SelectedIndex();
    // The method is public, so it repeats the valid-key test for its own callers.
    if (!Picture()->Keys.ValidKey(key)) return;
    guard_ = false;
    Picture()->Keys.SetKeyCode(key, Code);
    Picture()->SetKeyChecked(key, true);
    ui.CheckBox1->setChecked(true);
    guard_ = true;
    Refilter();
}

void TfrmLearSearch::actCancelKeyExecute() {
    const int32_t key = Picture()->SelectedIndex();
    if (!Picture()->Keys.HasCode(key)) return;
    TBtnCodeRec code;
    Picture()->Keys.GetKeyCode(key, code);
    // Only GroupIndex is reset to -1; the other fields of the code stay as they were, and the key
    // is unchecked below.
    code.GroupIndex = -1;
    Picture()->Keys.SetKeyCode(key, code);
    Picture()->SetKeyChecked(key, false);
    guard_ = false;
    ui.CheckBox1->setChecked(false);
    guard_ = true;
    Refilter();
}

void TfrmLearSearch::UpdateActions() {
    const bool open = deviceOpen();
    ui.SpeedButton1->setEnabled(open && !ui.SpeedButton2->isChecked());
    // Far learning needs an open device that reports CanLearnFar, and each button is disabled
    // while the other one is on.
    ui.SpeedButton2->setEnabled(open && Device->CanLearnFar() && !ui.SpeedButton1->isChecked());
    const QString why = open ? QString() : LangText(CurrCodeInfo.UsbFamily ? TxtNoUsbDevice : TxtNoDevice);
    // An enabled button shows its status tip; a disabled one shows the no-device text when the
    // device is closed, and an empty tip when only the other button is on.
    for (QToolButton* b : {ui.SpeedButton1, ui.SpeedButton2}) b->setToolTip(b->isEnabled() ? b->statusTip() : why);
    ui.CheckBox1->setEnabled(Picture()->Keys.HasCode(Picture()->SelectedIndex()));
    ui.BitBtn15->setEnabled(ui.ListBox1->count() > 0);
}

} // namespace irt
