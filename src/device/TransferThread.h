#pragma once
// TDownUSBThread: writes a memory image into the remote, reads it back, or
// identifies the remote, over the HID transport. The IR family speaks 8-byte
// command frames with a sum byte, verified replies and an echoed block write;
// the USB family unsummed read frames and data frames behind a trailer.
// The thread works on its own copy of the image and tells its owner everything
// through TransferEvents; the Qt layer turns those into queued calls.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "device/HidTransport.h"
#include "device/ReadBack.h"

namespace irt {

struct TransferEvents {
    std::function<void(const std::string& Text)> Status;
    // An information box.
    std::function<void(const std::string& Text)> Inform;
    // A yes/no question: the owner sets the promise (true = Yes). Stopping the
    // thread stops the wait, so an unanswered question never blocks a join.
    std::function<void(const std::string& Text, std::shared_ptr<std::promise<bool>> Answer)> Ask;
    // A reply came: nullptr for a valid one, else the unexpected reply (its first
    // three bytes are shown as an error code).
    std::function<void(const Bytes* Reply)> ReplySeen;
    std::function<void(int Position, int Max)> Progress;
    // The end of the job: Result 0 is a failure or refusal; a write gives a
    // non-zero count, a read the bytes read. Sent once, never after a stop.
    std::function<void(uint32_t Result, const Bytes& Data)> Finished;
};

// Pauses and limits in milliseconds; tests shorten the long pauses.
struct TransferTimings {
    int Reply = 300;
    int UsbRead = 200;
    int NoDevice = 300;
    int BlockNoDevice = 200;
    int Mismatch = 400;
    int WriteRetry = 10;
    int DevicePoll = 500;
    int UsbStart = 1000;
    int UsbData = 1200;
    int NotIdentified = 1500;
    int Retry = 1000;
    int EndFrameGap = 200;
    // A stretch without a frame answered for the first time ends the job as
    // failed (a silent or gone device, or one that keeps getting a frame wrong).
    int NoProgress = 20000;
};

// A USB read range is passed over at most this many times, straight and crossed
// in turn, to get a straight and a crossed pass that agree.
constexpr int kUsbReadPasses = 6;

enum class TransferMode : uint8_t { Write = 0, Read = 2, ShowDeviceId = 4 };

class TDownUSBThread {
public:
    TDownUSBThread(const Bytes& Image, bool UsbImage, TransferMode Mode, uint8_t ExpectedKind, THIDWRClass& Device,
                   TransferEvents Events, TransferTimings Timings = {});
    ~TDownUSBThread();
    TDownUSBThread(const TDownUSBThread&) = delete;
    TDownUSBThread& operator=(const TDownUSBThread&) = delete;

    void Start();
    // Asks the thread to stop and wakes every pause and question; Wait joins it.
    void Terminate();
    void Wait();
    bool Terminated() const { return stop_; }
    uint32_t DeviceId() const { return deviceId_; }

private:
    void execute();
    // IR family.
    bool exchange(const std::vector<Bytes>& Frames, bool Command, Bytes& Data);
    bool readSignature();
    // False when the device header could not be taken: headerFailure_ says why
    // (None when the job has already said so: a remote of another kind).
    bool identifyDevice(bool WriteMode);
    bool readHeader();
    bool unanswered();
    void writeImage();
    void readImage();
    void readDeviceInfo();
    void stampImage(Bytes& Copy) const;
    bool prepareKind4();
    uint32_t blockWrite();
    void sendEndFrame();
    // USB family. Every step of a read ends in TReadFailure::None (read) or its cause.
    TReadFailure readUsbHeader();
    void writeUsbImage();
    void readUsbImage();
    uint32_t usbWrite();
    TReadFailure readUsbArea(Bytes& Out, TReadDamage& Damage);
    TReadFailure readUsbBlock(size_t A, size_t B, Bytes& Out);
    // How one pass over a range ended.
    enum class UsbPass {
        Read,       // every frame answered in its place: the pass can be compared
        OutOfPlace, // a reply came out of its place (queued before its frame or after the pass)
        Differs,    // a byte that came in two replies of the pass came differently
        Silent,     // a frame went unanswered four times in a row
        Gone,       // the remote went away or a frame did not go out
    };
    UsbPass usbReadPass(size_t From, size_t Length, bool Crossed, Bytes& Out);
    UsbPass usbFrame(size_t Address, Bytes& Reply);
    TReadFailure usbRead(size_t From, size_t Length, Bytes& Out);
    TReadFailure silence() const;
    void sayReadFailure(TReadFailure Failure);
    void sayWriteFailure(TReadFailure Failure);
    bool drainInput();
    size_t usbHeaderAddress() const;
    size_t usbAreaOffset() const;
    size_t usbReadEnd() const;
    bool usbImageFits() const;

    enum class SendStep { Sent, Again, Restart, Stalled };
    SendStep sendFrame(const Bytes& Frame, int NoDevicePause);
    bool write(const Bytes& Frame);
    bool read(Bytes& Reply, int TimeoutMs);
    bool sleepFor(int Ms);
    bool ask(const std::string& Text);
    void status(const std::string& Text);
    void showProgress();
    void stepProgress(int Done);
    bool budgetStep();
    void pauseAfterMismatch();
    void finish(uint32_t Result, const Bytes& Data = {});
    void showNotIdentified(int StatusText);
    bool progressStalled() const;
    void progressMade();
    void startRun();

    Bytes image_;
    bool usb_;
    TransferMode mode_;
    uint8_t expectedKind_;
    THIDWRClass& device_;
    TransferEvents ev_;
    TransferTimings t_;
    bool skipModelQuestion_ = false;

    int progress_ = 0, progressMax_ = 0;
    uint32_t deviceId_ = 0;
    uint8_t sizeCode_ = 0;
    Bytes info_, header_, usbHeader_;
    std::chrono::steady_clock::time_point lastProgress_;
    int furthest_ = 0; // the furthest frame answered in the running exchange
    bool deviceAway_ = false;
    bool writeFailed_ = false; // the last frame did not go out
    bool answered_ = false;     // the remote has answered a frame of this job
    TReadFailure headerFailure_ = TReadFailure::None; // why the device header was not taken
    bool finished_ = false;

    std::atomic<bool> stop_{false};
    std::mutex m_;
    std::condition_variable cv_;
    std::thread thread_;
};

// The kind of an IR-family device from its two signature bytes.
uint8_t DeviceKindFromSignature(uint8_t A, uint8_t B);

} // namespace irt
