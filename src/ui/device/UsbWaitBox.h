#pragma once
// TfrmUSBMsg: the small modal box shown after learning was switched off on an
// adapter that cannot be told to stop: it waits until the remote leaves learning
// (a device change, a report from product 3) or 30 seconds have passed.

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>

#include "ui_UsbWaitBox.h"

namespace irt {

class TfrmUSBMsg : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUSBMsg(QWidget* Parent = nullptr);
    // Tests shorten the wait.
    static void SetLimits(int LimitMs, int TickMs);
    Ui::TfrmUSBMsg& Form() { return ui; }

protected:
    void showEvent(QShowEvent* Event) override;
    void done(int Result) override;

private:
    void tick();
    Ui::TfrmUSBMsg ui;
    QTimer timer_;
    QElapsedTimer shown_;
    std::function<void(bool)> savedOnChange_;
    bool hooked_ = false;
};

// Shows the box modally.
void ShowUsbWaitBox(QWidget* Parent);

} // namespace irt
