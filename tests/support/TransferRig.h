#pragma once
// A remote on the simulator, images to write into it, and an owner that
// gathers what the transfer thread reports: shared by tests and benchmarks.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "device/DeviceRecords.h"
#include "device/HidUsbManager.h"
#include "device/TransferThread.h"
#include "support/DeviceSimulator.h"
#include "support/WaitUntil.h"

namespace irt::sim {

constexpr uint16_t kIrModel = 0x0101;  // "IR-4 Universal" of the shipped model file
constexpr uint16_t kUsbModel = 0x0201; // "USB-6 Universal"

// The thread's pauses shortened for the simulator, which answers at once.
inline TransferTimings ShortPauses() {
    TransferTimings t;
    t.Mismatch = 5;
    t.UsbStart = 5;
    t.UsbData = 5;
    t.NotIdentified = 5;
    t.Retry = 5;
    t.EndFrameGap = 5;
    t.Reply = 60;
    t.UsbRead = 40;
    t.NoProgress = 1500;
    return t;
}

// The same for a transfer meant to come through: frames sent again after a fault
// are no progress, and however slowly a loaded machine sends them the transfer
// is never judged stalled. A transfer meant to fail takes ShortPauses.
inline TransferTimings PatientPauses() {
    TransferTimings t = ShortPauses();
    t.NoProgress = test::GenerousWaitMs;
    return t;
}

// What the thread told its owner, gathered across threads.
struct TransferOwner {
    std::mutex m;
    std::condition_variable cv;
    bool finished = false;
    int finishCount = 0;
    uint32_t result = 0;
    Bytes data;
    std::vector<std::string> informs, questions, statuses;
    int validReplies = 0, badReplies = 0;
    bool answer = true;

