#pragma once
// THIDWRClass: the one road to the remote's USB adapter. Finds the device by its
// HID product string among the accepted names, writes and reads fixed-length
// reports with time-outs, rescans when devices come and go, and runs the
// listening thread that collects learned-signal reports for the main thread.

#include <atomic>
#include <bitset>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "device/HidBackend.h"

namespace irt {

// Runs a piece of work on the main thread. The Qt layer queues it; the default
// runs it at once on the calling thread.
using MainThreadPoster = std::function<void(std::function<void()>)>;

// The open device as one value: its handle with the report lengths and product
// it was opened with. Whoever works from one link writes and reads in that
// device's lengths, whatever the main thread reopens meanwhile.
struct THidLink {
    std::shared_ptr<IHidDevice> Device;
    size_t WriteLength = 0;
    size_t ReadLength = 0;
    int ProductIndex = -1;
    explicit operator bool() const { return Device != nullptr; }
};

class THIDWRClass {
public:
    // A null backend stands for a machine without a HID stack: no device is ever found.
    explicit THIDWRClass(std::shared_ptr<IHidBackend> Backend, MainThreadPoster Post = {});
    virtual ~THIDWRClass();
    THIDWRClass(const THIDWRClass&) = delete;
    THIDWRClass& operator=(const THIDWRClass&) = delete;

    // Accepted product names; the index of a name is the ProductIndex of a device
    // carrying it. Only the indices in EnabledNames are opened.
    std::vector<std::string> NameList;
    std::bitset<256> EnabledNames;
    // Fired on the main thread after a rescan that opened (true) or lost (false) the device.
    std::function<void(bool)> OnChange;

    int ProductIndex() const { return productIndex_; }
    size_t WriteLength() const { return Link().WriteLength; }
    size_t ReadLength() const { return Link().ReadLength; }
    // A copy of the open device and its lengths, safe to take on any thread.
    THidLink Link() const;
    uint32_t DeviceInstance() const { return deviceInstance_; }
    int LearnMode() const { return learnMode_; }
    bool Listening() const { return listener_ != nullptr; }

    bool CanStopLearning() const { return productIndex_ > 3; }
    bool CanLearnFar() const { return productIndex_ == 7 || productIndex_ == 9 || productIndex_ == 11; }
    bool LearnsContinuously() const { return productIndex_ == 9 || productIndex_ == 11; }
    bool CanSendCode() const { return productIndex_ >= 2 && productIndex_ <= 11; }
    // Product 11 takes its commands behind the 8-byte command header.
    bool UsesCommandHeader() const { return UsesCommandHeader(productIndex_); }
    static bool UsesCommandHeader(int Product) { return Product == 11; }

    bool IsOpen() const;
    // The first present device with an enabled name; within one device the highest
    // matching index wins. Handle stays open on success.
    bool FindDevice(uint32_t& Instance, std::unique_ptr<IHidDevice>& Handle, int& Index);
    bool Open();
    void Close();
    // Probes and reopens when the device came, went or changed; fires OnChange then.
    void Rescan();
    // A device node came or went (any thread): rescans on the main thread. A change
    // that arrives while a rescan runs makes one more rescan after it.
    void DeviceChanged();

    // One report of WriteLength bytes: report id 0, then Data cut or padded with zeros.
    bool WriteReport(const Bytes& Data) { return WriteReport(Link(), Data); }
    // One report of ReadLength bytes (report id first), waiting up to TimeoutMs.
    bool ReadReport(Bytes& Data, int TimeoutMs) { return ReadReport(Link(), Data, TimeoutMs); }
    // The same on the device of Link, in its lengths; false once it is gone.
    static bool WriteReport(const THidLink& Link, const Bytes& Data);
    static bool ReadReport(const THidLink& Link, Bytes& Data, int TimeoutMs);
    // Every read here has its own time-out, so nothing stays pending to cancel.
    void CancelPending() {}

    // A transfer holds the device for its whole run, so that no packet sent from
    // the main thread lands between its frames; a packet send only tries.
    std::unique_lock<std::mutex> ClaimForTransfer() { return std::unique_lock<std::mutex>(transferMutex_); }
    std::unique_lock<std::mutex> TryClaim() { return std::unique_lock<std::mutex>(transferMutex_, std::try_to_lock); }

    void SetListening(bool On);
    void StartListening();
    void StopListening();
    void SetLearnMode(int Mode);
    bool SendLearnCommand();
    bool SendStopCommand();
    bool SendHeaderCommand(bool WithMode);

protected:
    // What product 11 expects in front of every command.
    static const Bytes& CommandHeader();
    // The bytes the listening thread collected, on the main thread.
    virtual void HandleInput(const Bytes& Data, bool& Handled);
    virtual void ApplyLearnMode();
    void Post(std::function<void()> Work);

private:
    struct Listener;
    void rescanWhileChanging();
    void listen(Listener& L);

    std::shared_ptr<IHidBackend> backend_;
    MainThreadPoster post_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    // Copied by other threads (the device monitor's); never changed after construction.
    const std::weak_ptr<int> aliveToken_ = alive_;

    mutable std::mutex deviceMutex_;
    std::mutex transferMutex_;
    // Guarded by deviceMutex_: the handle and its lengths change together.
    THidLink link_;
    std::atomic<int> productIndex_{-1};
    uint32_t deviceInstance_ = 0;
    std::atomic<int> learnMode_{1};

    bool firstScan_ = true; // until a real device change, every rescan reopens
    bool rescanning_ = false;
    bool rescanAgain_ = false;

    std::shared_ptr<Listener> listener_;
};

} // namespace irt
