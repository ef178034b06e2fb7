/*
 * Runs one USB transfer per showing. showEvent resets the texts and progress and starts a short
 * single-shot wait. startWhenDeviceOpen then retries every DeviceWaitMs until the device is open
 * and starts the transfer thread. The thread reports back through the TransferEvents built by
 * events. Each report is queued to the GUI thread and dropped unless its generation still matches
 * generation_. finished ends the showing: accepted for a nonzero result, rejected for zero.
 */
#include "ui/device/TransferDialog.h"

#include <QCloseEvent>
#include <QPointer>
#include <filesystem>

#include "codedata/MessageBoxes.h"
#include "device/HidUsbManager.h"
#include "platform/AppPaths.h"
#include "ui/FormTranslator.h"
#include "ui/QtText.h"
#include "ui/ToolIcons.h"

namespace irt {

namespace {

constexpr int32_t TxtIrWorking = 5;
constexpr int32_t TxtIrNoDevice = 6;
constexpr int32_t TxtUsbWorking = 15;
constexpr int32_t TxtProgrammed = 41;
constexpr int32_t TxtQuestionCaption = 44;
constexpr int32_t TxtReplySeen = 66;
constexpr int32_t TxtUsbNoDevice = 67;
constexpr int32_t TxtUsbPlugIn = 76;
constexpr int32_t TxtErrorCode = 299;
constexpr int StartDelayMs = 200;
constexpr int DeviceWaitMs = 500;
constexpr int WatchMs = 800;

// One set of timings is shared by every dialog; SetTimings replaces it for all later transfers.
TransferTimings& Timings() {
    static TransferTimings t;
    return t;
}

// Indexed by setPicture: 0 when there is no device, 1 and 2 alternating while running, and 3 when
// finished.
const char* const Pictures[] = {"network-offline", "network-transmit", "network-receive", "dialog-ok"};

} // namespace

void TfrmDownProc::SetTimings(const TransferTimings& T) { Timings() = T; }

TfrmDownProc::TfrmDownProc(QWidget* Parent) : QDialog(Parent) {
    ui.setupUi(this);
    connect(ui.Button1, &QPushButton::clicked, this, &TfrmDownProc::reject);
    waitTimer_.setSingleShot(true);
    connect(&waitTimer_, &QTimer::timeout, this, &TfrmDownProc::startWhenDeviceOpen);
    watchTimer_.setInterval(WatchMs);
    connect(&watchTimer_, &QTimer::timeout, this, &TfrmDownProc::animate);
}

TfrmDownProc::~TfrmDownProc() { StopTransfer(); }

void TfrmDownProc::setPicture(int Index) {
    ui.RzAnimator1->setPixmap(ToolIcon(Pictures[Index]).pixmap(48, 48));
}

void TfrmDownProc::showNoDevice() {
    ui.Label4->setText(UsbImage ? LangText(TxtUsbNoDevice) + "\n" + LangText(TxtUsbPlugIn) : LangText(TxtIrNoDevice));
    setPicture(0);
}

void TfrmDownProc::showEvent(QShowEvent* Event) {
    // The dialog lives on between transfers: after a language switch its design
    // texts come back first, for a language without a line for them.
    if (language_ != LanguageNumber) {
        ui.Button1->setToolTip(QString());
        ui.retranslateUi(this);
        setFont(QFont());
        language_ = LanguageNumber;
    }
    ApplyLanguage(this);
    watchTimer_.stop();
    ui.Label4->setMinimumWidth(UsbImage ? 394 : 186);
    // Advancing the generation drops any report still queued from a previous showing.
    ++generation_;
    readData_.clear();
    if (HidUsbManager && HidUsbManager->IsOpen()) {
        ui.Label4->setText(LangText(UsbImage ? TxtUsbWorking : TxtIrWorking));
        setPicture(1);
    } else {
        showNoDevice();
    }
    ui.Image1->setVisible(!UsbImage);
    if (!UsbImage) ui.Image1->setPixmap(ToolIcon("input-keyboard").pixmap(32, 32));
    ui.ProgressBar1->setValue(0);
    // The transfer starts from this timer after StartDelayMs, not from showEvent itself.
    waitTimer_.start(StartDelayMs);
    QDialog::showEvent(Event);
}

void TfrmDownProc::startWhenDeviceOpen() {
    // A wait firing after Cancel or after the dialog was hidden does nothing and is not
    // rescheduled.
    if (Cancelled || !isVisible()) return;
    if (HidUsbManager && !HidUsbManager->IsOpen()) HidUsbManager->SelectDeviceSet(UsbImage ? 1 : 0);
    if (!HidUsbManager || !HidUsbManager->IsOpen()) {
        // Waits for the device without blocking the window; Cancel ends the wait.
        showNoDevice();
        waitTimer_.start(DeviceWaitMs);
        return;
    }
    watchTimer_.start();
    startTransfer();
}

void TfrmDownProc::startTransfer() {
    if (Cancelled) return;
    ui.Label4->setText(LangText(UsbImage ? TxtUsbWorking : TxtIrWorking));
    ui.ProgressBar1->setValue(0);
    // Any previous thread is stopped and joined first; the generation is advanced after that, so
    // events() below captures the new value.
    StopTransfer();
    ++generation_;
    readData_.clear();
    // A read passes empty image bytes; other modes pass Image.
    thread_ = std::make_unique<TDownUSBThread>(Mode == TransferMode::Read ? Bytes{} : Image, UsbImage, Mode, ChipType,
                                               *HidUsbManager, events(), Timings());
    thread_->Start();
    if (Mode == TransferMode::Write) {
        std::error_code ec;
        // The error_code overload makes a failed removal, such as a missing file, return quietly
        // instead of throwing.
        std::filesystem::remove(ResolveUserWritePath("data\\HistoryTemp.dat"), ec);
    }
}

TransferEvents TfrmDownProc::events() {
    QPointer<TfrmDownProc> self(this);
    const uint64_t gen = generation_;
    // Runs Work on the GUI thread while the dialog and this transfer still exist.
    auto post = [self, gen](auto Work) {
        QMetaObject::invokeMethod(
            self.data(), [self, gen, Work] { if (self && self->generation_ == gen) Work(*self); }, Qt::QueuedConnection);
    };
    TransferEvents e;
    e.Status = [post](const std::string& Text) {
        post([Text](TfrmDownProc& d) { d.ui.Label4->setText(FromCp936(Text)); });
    };
    e.Inform = [post](const std::string& Text) {
        post([Text](TfrmDownProc&) { ShowMessageBox(Text, GetLangText(TxtQuestionCaption), TMsgButtons::Ok); });
    };
    // Ask is queued without the generation check, so only a destroyed dialog skips the question.
    e.Ask = [self](const std::string& Text, std::shared_ptr<std::promise<bool>> Answer) {
        // An answer that never comes is released by the thread's stop.
        QMetaObject::invokeMethod(self.data(), [self, Text, Answer] {
            if (!self) return;
            const bool yes = ShowMessageBox(Text, GetLangText(TxtQuestionCaption), TMsgButtons::YesNo) == TMsgAnswer::Yes;
            // set_value throws future_error when the promise was already satisfied; that case is
            // swallowed.
            try {
                Answer->set_value(yes);
            } catch (const std::future_error&) {
            }
        }, Qt::QueuedConnection);
    };
    e.ReplySeen = [post](const Bytes* Reply) {
        // A null Reply counts as valid; otherwise the reply bytes are copied into the queued call
        // instead of keeping the pointer.
        const bool valid = Reply == nullptr;
        Bytes copy = valid ? Bytes{} : *Reply;
        post([valid, copy](TfrmDownProc& d) { d.replySeen(valid, copy); });
    };
    e.Progress = [post](int Position, int Max) {
        post([Position, Max](TfrmDownProc& d) {
            d.ui.ProgressBar1->setMaximum(std::max(Max, 1));
            // Max is raised to at least 1 and Position clamped into 0..Max; e.g. Position 120 with
            // Max 100 shows 100.
            d.ui.ProgressBar1->setValue(std::clamp(Position, 0, std::max(Max, 1)));
        });
    };
    e.Finished = [post](uint32_t Result, const Bytes& Data) {
        post([Result, Data](TfrmDownProc& d) { d.finished(Result, Data); });
    };
    return e;
}

void TfrmDownProc::replySeen(bool Valid, const Bytes& Reply) {
    if (Valid) {
        ui.Label3->setText(LangText(TxtReplySeen));
        return;
    }
    QString text = LangText(TxtErrorCode);
    // At most the first three bytes follow the error text, as two-digit upper-case hex; e.g. 0x0A,
    // 0xFF give "0A FF ".
    for (size_t i = 0; i < std::min<size_t>(3, Reply.size()); ++i)
        text += QString("%1 ").arg(Reply[i], 2, 16, QChar('0')).toUpper();
    ui.Label3->setText(text);
}

void TfrmDownProc::finished(uint32_t Result, const Bytes& Data) {
    StopTransfer();
    if (Result == 0) {
        // Calls QDialog::reject directly, bypassing this class's reject, so Cancelled stays false.
        QDialog::reject();
        return;
    }
    setPicture(3);
    watchTimer_.stop();
    if (Mode == TransferMode::Write) ui.Label4->setText(LangText(TxtProgrammed));
    if (Mode == TransferMode::Read) readData_ = Data;
    accept();
}

void TfrmDownProc::animate() {
    if (!HidUsbManager || !HidUsbManager->IsOpen()) {
        showNoDevice();
        return;
    }
    // frame_ alternates pictures 1 and 2 while a thread runs.
    if (Running()) setPicture(1 + (frame_++ % 2));
}

void TfrmDownProc::StopTransfer() {
    // The generation advances even without a thread, so queued reports of an ended transfer are
    // dropped too.
    ++generation_;
    if (!thread_) return;
    thread_->Terminate();
    thread_->Wait();
    thread_.reset();
}

void TfrmDownProc::ShowInformation(const QString& Text, const QString& Caption) {
    // Both strings pass through ToCp936, the form ShowMessageBox takes elsewhere in this file.
    ShowMessageBox(ToCp936(Text), ToCp936(Caption), TMsgButtons::Ok);
}

void TfrmDownProc::reject() {
    // Cancelled keeps a pending wait or start from going on once the timers are stopped.
    Cancelled = true;
    waitTimer_.stop();
    watchTimer_.stop();
    StopTransfer();
    QDialog::reject();
}

void TfrmDownProc::closeEvent(QCloseEvent* Event) {
    Cancelled = true;
    StopTransfer();
    waitTimer_.stop();
    watchTimer_.stop();
    QDialog::closeEvent(Event);
}

} // namespace irt
