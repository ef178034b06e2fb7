/*
 * Runs a download task inside a dialog that has no system buttons, with each subclass supplying
 * the task through makeTask. TTaskProgress carries the task's worker-thread status, progress and
 * end back to the GUI thread, where the end arrives in finished. showEvent schedules StartDownload
 * once the dialog is on screen, and StartDownload stops any earlier task before building a new one
 * from fresh events. The button, or closing the window, aborts the task and rejects the dialog; a
 * successful end accepts it, while a failed end leaves it open with its button relabelled.
 */
#include "ui/online/DownloadDialog.h"

#include <QTimer>

#include "ui/FormTranslator.h"
#include "ui/QtText.h"

namespace irt {

namespace {
constexpr int32_t TxtWaiting = 71;
constexpr int32_t TxtClose = 42;
constexpr Qt::WindowFlags NoSystemButtons =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint;
} // namespace

TDownloadDialog::TDownloadDialog(const char* FormName, QWidget* Parent)
    : QDialog(Parent, NoSystemButtons) {
    ui.setupUi(this);
    // Each run's end reaches finished through this object, on the GUI thread.
    progress_ = new TTaskProgress(ui.labStatus, ui.Gauge_process, [this](bool Done) { finished(Done); }, this);
    setObjectName(FormName);
    ApplyLanguage(this);
    ui.labStatus->setText(LangText(TxtWaiting));
    connect(ui.BitBtn1, &QPushButton::clicked, this, &TDownloadDialog::reject);
}

TDownloadDialog::~TDownloadDialog() { StopDownload(); }

void TDownloadDialog::StartDownload() {
    // Stopping first keeps at most one task running, and the old task object is replaced only
    // after its thread has been waited for.
    StopDownload();
    ui.Gauge_process->setValue(0);
    // Each task gets a new set of events from progress_, all of which post back into the same
    // label and gauge.
    task_ = makeTask(progress_->Events());
    task_->Start();
}

void TDownloadDialog::StopDownload() {
    if (task_) task_->Stop();
}

void TDownloadDialog::reject() {
    // The task is cancelled with Abort and stays in task_, so the destructor's StopDownload still
    // reaches it.
    if (task_) task_->Abort();
    QDialog::reject();
}

void TDownloadDialog::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    // started_ keeps a dialog that is hidden and shown again from starting a second download.
    if (started_) return;
    started_ = true;
    // Starts once the dialog is on screen.
    QTimer::singleShot(0, this, &TDownloadDialog::StartDownload);
}

void TDownloadDialog::finished(bool Done) {
    // An end that arrives after the dialog was rejected or hidden changes nothing, so a cancelled
    // run never becomes Accepted.
    if (!isVisible()) return;
    if (Done) {
        ui.BitBtn1->hide();
        accept();
        return;
    }
    // The status tells why; the user closes the dialog.
    ui.BitBtn1->setText(LangText(TxtClose));
}

TfrmDownShare::TfrmDownShare(ShareDownload::Mode Mode, std::string ShareId, QWidget* Parent)
    : TDownloadDialog("frmDownShare", Parent), mode_(Mode), shareId_(std::move(ShareId)) {
    // Only the share dialog hides the tips label; the owner-database dialog leaves the form as
    // designed.
    Form().labTips->hide();
}

std::unique_ptr<OnlineTask> TfrmDownShare::makeTask(TTaskEvents Events) {
    auto task = std::make_unique<ShareDownload>(mode_, shareId_, std::move(Events));
    // download_ borrows the task that task_ will own, and Result falls back to an empty static
    // Bytes before the first run.
    download_ = task.get();
    return task;
}

const Bytes& TfrmDownShare::Result() const {
    static const Bytes none;
    return download_ ? download_->Result() : none;
}

TfrmTeleDownShare::TfrmTeleDownShare(QWidget* Parent) : TDownloadDialog("frmTeleDownShare", Parent) {}

std::unique_ptr<OnlineTask> TfrmTeleDownShare::makeTask(TTaskEvents Events) {
    return std::make_unique<TeleDownload>(std::move(Events));
}

} // namespace irt
