#pragma once
// One running program per user: a lock file and a local socket in a folder only
// the user can reach. A second start asks the running one to come to the front
// (waiting while it still loads) and ends; the running one answers with the device
// family it works for, so that a start for the other family can say so.

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

namespace irt {

// The user's private runtime folder for the program ($XDG_RUNTIME_DIR/<program>,
// else the temporary folder's "<program>-<uid>"), made 0700; empty when it cannot
// be made or belongs to someone else or is open to others.
QString PrivateRuntimeFolder();

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    // Family: the device family this start works for ("ir" or "usb").
    explicit TSingleInstance(QString Folder, QString Family = "ir", QObject* Parent = nullptr);
    ~TSingleInstance() override;

    // True when no other instance runs: this one then holds the lock.
    bool Acquire();
    // Asks the running instance to come to the front; waits up to TimeoutMs for it
    // to listen. False when it never answered; else RunningFamily (when given) is
    // the family it works for.
    bool ActivateRunning(int TimeoutMs, QString* RunningFamily = nullptr);
    // Starts answering later starts (once the main window exists).
    bool Listen();

signals:
    void ActivateRequested();

private:
    QString folder_;
    QString family_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer server_;
};

} // namespace irt
