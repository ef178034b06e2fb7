#pragma once
// The wait window of a remote call (log-in, upload, administrator's delete): the
// call runs on a worker thread while this window stays modal and the program keeps
// painting; Cancel (or Escape, or closing it) stops the call, which ends within a
// fraction of a second. Installed into the online core as its call runner.

#include <QDialog>
#include <atomic>
#include <functional>
#include <string>

#include "ui_RemoteCallWindow.h"

namespace irt {

class TRemoteCallWindow : public QDialog {
    Q_OBJECT
public:
    TRemoteCallWindow(const QString& Text, std::atomic<bool>& Cancel, QWidget* Parent = nullptr);
    Ui::TRemoteCallWindow& Form() { return ui; }
    // Closing asks the call to stop; the window goes when the call has ended.
    void reject() override;
    void CallEnded() { QDialog::accept(); }

private:
    Ui::TRemoteCallWindow ui;
    std::atomic<bool>& cancel_;
};

// Runs Work on a worker thread behind the window; returns once Work has ended.
void RunRemoteCallInWindow(const std::string& WaitText, const std::function<void()>& Work,
                           std::atomic<bool>& Cancel);
// Makes the online core run its remote calls so (nullptr-safe to undo with
// SetRemoteCallRunner(nullptr)).
void InstallRemoteCallWindow();

} // namespace irt
