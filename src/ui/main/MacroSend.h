#pragma once
// A macro key's test send: the packets of its steps, built on the GUI thread, go
// out on a worker one after the other, each after the macro pause, with the
// device claimed for the whole run. The window stays responsive, Cancel stops
// before the next step, and the end comes back to the GUI thread by a queued call.

#include <QObject>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/ByteIO.h"

namespace irt {

class TMyHIDUSBMange;

class TMacroSend : public QObject {
    Q_OBJECT
public:
    explicit TMacroSend(QObject* Parent = nullptr);
    // Stops a send under way and waits for its worker.
    ~TMacroSend() override;

    bool Running() const { return running_; }
    // Sends Packets through Device, which must outlive the send; false while
    // another send runs.
    bool Start(TMyHIDUSBMange& Device, std::vector<Bytes> Packets);
    // The send stops before its next step; Finished follows.
    void Cancel() { stop_ = true; }
    // The pause before each step (100 ms; tests lengthen it).
    static void SetPause(std::chrono::milliseconds Pause);

signals:
    // On the GUI thread: Sent of Total steps went out and were answered.
    void Finished(size_t Sent, size_t Total, bool Cancelled);

private:
    void finish(size_t Sent, size_t Total, bool Cancelled);
    std::thread worker_;
    std::atomic<bool> stop_{false};
    bool running_ = false;
};

} // namespace irt
