/*
 * Ties the generic HID link to this program's adapters. The constructor loads the accepted product
 * names. SelectDeviceSet enables one family of them and rescans. SetLearning switches the
 * listening thread and sends the matching learn or stop command. Input the listener collects
 * reaches HandleInput on the main thread, which passes it to ParseLearnData; decoded signals go
 * through deliver into last_ and OnData. Outgoing packets go through SendPacket or SendPackets,
 * which try-lock the transfer mutex before calling sendClaimed, so that claim must already be held
 * whenever sendClaimed runs.
 */
#include "device/HidUsbManager.h"

#include <algorithm>
#include <thread>

#include "codedata/UiTexts.h"
#include "codedata/WaitWindow.h"
#include "protocol/IrPub.h"

namespace irt {

std::atomic<uint16_t> ExpectedModelId{0};
std::atomic<bool> IgnoreKey{true};
std::atomic<uint32_t> KeyDataOffset{0};
std::atomic<uint8_t> DeviceKind{0};
std::unique_ptr<TMyHIDUSBMange> HidUsbManager;

const std::vector<std::string>& AcceptedProductNames() {
    // A function-local static built on first call, so every caller shares one list and index i
    // always names the same product.
    static const std::vector<std::string> names = {
        "IR Remote Programmer",    "IR Remote Programmer II", "IR Remote Learner",     "USB Remote Programmer",
        "IR Remote Learner II",    "USB Remote Programmer M", "USB Remote Programmer L", "IR Remote Learner F",
        "USB Remote Programmer X", "IR Remote Learner C",     "USB Remote Learner",    "IR Remote Learner P"};
    return names;
}

TMyHIDUSBMange::TMyHIDUSBMange(std::shared_ptr<IHidBackend> Backend, MainThreadPoster Post)
    : THIDWRClass(std::move(Backend), std::move(Post)) {
    // Index order must match ProductIndex, which the capability checks such as CanLearnFar and
    // UsesCommandHeader compare against fixed numbers.
    NameList = AcceptedProductNames();
}

TMyHIDUSBMange::~TMyHIDUSBMange() {
    // Both handlers are cleared before the listener stops, so work still arriving while it winds
    // down calls no handler; deliver checks OnData for null.
    OnData = nullptr;
    OnChange = nullptr;
    StopListening();
}

void TMyHIDUSBMange::SelectDeviceSet(int Set) {
    static const int set0[] = {0, 1, 2, 4, 7, 9, 11};
    static const int set1[] = {3, 5, 6, 8, 10};
    // All 256 bits are cleared first, so a Set other than 0 or 1 enables no name and the rescan
    // finds no device.
    EnabledNames.reset();
    if (Set == 0) for (int i : set0) EnabledNames.set(i);
    if (Set == 1) for (int i : set1) EnabledNames.set(i);
    Rescan();
}

void TMyHIDUSBMange::SetLearning(bool On) {
    // A repeated value returns at once, so no duplicate learn or stop command is sent.
    if (On == learning_) return;
    learning_ = On;
    SetListening(On);
    if (On && IsOpen()) SendLearnCommand();
    // Only products above index 3 get a stop command; the others simply stop being listened to.
    if (!On && IsOpen() && CanStopLearning()) SendStopCommand();
}

bool TMyHIDUSBMange::SendPacket(const Bytes& Packet) {
    // Refused while a transfer owns the device: a packet between its frames would
    // corrupt what it writes.
    const std::unique_lock<std::mutex> claim = TryClaim();
    return claim.owns_lock() && sendClaimed(Packet);
}

size_t TMyHIDUSBMange::SendPackets(const std::vector<Bytes>& Packets, std::chrono::milliseconds Gap,
                                   const std::atomic<bool>& Stop) {
    const std::unique_lock<std::mutex> claim = TryClaim();
    if (!claim.owns_lock()) return 0;
    constexpr auto slice = std::chrono::milliseconds(10);
    size_t sent = 0;
    // The pause comes before every packet, the first included: a Gap of 25 ms sleeps 10, 10 and 5
    // ms, with Stop checked between slices.
    for (const Bytes& packet : Packets) {
        // The pause in short slices, so that a stop is seen at once.
        for (auto waited = std::chrono::milliseconds(0); waited < Gap && !Stop; waited += slice)
            std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(slice, Gap - waited));
        if (Stop || !sendClaimed(packet)) break;
        // Counts only answered packets, since sendClaimed is true only after a reply was read.
        ++sent;
    }
    return sent;
}

