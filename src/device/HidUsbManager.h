#pragma once
// TMyHIDUSBMange: the program's device manager. Knows the twelve accepted
// adapters and which of them a model may use, switches learning on and off, turns
// learned-signal reports into pulse lists and sends packets (test codes).

#include <atomic>
#include <chrono>
#include <vector>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "device/HidTransport.h"
#include "device/LearnReports.h"
#include "protocol/IrTypes.h"

namespace irt {

// The accepted HID product names; the index is the ProductIndex.
const std::vector<std::string>& AcceptedProductNames();

class TMyHIDUSBMange : public THIDWRClass {
public:
    explicit TMyHIDUSBMange(std::shared_ptr<IHidBackend> Backend, MainThreadPoster Post = {});
    ~TMyHIDUSBMange() override;

    // A learned signal: durations in tenths of a microsecond, carrier in Hz.
    std::function<void(const UserStrArray& Durations, int32_t Carrier)> OnData;
    bool Learning() const { return learning_; }
    const UserStrArray& Durations() const { return last_.Durations; }
    int32_t Carrier() const { return last_.Carrier; }

    // Set 0: the IR family's adapters; set 1: the USB family's. Rescans at once.
    void SelectDeviceSet(int Set);
    void SetLearning(bool On);
    // Sends Bytes (behind the command header for product 11) in report-sized
    // chunks filled with FF and waits 300 ms for one reply. One packet at a time;
    // false at once while a transfer runs.
    bool SendPacket(const Bytes& Packet);
    // Sends Packets in order, each after a pause of Gap, with the device claimed
    // for the whole run: no other packet or transfer comes between them. Stops
    // before the next packet once Stop is set, and at the first packet the device
    // does not answer. The number sent and answered; 0 at once while a transfer
    // or another send holds the device. Safe from a worker thread.
    size_t SendPackets(const std::vector<Bytes>& Packets, std::chrono::milliseconds Gap, const std::atomic<bool>& Stop);
    // How long a packet's reply, or any device reply, is waited for.
    static constexpr int ReplyTimeoutMs = 300;
    using THIDWRClass::ReadReport;
    bool ReadReport(Bytes& Data) { return THIDWRClass::ReadReport(Data, ReplyTimeoutMs); }

    // True when the input was understood (a signal, an acknowledgement, or a
    // report that is dropped); false makes the listener re-arm learning.
    bool ParseLearnData(const Bytes& Data);

protected:
    void HandleInput(const Bytes& Data, bool& Handled) override;

private:
    // One packet, the device already claimed by the caller.
    bool sendClaimed(const Bytes& Packet);
    void deliver(LearnedSignal Signal, bool Forward);
    bool learning_ = false;
    LearnedSignal last_;
};

// Program-wide values shared by the main window and the transfer thread.
extern std::atomic<uint16_t> ExpectedModelId;
// Reading a remote skips its key data (config.ini [Config] IgnoreKey).
extern std::atomic<bool> IgnoreKey;
// Where the key data begin in the bytes of the last read; 0 when not read.
extern std::atomic<uint32_t> KeyDataOffset;
// Kind 0..4 of the last identified IR-family device.
extern std::atomic<uint8_t> DeviceKind;

// The one device manager of the program; the program creates it at start-up
// with the real backend, the transfer dialog may replace it.
extern std::unique_ptr<TMyHIDUSBMange> HidUsbManager;

} // namespace irt
