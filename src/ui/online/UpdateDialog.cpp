/*
 * Drives an UpdateRun from a dialog that has no close button. showEvent starts the run once when
 * AutoStart is set, and TTaskProgress carries its status, file progress and end back to the GUI
 * thread. StartUpdate stops any earlier run, resets the gauge and builds a new run from fresh
 * events and the program starter. At the end, finished reads the run's outcome: a started program
 * accepts the dialog, and any other outcome relabels the button.
 */
#include "ui/online/UpdateDialog.h"

#include <QFile>
#include <QTimer>

#include "ui/FormTranslator.h"
#include "ui/QtText.h"

namespace irt {

TfrmUpdate::TfrmUpdate(TProgramStarter Starter, QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      starter_(std::move(Starter)) {
    ui.setupUi(this);
    progress_ = new TTaskProgress(ui.Label1, ui.Gauge_process, [this](bool Done) { finished(Done); }, this);
    ApplyLanguage(this);
    connect(ui.BitBtn1, &QPushButton::clicked, this, &TfrmUpdate::reject);
}

TfrmUpdate::~TfrmUpdate() {
    if (run_) run_->Stop();
}

void TfrmUpdate::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    // AutoStart is cleared, so showing the dialog again does not start a second run.
    if (!AutoStart) return;
    AutoStart = false;
    QTimer::singleShot(0, this, &TfrmUpdate::StartUpdate);
}

void TfrmUpdate::StartUpdate() {
    if (run_) run_->Stop();
    ui.Gauge_process->setValue(0);
    ui.Gauge_process->show();
    ui.BitBtn1->setDefault(false);
    ui.BitBtn1->show();
    run_ = std::make_unique<UpdateRun>(progress_->Events(), starter_);
    run_->Start();
}

void TfrmUpdate::reject() {
    if (run_) run_->Abort();
    QDialog::reject();
}

void TfrmUpdate::finished(bool) {
    // An end that arrives after the dialog was rejected, or before any run exists, is ignored.
    if (!isVisible() || !run_) return;
    if (run_->Outcome() == UpdateRun::TOutcome::ProgramStarted) {
        accept();
        return;
    }
    // The folder as the file system names it, where the user is to go.
    if (run_->Outcome() == UpdateRun::TOutcome::ProgramSaved)
        progress_->ShowStatus(
            LangTextWith(ProgramSavedText, QFile::decodeName(QByteArray::fromStdString(run_->ProgramPath()))));
    ui.BitBtn1->setText(LangText(run_->ButtonText()));
    // Enter closes the ended run; while it runs, Enter must not abort it.
    ui.BitBtn1->setDefault(true);
}

} // namespace irt
