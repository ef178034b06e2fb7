#pragma once
// Shows an online task on its dialog: status texts in a label, bytes in a
// progress gauge, and the end of the run. The task calls its events on its worker
// thread; each is handed to the GUI thread by a queued call carrying owned copies,
// and is dropped when this object is gone. The dialog must stop the task before
// this object goes.

#include <QObject>
#include <cstdint>
#include <functional>

#include "online/OnlineTask.h"

class QLabel;
class QProgressBar;

namespace irt {

class TTaskProgress : public QObject {
    Q_OBJECT
public:
    // Finished runs on the GUI thread with whether the run succeeded.
    TTaskProgress(QLabel* Status, QProgressBar* Gauge, std::function<void(bool Done)> Finished, QObject* Parent);
    TTaskEvents Events();
    // Shows a status the GUI thread words itself, as the task's are shown.
    void ShowStatus(const QString& Text);

private:
    void showProgress(int64_t Now, int64_t Total);
    QLabel* status_;
    QProgressBar* gauge_;
    std::function<void(bool Done)> finished_;
};

} // namespace irt
