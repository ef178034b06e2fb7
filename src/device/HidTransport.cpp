/*
 * Finds, opens and talks to the remote over HID through IHidBackend. Scans run on the main thread
 * through Post. The link (device and report lengths) is guarded by deviceMutex_ and read through
 * Link, including by the listener thread. The listener gathers input reports and, after 50 ms of
 * silence, posts the gathered bytes to HandleInput on the main thread; input left unhandled makes
 * it send the learn command again a second later. Commands go out as output reports with a zero
 * report id byte in front.
 */
#include "device/HidTransport.h"

#include <algorithm>

#include "platform/AsciiCase.h"
#include "protocol/DurationText.h"

namespace irt {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kMaxLearnBytes = 65535;

} // namespace

// Held by a shared_ptr so that posted work can use a weak_ptr to see whether this listener still
// exists. UnhandledAt holds steady-clock ticks.
struct THIDWRClass::Listener {
    std::atomic<bool> Stop{false};
    // Set from the main thread when HandleInput left the input unhandled.
    std::atomic<bool> Unhandled{false};
    std::atomic<int64_t> UnhandledAt{0};
    std::thread Thread;
};

const Bytes& THIDWRClass::CommandHeader() {
    static const Bytes header{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    return header;
}

THIDWRClass::THIDWRClass(std::shared_ptr<IHidBackend> Backend, MainThreadPoster Post)
    : backend_(std::move(Backend)), post_(std::move(Post)) {
    // The first scan is deferred through Post, and the weak token keeps it from running once the
    // object has gone.
    if (backend_) {
        std::weak_ptr<int> alive = aliveToken_;
        this->Post([this, alive] {
            if (!alive.expired()) Rescan();
        });
    }
}

THIDWRClass::~THIDWRClass() {
    alive_.reset();
    StopListening();
    Close();
}

void THIDWRClass::Post(std::function<void()> Work) {
    if (post_) post_(std::move(Work));
    else Work();
}

THidLink THIDWRClass::Link() const {
    std::lock_guard<std::mutex> lock(deviceMutex_);
    return link_;
}

bool THIDWRClass::IsOpen() const { return static_cast<bool>(Link()); }

bool THIDWRClass::FindDevice(uint32_t& Instance, std::unique_ptr<IHidDevice>& Handle, int& Index) {
    Handle.reset();
    if (!backend_) return false;
    for (const HidDeviceInfo& info : backend_->Enumerate()) {
        std::string product = TrimBlanks(info.Product);
        // Names are tried from the highest index down, capped at 256, so the later NameList
        // entries win. If Open fails, the inner loop ends and the next device is tried instead of
        // the remaining names.
        for (int i = static_cast<int>(std::min<size_t>(NameList.size(), 256)) - 1; i >= 0; --i) {
            if (!EnabledNames.test(i) || !EqualsNoCaseAscii(NameList[i], product)) continue;
            Handle = backend_->Open(info);
            if (!Handle) break;
            Index = i;
            Instance = info.Instance;
            return true;
        }
    }
    return false;
}

void THIDWRClass::Close() {
    StopListening();
    std::lock_guard<std::mutex> lock(deviceMutex_);
    link_.Device.reset();
}

bool THIDWRClass::Open() {
    bool listening = Listening();
    StopListening();
    {
        std::lock_guard<std::mutex> lock(deviceMutex_);
        link_.Device.reset();
    }
    std::unique_ptr<IHidDevice> handle;
    uint32_t instance = 0;
    int index = -1;
    if (FindDevice(instance, handle, index)) {
        // The report lengths are read from the handle before it is moved into the link.
        THidLink link{nullptr, handle->OutputReportLength(), handle->InputReportLength(), index};
        link.Device = std::move(handle);
        productIndex_ = index;
        deviceInstance_ = instance;
        std::lock_guard<std::mutex> lock(deviceMutex_);
        link_ = std::move(link);
    }
    // Listening resumes only if it was on before and the new device opened.
    if (listening && IsOpen()) StartListening();
    return IsOpen();
}

void THIDWRClass::Rescan() {
    std::unique_ptr<IHidDevice> probe;
    uint32_t instance = 0;
    int index = -1;
    bool found = FindDevice(instance, probe, index);
    probe.reset();
    // Open runs again only on the first scan, when presence changed, or when a plugged-in-again
    // device reports a new Instance. The probe handle is closed before Open so the device is not
    // held twice.
    if (firstScan_ || found != IsOpen() || (found && instance != deviceInstance_)) {
        bool ok = Open();
        if (OnChange) OnChange(ok);
    }
}

void THIDWRClass::rescanWhileChanging() {
    // A change that arrives while a rescan is running, for example from OnChange when Post runs
    // work at once, only sets a flag. The loop then scans again instead of recursing.
    if (rescanning_) {
        rescanAgain_ = true;
        return;
    }
    rescanning_ = true;
    firstScan_ = false;
    do {
        rescanAgain_ = false;
        Rescan();
    } while (rescanAgain_);
    rescanning_ = false;
}

void THIDWRClass::DeviceChanged() {
    std::weak_ptr<int> alive = aliveToken_;
    Post([this, alive] {
        if (!alive.expired()) rescanWhileChanging();
    });
}

bool THIDWRClass::WriteReport(const THidLink& Link, const Bytes& Data) {
    if (!Link || Link.WriteLength == 0) return false;
    Bytes report(Link.WriteLength, 0);
    // Byte 0 stays 0 as the report id, and the data is cut to WriteLength - 1 bytes and padded
    // with zeros. For example, WriteLength 65 carries 64 data bytes.
    std::copy_n(Data.begin(), std::min(Data.size(), report.size() - 1), report.begin() + 1);
    return Link.Device->Write(report);
}

bool THIDWRClass::ReadReport(const THidLink& Link, Bytes& Data, int TimeoutMs) {
    if (!Link || Link.ReadLength < 2) return false;
    Data.assign(Link.ReadLength, 0);
    // A read counts only when a whole report of ReadLength bytes came back.
    return Link.Device->Read(Data, TimeoutMs) == HidReadResult::Report && Data.size() == Link.ReadLength;
}

void THIDWRClass::SetListening(bool On) {
    if (On == Listening()) return;
    if (On) StartListening();
    else StopListening();
}

void THIDWRClass::StartListening() {
    StopListening();
    listener_ = std::make_shared<Listener>();
    Listener* l = listener_.get();
    // The thread gets a raw Listener pointer, and listener_ keeps the Listener alive until
    // StopListening has joined the thread.
    l->Thread = std::thread([this, l] { listen(*l); });
}

void THIDWRClass::StopListening() {
    if (!listener_) return;
    listener_->Stop = true;
    if (listener_->Thread.joinable()) listener_->Thread.join();
    listener_.reset();
}

void THIDWRClass::listen(Listener& L) {
    Bytes buffer;
    buffer.reserve(20480);
    auto lastReport = Clock::now();
    std::weak_ptr<int> alive = aliveToken_;
    std::weak_ptr<Listener> self = listener_;
    while (!L.Stop && IsOpen()) {
        Bytes report;
        if (ReadReport(report, 60)) {
            // Drops the report id byte, keeping only the data.
            buffer.insert(buffer.end(), report.begin() + 1, report.end());
            // No learn report is longer than its 16-bit end offset: a device that
            // streams on without a pause sends something else, which is dropped.
            if (buffer.size() > kMaxLearnBytes) buffer.clear();
            lastReport = Clock::now();
            continue;
        }
        auto now = Clock::now();
        // 50 ms without a report ends a message. The buffer is moved into the posted work and then
        // cleared for the next message.
        if (!buffer.empty() && now - lastReport > std::chrono::milliseconds(50)) {
            // Runs later on the main thread: by then listening may have stopped.
            Post([this, alive, self, data = std::move(buffer)] {
                auto l = self.lock();
                if (alive.expired() || !l || l->Stop) return;
                bool handled = true;
                HandleInput(data, handled);
                if (!handled) {
                    l->UnhandledAt = Clock::now().time_since_epoch().count();
                    l->Unhandled = true;
                }
            });
            buffer.clear();
        }
        // UnhandledAt and now are both steady-clock ticks. The learn command is sent again 1000 ms
        // after an unhandled message, unless the device learns continuously.
        auto since = now.time_since_epoch() - Clock::duration(L.UnhandledAt.load());
        if (L.Unhandled && since > std::chrono::milliseconds(1000) && !LearnsContinuously()) {
            SendLearnCommand();
            L.Unhandled = false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The base version leaves handled true, so it never triggers a resend.
void THIDWRClass::HandleInput(const Bytes&, bool&) {}

void THIDWRClass::SetLearnMode(int Mode) {
    if (Mode == learnMode_) return;
    learnMode_ = Mode;
    ApplyLearnMode();
}

void THIDWRClass::ApplyLearnMode() {
    // Only product index 11 gets the new mode sent at once.
    if (productIndex_ == 11) SendHeaderCommand(true);
}

bool THIDWRClass::SendLearnCommand() {
    CancelPending();
    if (UsesCommandHeader()) return SendHeaderCommand(true);
    // Learn mode 2 selects 0xF4 and every other mode selects 0xF0, followed by six 0xFF bytes.
    uint8_t kind = learnMode_ == 2 ? 0xF4 : 0xF0;
    return WriteReport({0xAA, kind, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
}

bool THIDWRClass::SendStopCommand() {
    CancelPending();
    if (UsesCommandHeader()) return SendHeaderCommand(false);
    Bytes reply;
    // Stop is eight 0xFF bytes, and it succeeds only if a reply report arrives within 300 ms.
    return WriteReport(Bytes(8, 0xFF)) && ReadReport(reply, 300);
}

bool THIDWRClass::SendHeaderCommand(bool WithMode) {
    CancelPending();
    Bytes cmd = CommandHeader();
    int mode = learnMode_;
    // The 8-byte header is followed by five bytes. The last one is the learn mode only when
    // WithMode is set and the mode is positive, and 0 otherwise, so a stop always sends 0.
    cmd.insert(cmd.end(), {0x88, 0x04, 0x00, 0x04, static_cast<uint8_t>(WithMode && mode > 0 ? mode : 0)});
    return WriteReport(cmd);
}

} // namespace irt