    TransferEvents events() {
        TransferEvents e;
        e.Status = [this](const std::string& t) { add(statuses, t); };
        e.Inform = [this](const std::string& t) { add(informs, t); };
        e.Ask = [this](const std::string& t, std::shared_ptr<std::promise<bool>> p) {
            add(questions, t);
            p->set_value(answer);
        };
        e.ReplySeen = [this](const Bytes* r) {
            std::lock_guard<std::mutex> l(m);
            (r ? badReplies : validReplies)++;
        };
        e.Finished = [this](uint32_t r, const Bytes& d) {
            std::lock_guard<std::mutex> l(m);
            ++finishCount;
            finished = true;
            result = r;
            data = d;
            cv.notify_all();
        };
        return e;
    }
    void add(std::vector<std::string>& to, const std::string& t) {
        std::lock_guard<std::mutex> l(m);
        to.push_back(t);
    }
    bool wait(std::chrono::milliseconds limit = std::chrono::seconds(60)) {
        std::unique_lock<std::mutex> l(m);
        return cv.wait_for(l, limit, [this] { return finished; });
    }
};

// One transfer on the thread alone: how many ms it took, none when it failed.
inline std::optional<double> TimedTransfer(TMyHIDUSBMange& Mgr, bool Usb, TransferMode Mode, const Bytes& Image,
                                           uint8_t Kind = 1) {
    TransferOwner owner;
    const auto start = std::chrono::steady_clock::now();
    TDownUSBThread th(Image, Usb, Mode, Kind, Mgr, owner.events());
    th.Start();
    owner.wait();
    th.Wait();
    if (owner.result == 0) return std::nullopt;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// An IR-family image: a sealed header, key data up to KeyEnd, a text of 10 bytes
// at KeyEnd and two PIDs.
inline Bytes MakeIrImage(size_t KeyEnd = 150) {
    Bytes img(KeyEnd + 14, 0);
    for (size_t i = 32; i < img.size(); ++i) img[i] = static_cast<uint8_t>(i * 13 + 5);
    img[0] = static_cast<uint8_t>(kIrModel);
    img[12] = static_cast<uint8_t>(KeyEnd), img[13] = static_cast<uint8_t>(KeyEnd >> 8);
    img[14] = 10;
    img[29] = 2;
    img[30] = static_cast<uint8_t>(KeyEnd), img[31] = static_cast<uint8_t>(KeyEnd >> 8);
    SetHeaderSum(img);
    return img;
}

// A remote of the IR family (kind 1 unless the options say otherwise) that an
// earlier programming left with write counter 7.
inline void PrepareIrRemote(SimulatedRemote& Dev) {
    Dev.SetModelWordHighFirst(kIrModel);
    Bytes old = MakeIrImage();
    old[25] = 7;
    SetHeaderSum(old);
    std::copy(old.begin(), old.begin() + 32, Dev.Memory().begin() + 16);
}

// Wrapper, a body with Keys bytes of key data (at least 47) before an info
// block, Text bytes of brand and model text and protocol numbers (the last two
// of them one number), then the trailer. The key data hold one page of key
// records that the info block counts; their contents, the text and the number
// come from Fill (a pattern when none).
inline Bytes MakeUsbImage(size_t Keys = 64, size_t Text = 20, const std::function<uint8_t()>& Fill = nullptr) {
    size_t r = Keys, n = r + 47 + Text + 16;
    Bytes body(n, 0);
    for (size_t i = 0; i < n; ++i) body[i] = Fill ? Fill() : static_cast<uint8_t>(i * 7 + 1);
    const size_t codes = std::clamp<size_t>((Keys - 5) / 12, 1, 255);
    const size_t length = std::min<size_t>(255, (Keys - 5 - 2 * codes) / codes - 2);
    body[0] = 1, body[1] = 4, body[2] = 0, body[3] = 0; // one page, its table at 4, no groups
    body[4] = static_cast<uint8_t>(codes);
    for (size_t c = 0; c < codes; ++c) {
        const size_t at = 5 + 2 * codes + c * (2 + length);
        body[5 + 2 * c] = static_cast<uint8_t>(at), body[6 + 2 * c] = static_cast<uint8_t>(at >> 8);
        body[at] = 1, body[at + 1] = static_cast<uint8_t>(length);
    }
    std::span<uint8_t> info(body.data() + r, 47);
    info[24] = static_cast<uint8_t>(r + 47), info[25] = static_cast<uint8_t>((r + 47) >> 8);
    info[26] = static_cast<uint8_t>(Text - 2);
    std::fill(info.begin() + 27, info.begin() + 43, 0);
    info[27] = static_cast<uint8_t>(codes);
    info[43] = 1;
    info[44] = 1;
    uint8_t keySum = 0; // the body sum covers the key data before the info block
    for (size_t i = 0; i < r; ++i) keySum = static_cast<uint8_t>(keySum + body[i]);
    info[46] = keySum;
    SetInfoBlockSum(info);
    std::span<uint8_t> tr(body.data() + n - 16, 16);
    std::fill(tr.begin(), tr.end(), 0);
    tr[0] = static_cast<uint8_t>(kUsbModel), tr[1] = kUsbModel >> 8;
    tr[2] = static_cast<uint8_t>(r), tr[3] = static_cast<uint8_t>(r >> 8);
    tr[4] = static_cast<uint8_t>(n - 16), tr[5] = static_cast<uint8_t>((n - 16) >> 8);
    SetTrailerSum(tr);
    Bytes img(8 + n, 0xFF);
    img[0] = img[1] = 0xAA;
    img[2] = static_cast<uint8_t>(n - 16), img[3] = static_cast<uint8_t>((n - 16) >> 8);
    std::copy(body.begin(), body.end(), img.begin() + 8);
    return img;
}

// The USB remote's own device header: its model word and that word inverted.
inline void PrepareUsbRemote(SimulatedRemote& Dev) {
    Bytes h(16, 0);
    h[0] = static_cast<uint8_t>(kUsbModel), h[1] = kUsbModel >> 8;
    h[6] = static_cast<uint8_t>(~h[0]), h[7] = static_cast<uint8_t>(~h[1]);
    SetTrailerSum(h);
    std::copy(h.begin(), h.end(), Dev.UsbMemory().begin() + Dev.UsbHeaderAddress());
}

inline RemoteOptions Product(int Index, size_t Length = 9) {
    RemoteOptions o;
    o.Product = AcceptedProductNames().at(Index);
    o.InputLength = o.OutputLength = Length;
    o.LowHeader = Index == 5 || Index == 6 || Index == 8;
    return o;
}

} // namespace irt::sim
