/*
 * Sends a macro's test packets on one worker thread at a time. Start joins any finished worker,
 * raises running_, clears stop_ and starts a thread that sends every packet with the pause read at
 * that moment. finish is queued back to the GUI thread; it joins the thread, clears running_ and
 * emits Finished.
 */
#include "ui/main/MacroSend.h"

#include "device/HidUsbManager.h"

namespace irt {

namespace {
// Shared by every sender and read once per Start, so SetPause changes only the sends started after
// it.
std::atomic<int64_t> PauseMs{100};
} // namespace

void TMacroSend::SetPause(std::chrono::milliseconds Pause) { PauseMs = Pause.count(); }

TMacroSend::TMacroSend(QObject* Parent) : QObject(Parent) {}

TMacroSend::~TMacroSend() {
    stop_ = true;
    if (worker_.joinable()) worker_.join();
}

bool TMacroSend::Start(TMyHIDUSBMange& Device, std::vector<Bytes> Packets) {
    if (running_) return false;
    if (worker_.joinable()) worker_.join();
    running_ = true;
    stop_ = false;
    const auto pause = std::chrono::milliseconds(PauseMs.load());
    worker_ = std::thread([this, &Device, packets = std::move(Packets), pause] {
        const size_t sent = Device.SendPackets(packets, pause, stop_);
        const bool cancelled = stop_;
        // Dropped by Qt if this object is gone; the destructor joins before that.
        QMetaObject::invokeMethod(
            this, [this, sent, total = packets.size(), cancelled] { finish(sent, total, cancelled); },
            Qt::QueuedConnection);
    });
    return true;
}

void TMacroSend::finish(size_t Sent, size_t Total, bool Cancelled) {
    if (worker_.joinable()) worker_.join();
    running_ = false;
    emit Finished(Sent, Total, Cancelled);
}

} // namespace irt
