#pragma once
// TfrmDownProc: the modal progress dialog of every USB transfer (program, read,
// device id). It waits for the device, runs TDownUSBThread on a copy of the
// image, shows the thread's texts, questions and progress, and closes with
// Accepted when the thread reports success. Cancel stops the thread at once.

#include <QDialog>
#include <QTimer>
#include <cstdint>
#include <memory>

#include "device/TransferThread.h"
#include "ui_TransferDialog.h"

namespace irt {

class TfrmDownProc : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDownProc(QWidget* Parent = nullptr);
    ~TfrmDownProc() override;

    // Set by the window before each showing.
    TransferMode Mode = TransferMode::Write;
    bool UsbImage = false;
    bool Cancelled = false;
    Bytes Image;          // what a programming writes
    uint8_t ChipType = 0; // the device kind the model expects

    // The bytes of a successful read.
    const Bytes& ReadData() const { return readData_; }
    bool Running() const { return thread_ != nullptr; }
    void StopTransfer();
    // Shorter pauses for tests and benchmarks.
    static void SetTimings(const TransferTimings& Timings);
    // Shows a box of the window (a read's key data failed their check) on top of this dialog.
    void ShowInformation(const QString& Text, const QString& Caption);

    Ui::TfrmDownProc& Form() { return ui; }

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

public slots:
    void reject() override;

private:
    void startWhenDeviceOpen();
    void startTransfer();
    void showNoDevice();
    void setPicture(int Index);
    void animate();
    TransferEvents events();
    void finished(uint32_t Result, const Bytes& Data);
    void replySeen(bool Valid, const Bytes& Reply);

    Ui::TfrmDownProc ui;
    QTimer waitTimer_;
    QTimer watchTimer_;
    std::unique_ptr<TDownUSBThread> thread_;
    Bytes readData_;
    int language_ = 0; // the language the texts were last put in
    // Calls the thread queued before a stop carry an older generation and are dropped.
    uint64_t generation_ = 0;
    int frame_ = 0;
};

} // namespace irt
