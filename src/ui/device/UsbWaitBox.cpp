/*
 * Holds a modal box until the device changes, a product-3 device yields a report, or the time
 * limit passes. showEvent starts a polling timer and replaces HidUsbManager's OnChange with a hook
 * that accepts the box. done stops the timer and restores the saved handler, so each accept or
 * reject undoes the hook.
 */
#include "ui/device/UsbWaitBox.h"

#include <QPointer>

#include "device/HidUsbManager.h"
#include "ui/FormTranslator.h"

namespace irt {

namespace {

constexpr int ReportProduct = 3;
// These limits are module-wide, so SetLimits changes every later box.
int limitMs = 30000;
int tickMs = 1000;

} // namespace

void TfrmUSBMsg::SetLimits(int LimitMs, int TickMs) {
    limitMs = LimitMs;
    tickMs = TickMs;
}

TfrmUSBMsg::TfrmUSBMsg(QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
    ui.setupUi(this);
    ApplyLanguage(this);
    connect(&timer_, &QTimer::timeout, this, &TfrmUSBMsg::tick);
}

void TfrmUSBMsg::showEvent(QShowEvent* Event) {
    timer_.start(tickMs);
    shown_.start();
    // hooked_ keeps a second showing from saving the hook itself as the handler to restore.
    if (HidUsbManager && !hooked_) {
        // Any device change (unplugged, plugged in again) ends the wait.
        savedOnChange_ = HidUsbManager->OnChange;
        QPointer<TfrmUSBMsg> self(this);
        HidUsbManager->OnChange = [self](bool) {
            // The accept is queued to the box's thread and runs only if the box still exists.
            if (self) QMetaObject::invokeMethod(self.data(), [self] { if (self) self->accept(); }, Qt::QueuedConnection);
        };
        hooked_ = true;
    }
    QDialog::showEvent(Event);
}

void TfrmUSBMsg::tick() {
    // elapsed counts from the latest showing; e.g. with the 30000 ms default, the first tick past
    // 30 s accepts.
    if (shown_.elapsed() > limitMs) {
        accept();
        return;
    }
    Bytes report;
    if (HidUsbManager && HidUsbManager->IsOpen() && HidUsbManager->ProductIndex() == ReportProduct &&
        HidUsbManager->ReadReport(report))
        accept();
}

void TfrmUSBMsg::done(int Result) {
    timer_.stop();
    if (hooked_ && HidUsbManager) HidUsbManager->OnChange = std::move(savedOnChange_);
    hooked_ = false;
    QDialog::done(Result);
}

void ShowUsbWaitBox(QWidget* Parent) {
    TfrmUSBMsg box(Parent);
    box.setObjectName("frmUSBMsg");
    box.exec();
}

} // namespace irt