bool TMyHIDUSBMange::sendClaimed(const Bytes& Packet) {
    // One device and its report length for the whole packet: when the main thread
    // reopens another one meanwhile, the packet fails on the old one rather than
    // sending its rest, cut for the old length, to the new one.
    const THidLink link = Link();
    // A report needs its id byte plus at least one data byte.
    if (!link || link.WriteLength < 2) return false;
    Bytes all = UsesCommandHeader(link.ProductIndex) ? CommandHeader() : Bytes{};
    all.insert(all.end(), Packet.begin(), Packet.end());
    CancelPending();
    // Each report carries WriteLength minus one data bytes. Example: WriteLength 65 and 70 bytes
    // give chunks at 0 and 64; the second holds 6 bytes and 58 bytes of FF.
    const size_t chunk = link.WriteLength - 1;
    for (size_t at = 0; at < all.size(); at += chunk) {
        Bytes part(all.begin() + at, all.begin() + std::min(all.size(), at + chunk));
        part.resize(chunk, 0xFF);
        if (!WriteReport(link, part)) return false;
    }
    Bytes reply;
    // One reply is awaited after the last chunk, not one per chunk; only its arrival counts, not
    // its content.
    return ReadReport(link, reply, ReplyTimeoutMs);
}

void TMyHIDUSBMange::HandleInput(const Bytes& Data, bool& Handled) {
    // The wait message stays up through the parse and any OnData handler, until HandleInput
    // returns.
    WaitMessageScope wait(GetLangText(15));
    Handled = ParseLearnData(Data);
}

bool TMyHIDUSBMange::ParseLearnData(const Bytes& Data) {
    const uint8_t* d = Data.data();
    size_t n = Data.size();
    // Acknowledgements are tested first, against ReadLength minus the id byte. While learning,
    // adapters that do not learn continuously get a new learn command so that the next signal is
    // caught.
    if (ReadLength() > 0 && IsLearnAcknowledgement(d, n, ReadLength() - 1)) {
        if (learning_ && !LearnsContinuously()) SendLearnCommand();
        return true;
    }
    // Any other report must start with one of these two bytes, or false is returned.
    if (n == 0 || (d[0] != 0xAA && d[0] != 0x66)) return false;
    LearnedSignal s;
    if (ProductIndex() == 11) {
        // The packed report's end is worked out from its own bytes; a shorter report is not
        // decoded partly.
        if (n < 6 || n < PackedReportEnd(d, n)) return false;
        // A packed report that fails to decode is still handled, and so dropped. Packed signals
        // are never forwarded to the external tool.
        if (DecodePackedReport(d, n, s)) deliver(std::move(s), false);
        return true;
    }
    size_t need = TimingReportSize(d, n);
    // A size of 0 is rejected like a report shorter than its size.
    if (need == 0 || n < need) return false;
    if (DecodeTimingReport(d, n, s)) deliver(std::move(s), true);
    // Re-armed after every timing report, decoded or not, and without the learning_ check the
    // acknowledgement path makes.
    if (!LearnsContinuously()) SendLearnCommand();
    return true;
}

void TMyHIDUSBMange::deliver(LearnedSignal Signal, bool Forward) {
    if (Forward) SendWaveToExternalTool(Signal.Durations, Signal.Carrier);
    // Kept before the handler runs, so Durations() and Carrier() already return this signal inside
    // OnData.
    last_ = std::move(Signal);
    if (!OnData) return;
    try {
        OnData(last_.Durations, last_.Carrier);
    } catch (...) {
        // A form's handler must not take the listening road down with it.
    }
}

} // namespace irt
