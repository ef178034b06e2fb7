#pragma once
// A software remote with its USB adapter, behind the same IHidBackend the real
// transport uses. It answers the IR family's command frames, the USB family's
// read and write sequences, learning and test sends as the device contract
// lists them; every choice the contract leaves open is an option here, and fault
// switches make it lose, delay, damage or refuse replies.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <mutex>
#include <string>
#include <vector>

#include "device/HidBackend.h"
#include "protocol/IrTypes.h"

namespace irt::sim {

enum class Fault {
    LoseReply,    // the frame is taken but no reply comes
    StaleReply,   // an old reply is read before the right one
    BadSum,       // the reply's sum byte is wrong
    WrongEcho,    // an IR reply, rightly summed, that echoes another frame
    Refuse,       // the reply AA 00 00 ...
    Unplug,       // the device goes away at this frame
    Silent,       // no reply from here on
    LateReply,    // the reply comes, but only after LateBy
};

struct FaultAt {
    Fault Kind;
    int Frame;     // 0-based count of frames the device has taken
    int Times = 1; // consecutive frames it hits
};

struct RemoteOptions {
    std::string Product;
    size_t InputLength = 9;  // with the report id
    size_t OutputLength = 9;
    // Each reply becomes readable this long after its frame arrived.
    std::chrono::microseconds PollInterval{0};
    // IR family: command space (info block, signature) and memory.
    uint8_t Signature[2] = {0x08, 0x08};
    uint8_t SizeCode = 0x08; // 4096 bytes
    uint32_t DeviceId = 0x00C0FFEE;
    // USB family: products 5, 6 and 8 keep their device header at 0 and areas at
    // +768 in 16 KB (room for the largest image of a model with macro keys);
    // the others keep it at 8,176, the end of their 8 KB.
    bool LowHeader = false;
    std::vector<FaultAt> Faults;
    // How long a late reply is held back (past the host's read time-out).
    std::chrono::microseconds LateBy{std::chrono::milliseconds(250)};
    // IR block write: the data frame of this index is never stored and always
    // answered wrong (a remote that keeps getting one frame wrong); -1 for none.
    int WrongBlockFrame = -1;
    // A link that loses a reply now and then: each reply is lost with a chance of
    // one in LoseOneIn (0: never), drawn from LossSeed.
    int LoseOneIn = 0;
    uint32_t LossSeed = 1;
    // USB family: a fault tied to an address, not to a frame: every read reply
    // passes through it with the address its frame asked.
    std::function<void(size_t Address, std::vector<uint8_t>& Reply)> UsbReplyDamage;
    // IR family: the same for the four data bytes a memory read gives, before the reply is summed.
    std::function<void(size_t Address, std::vector<uint8_t>& Data)> IrReplyDamage;
};

class SimulatedRemote {
public:
    explicit SimulatedRemote(RemoteOptions Options);

    const RemoteOptions& Options() const { return opt_; }
    // IR-family memory as the device's address space (the image lies at 16).
    std::vector<uint8_t>& Memory() { return memory_; }
    // Info block bytes of the command space (kinds 1..3 raw, kind 0 as stored).
    std::vector<uint8_t>& CommandSpace() { return command_; }
    void SetModelWordHighFirst(uint16_t ModelId);    // at address 8, kinds 1, 2 and 4
    void SetModelWordAt12(const uint8_t Word[4]);     // at address 12, kinds 0 and 3
    // Kind 0 stores each info byte spread over the four data bytes of a word.
    void SetKind0InfoBlock(const std::vector<uint8_t>& Info);
    // USB family: memory with the device header where the product keeps it.
    std::vector<uint8_t>& UsbMemory() { return usbMemory_; }
    size_t UsbHeaderAddress() const { return opt_.LowHeader ? 0 : 8176; }
    size_t UsbAreaOffset() const { return opt_.LowHeader ? 768 : 0; }

    // Sends a learned signal as the device does after a learn-start: a timing
    // table (packed groups for product 11, Packed set) cut into input reports.
    void Learn(const UserStrArray& Durations, int32_t Carrier, bool Packed);

    // What the device has been sent.
    const std::vector<std::vector<uint8_t>>& Frames() const { return frames_; }
    const std::vector<uint8_t>& LastPacket() const { return lastPacket_; }
    int LearnStarts() const { return learnStarts_; }
    // Frames taken so far, answered or not; safe to ask while a host sends.
    int FramesTaken();
    // Replies sent so far: each one cost the host a polling interval.
    int RepliesSent() const { return repliesSent_; }
    int LastLearnMode() const { return lastMode_; }
    bool Plugged() const { return plugged_.load(); }
    // Faults from here on: their frames count from the next frame taken.
    void SetFaults(std::vector<FaultAt> Faults);
    void SetPlugged(bool On);

    // Backend side.
    bool Take(const std::vector<uint8_t>& Report);
    HidReadResult Give(std::vector<uint8_t>& Report, int TimeoutMs);

private:
    using Clock = std::chrono::steady_clock;
    void reply(std::vector<uint8_t> Payload);
    void enqueue(Clock::time_point At, std::vector<uint8_t> Payload);
    bool applyFaults(std::vector<uint8_t>& Payload, Clock::time_point& At);
    void frame(const std::vector<uint8_t>& f);
    void irRead(const std::vector<uint8_t>& f);
    void blockFrame(const std::vector<uint8_t>& f);
    void usbFrame(const std::vector<uint8_t>& f);
    void packetBytes(const std::vector<uint8_t>& f);

    RemoteOptions opt_;
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::pair<Clock::time_point, std::vector<uint8_t>>> replies_;
    std::vector<uint8_t> memory_, command_, usbMemory_;
    std::vector<std::vector<uint8_t>> frames_;
    std::vector<uint8_t> lastReply_, packet_, lastPacket_;
    std::atomic<bool> plugged_{true};
    bool silent_ = false;
    int taken_ = 0;
    std::atomic<int> repliesSent_{0};
    std::mt19937 loss_;
    int learnStarts_ = 0, lastMode_ = -1;
    // An armed device does not acknowledge a repeated learn-start; a learned
    // signal or the stop report disarms it.
    bool armed_ = false;
    // Block write (IR) and data frames (USB) in progress.
    int blockFrames_ = -1, blockDone_ = 0, blockLast_ = 0;
    int usbStage_ = 0; // 1 announced, 2 first trailer half, 3 data
    std::vector<uint8_t> usbTrailer_, usbData_;
    size_t usbExpected_ = 0;
};

class DeviceSimulator : public IHidBackend {
public:
    std::shared_ptr<SimulatedRemote> Plug(RemoteOptions Options);
    void Unplug(const std::shared_ptr<SimulatedRemote>& Remote);
    // Plugs the same remote in again under a new instance number.
    void Replug(const std::shared_ptr<SimulatedRemote>& Remote);

    std::vector<HidDeviceInfo> Enumerate() override;
    std::unique_ptr<IHidDevice> Open(const HidDeviceInfo& Info) override;

private:
    struct Slot {
        std::shared_ptr<SimulatedRemote> Remote;
        uint32_t Instance;
    };
    std::mutex m_;
    std::vector<Slot> slots_;
    uint32_t nextInstance_ = 1;
};

} // namespace irt::sim
