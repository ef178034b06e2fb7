#pragma once
// The dialog "Update data": runs the update (UpdateRun) once it is on screen with
// AutoStart set, shows each step and the progress of each file, and ends with a
// button to close it, which then answers Enter (while the run goes on, Enter
// does not abort it).
// Accepted means a program update was started and the main window is to close;
// Abort (or closing it) cancels and closes with Rejected.

#include <QDialog>
#include <memory>

#include "online/UpdateRun.h"
#include "ui/online/TaskProgress.h"
#include "ui_UpdateDialog.h"

namespace irt {

class TfrmUpdate : public QDialog {
    Q_OBJECT
public:
    // Starter: how a signed program update is started.
    explicit TfrmUpdate(TProgramStarter Starter = StartProgramFile, QWidget* Parent = nullptr);
    ~TfrmUpdate() override;

    bool AutoStart = false;
    void StartUpdate();
    Ui::TUpdateForm& Form() { return ui; }
    // The run, once started (its outcome and report after the end).
    const UpdateRun* Run() const { return run_.get(); }
    void reject() override;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void finished(bool Done);
    Ui::TUpdateForm ui;
    TProgramStarter starter_;
    // A child: it goes after the destructor has stopped the run.
    TTaskProgress* progress_ = nullptr;
    std::unique_ptr<UpdateRun> run_;
};

} // namespace irt
