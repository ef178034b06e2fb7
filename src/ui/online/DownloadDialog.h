#pragma once
// The two download dialogs "Downloading share database": the share list or one
// shared file of share service A (TfrmDownShare), and the owner database of share
// service B (TfrmTeleDownShare). Each runs its download task once it is on
// screen, shows its status and progress, and closes with Accepted when the task
// succeeded; Abort (or closing it) cancels the task and closes with Rejected.

#include <QDialog>
#include <memory>

#include "online/ShareDownload.h"
#include "online/TeleDownload.h"
#include "ui/online/TaskProgress.h"
#include "ui_DownloadDialog.h"

namespace irt {

class TDownloadDialog : public QDialog {
    Q_OBJECT
public:
    ~TDownloadDialog() override;
    // Stops a running download and starts a new one.
    void StartDownload();
    // Cancels the download and waits for its thread (a fraction of a second).
    void StopDownload();
    Ui::TDownloadForm& Form() { return ui; }
    void reject() override;

protected:
    TDownloadDialog(const char* FormName, QWidget* Parent);
    virtual std::unique_ptr<OnlineTask> makeTask(TTaskEvents Events) = 0;
    void showEvent(QShowEvent* Event) override;

private:
    void finished(bool Done);
    Ui::TDownloadForm ui;
    // A child: it goes after the destructor has stopped the task.
    TTaskProgress* progress_ = nullptr;
    std::unique_ptr<OnlineTask> task_;
    bool started_ = false;
};

class TfrmDownShare : public TDownloadDialog {
    Q_OBJECT
public:
    // ShareId: the decimal share id of a single file.
    TfrmDownShare(ShareDownload::Mode Mode, std::string ShareId, QWidget* Parent = nullptr);
    // After Accepted: the whole list reply, or the code file alone.
    const Bytes& Result() const;

protected:
    std::unique_ptr<OnlineTask> makeTask(TTaskEvents Events) override;

private:
    ShareDownload::Mode mode_;
    std::string shareId_;
    ShareDownload* download_ = nullptr;
};

// Accepted means the owner database file has been replaced.
class TfrmTeleDownShare : public TDownloadDialog {
    Q_OBJECT
public:
    explicit TfrmTeleDownShare(QWidget* Parent = nullptr);

protected:
    std::unique_ptr<OnlineTask> makeTask(TTaskEvents Events) override;
};

} // namespace irt
