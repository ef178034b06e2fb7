#include "device/TransferThread.h"

#include <algorithm>

#include "codedata/ConfigIni.h"
#include "codedata/ModelFile.h"
#include "codedata/UiTexts.h"
#include "device/DeviceRecords.h"
#include "device/HidUsbManager.h"
#include "device/ReadBack.h"
#include "device/UsbImageLayout.h"

namespace irt {

namespace {

using Clock = std::chrono::steady_clock;

const char* const kNotIdentified = "Cannt be Identified!";
const char* const kNoReply = "The remote does not answer.";
constexpr int32_t TxtReadDamaged = 117;
// Readings of an IR device header, of which two in a row must agree.
constexpr int kHeaderReadings = 4;
// A USB-family read that does not hold together is tried this many times.
constexpr int kUsbReadAttempts = 3;
// Area addresses a USB-family read takes back on products with the device header at 0.
constexpr size_t UsbReadLimit = 8192;

Bytes summed(Bytes f) {
    f[7] = ByteSum({f.data(), 7});
    return f;
}

uint8_t lo(size_t a) { return static_cast<uint8_t>(a); }
uint8_t hi(size_t a) { return static_cast<uint8_t>(a >> 8); }

Bytes readWordFrame(size_t a) { return summed({0xBB, lo(a), hi(a), 0xAA, 0xAA, 0xAA, 0xAA, 0}); }
Bytes readCommandFrame(size_t a) { return summed({0xBB, 0xFF, 0xEE, lo(a), hi(a), 0, 0, 0}); }
Bytes deviceIdFrame() { return summed({0xBB, 0xFF, 0xFF, 0, 0, 0, 0, 0}); }
Bytes endFrame() { return summed({0xBE, 0xFF, 0xFF, 0xAA, 0xAA, 0xAA, 0xAA, 0}); }

// The 8 bytes after the report id.
Bytes payload(const Bytes& report) {
    Bytes p(8, 0);
    for (size_t i = 0; i < 8 && i + 1 < report.size(); ++i) p[i] = report[i + 1];
    return p;
}

bool sumRight(const Bytes& r) { return summed(r)[7] == r[7]; }

bool validReply(const Bytes& frame, const Bytes& r, bool command) {
    if (!sumRight(r)) return false;
    if (command) return r[0] == 0xBB && r[1] == frame[3] && r[2] == frame[4];
    return std::equal(frame.begin(), frame.begin() + 3, r.begin());
}

uint16_t u16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

} // namespace

uint8_t DeviceKindFromSignature(uint8_t A, uint8_t B) {
    if (A == 0x0B && B == 0x0B) return 4;
    if (A == 0x09 && B == 0x09) return 3;
    if (A == 0x08 && B == 0x08) return 1;
    if (A == 0x09 && B == 0x0A) return 2;
    return 0;
}

TDownUSBThread::TDownUSBThread(const Bytes& Image, bool UsbImage, TransferMode Mode, uint8_t ExpectedKind,
                               THIDWRClass& Device, TransferEvents Events, TransferTimings Timings)
    : image_(Image), usb_(UsbImage), mode_(Mode), expectedKind_(ExpectedKind), device_(Device),
      ev_(std::move(Events)), t_(Timings) {}

TDownUSBThread::~TDownUSBThread() {
    Terminate();
    Wait();
}

void TDownUSBThread::Start() {
    if (!thread_.joinable()) thread_ = std::thread([this] { execute(); });
}

void TDownUSBThread::Terminate() {
    stop_ = true;
    std::lock_guard<std::mutex> lock(m_);
    cv_.notify_all();
}

void TDownUSBThread::Wait() {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

// ---- small helpers ----

bool TDownUSBThread::sleepFor(int Ms) {
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait_for(lock, std::chrono::milliseconds(Ms), [this] { return stop_.load(); });
    return !stop_;
}

bool TDownUSBThread::write(const Bytes& Frame) {
    if (stop_) return false;
    writeFailed_ = !device_.WriteReport(Frame);
    return !writeFailed_;
}

bool TDownUSBThread::read(Bytes& Reply, int TimeoutMs) {
    Bytes report;
    if (stop_ || !device_.ReadReport(report, TimeoutMs)) return false;
    Reply = payload(report);
    return true;
}

void TDownUSBThread::status(const std::string& Text) {
    if (ev_.Status && !stop_) ev_.Status(Text);
}

void TDownUSBThread::showProgress() {
    if (ev_.Progress && !stop_) ev_.Progress(progress_, progressMax_);
}

void TDownUSBThread::stepProgress(int Done) {
    if (Done - progress_ > 2) progress_ += (Done - progress_) / 2;
    else progress_ = Done;
    // Only a frame never answered before is progress: frames answered again
    // after a restart would keep a remote that always fails one frame going.
    if (Done > furthest_) {
        furthest_ = Done;
        progressMade();
    }
}

// One failed try: the budget shrinks; an empty budget starts again from frame 0.
bool TDownUSBThread::budgetStep() {
    if (--progress_ <= 0) {
        progress_ = 0;
        return true;
    }
    return false;
}

void TDownUSBThread::progressMade() { lastProgress_ = Clock::now(); }

void TDownUSBThread::startRun() {
    furthest_ = 0;
    progressMade();
}

bool TDownUSBThread::progressStalled() const {
    return Clock::now() - lastProgress_ > std::chrono::milliseconds(t_.NoProgress);
}

// After a wrong reply: the pause, then whatever replies came in meanwhile are
// dropped, so that a late or doubled reply is not taken for the next frame's.
void TDownUSBThread::pauseAfterMismatch() {
    sleepFor(t_.Mismatch);
    Bytes r;
    for (int i = 0; i < 64 && !stop_ && device_.ReadReport(r, 0); ++i) {
    }
}

bool TDownUSBThread::ask(const std::string& Text) {
    if (!ev_.Ask) return false;
    auto answer = std::make_shared<std::promise<bool>>();
    std::future<bool> f = answer->get_future();
    // The owner holds the only promise: letting it go unanswered counts as No.
    ev_.Ask(Text, std::move(answer));
    while (!stop_) {
        if (f.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) continue;
        try {
            return f.get();
        } catch (const std::future_error&) {
            return false;
        }
    }
    return false;
}

void TDownUSBThread::finish(uint32_t Result, const Bytes& Data) {
    if (finished_ || stop_) return;
    finished_ = true;
    if (ev_.Finished) ev_.Finished(Result, Data);
}

void TDownUSBThread::showNotIdentified(int StatusText) {
    status(kNotIdentified);
    sleepFor(t_.NotIdentified);
    status(GetLangText(StatusText));
}

// ---- the job ----

void TDownUSBThread::execute() {
    const std::unique_lock<std::mutex> claim = device_.ClaimForTransfer();
    skipModelQuestion_ = ReadSetting(CfgNoModelQuestion);
    // Every job starts without key data: whatever road it ends on, an earlier
    // read's position never describes these bytes.
    KeyDataOffset = 0;
    while (!stop_ && !device_.IsOpen()) sleepFor(t_.DevicePoll);
    if (stop_) return;
    status(GetLangText(usb_ ? 15 : 5));
    progressMade();
    if (usb_) {
        if (!sleepFor(t_.UsbStart)) return;
        if (mode_ == TransferMode::Write) writeUsbImage();
        else if (mode_ == TransferMode::Read) readUsbImage();
        else finish(0);
        return;
    }
    if (mode_ == TransferMode::Write) writeImage();
    else if (mode_ == TransferMode::Read) readImage();
    else readDeviceInfo();
}

// One frame of a verified exchange: the device must be there and the write must
// go out; a job that has made no progress for too long ends here.
TDownUSBThread::SendStep TDownUSBThread::sendFrame(const Bytes& Frame, int NoDevicePause) {
    if (progressStalled()) {
        status(kNoReply);
        return SendStep::Stalled;
    }
    if (!device_.IsOpen()) {
        progress_ = 0;
        showProgress();
        sleepFor(NoDevicePause);
        deviceAway_ = true;
        return SendStep::Restart;
    }
    if (deviceAway_) { // a remote plugged in again gets the full time to catch up
        deviceAway_ = false;
        startRun();
    }
    if (!write(Frame)) {
        sleepFor(t_.WriteRetry); // a device on its way out fails at once
        return SendStep::Again;
    }
    return SendStep::Sent;
}

// Stop-and-wait exchange of read frames: each valid reply gives 4 data bytes.
bool TDownUSBThread::exchange(const std::vector<Bytes>& Frames, bool Command, Bytes& Data) {
    const int n = static_cast<int>(Frames.size());
    progressMax_ = n;
    progress_ = 0;
    showProgress();
    Data.assign(4 * Frames.size(), 0);
    startRun();
    int i = 0;
    while (i < n && !stop_) {
        // A reply waiting before its frame is some earlier frame's: the replies to
        // two read frames of one address look alike, so it must not stand for this one's.
        drainInput();
        SendStep step = sendFrame(Frames[i], t_.NoDevice);
        if (step == SendStep::Stalled) return false;
        if (step == SendStep::Restart) i = 0;
        if (step != SendStep::Sent) continue;
        Bytes r;
        if (!read(r, t_.Reply)) {
            if (budgetStep()) i = 0;
        } else if (validReply(Frames[i], r, Command)) {
            answered_ = true;
            std::copy_n(r.begin() + 3, 4, Data.begin() + 4 * i);
            stepProgress(++i);
        } else {
            if (ev_.ReplySeen && !stop_) ev_.ReplySeen(&r);
            pauseAfterMismatch();
            if (budgetStep()) i = 0;
        }
        showProgress();
    }
    return i == n && !stop_;
}

bool TDownUSBThread::readSignature() {
    Bytes frame = readCommandFrame(46);
    progress_ = 0;
    progressMade();
    while (!stop_) {
        if (progressStalled()) {
            status(kNoReply);
            return false;
        }
        if (!device_.IsOpen()) {
            sleepFor(t_.NoDevice);
            continue;
        }
        if (!write(frame)) {
            sleepFor(t_.WriteRetry); // a device on its way out fails at once
            continue;
        }
        Bytes r;
        if (!read(r, t_.Reply)) continue;
        if (sumRight(r) && ev_.ReplySeen) ev_.ReplySeen(nullptr);
        bool kind4 = r[1] == 0x0B && r[2] == 0x0B;
        if (kind4 || validReply(frame, r, true)) {
            answered_ = true;
            uint8_t a = kind4 ? 0x0B : r[3], b = kind4 ? 0x0B : r[4];
            DeviceKind = DeviceKindFromSignature(a, b);
            return true;
        }
        if (ev_.ReplySeen) ev_.ReplySeen(&r);
        pauseAfterMismatch();
    }
    return false;
}

// The remote stopped the identification by not answering in time.
bool TDownUSBThread::unanswered() {
    headerFailure_ = silence();
    return false;
}

bool TDownUSBThread::identifyDevice(bool WriteMode) {
    headerFailure_ = TReadFailure::None;
    if (!readSignature()) return unanswered();
    uint8_t kind = DeviceKind;
    if (WriteMode && kind != expectedKind_) {
        if (ev_.Inform) ev_.Inform(GetLangText(201));
        finish(0);
        return false;
    }
    std::vector<Bytes> frames;
    if (kind == 0) {
        for (size_t a = 0; a <= 380; a += 4) frames.push_back(readCommandFrame(a));
        Bytes words;
        if (!exchange(frames, true, words)) return unanswered();
        info_.assign(96, 0);
        for (size_t i = 0; i < 96; ++i) {
            const uint8_t* d = &words[4 * i];
            info_[i] = static_cast<uint8_t>((d[3] & 3) << 6 | (d[2] & 3) << 4 | (d[1] & 3) << 2 | (d[0] & 3));
        }
        std::swap(info_[5], info_[8]);
        std::swap(info_[6], info_[7]);
        deviceId_ = info_[5] | info_[6] << 8 | info_[7] << 16 | static_cast<uint32_t>(info_[8]) << 24;
    } else if (kind <= 3) {
        for (size_t a = 0; a <= 44; a += 4) frames.push_back(readCommandFrame(a));
        Bytes words, id;
        if (!exchange(frames, true, words) || !exchange({deviceIdFrame()}, false, id)) return unanswered();
        info_.assign(words.begin(), words.begin() + 46);
        deviceId_ = id[0] | id[1] << 8 | id[2] << 16 | static_cast<uint32_t>(id[3]) << 24;
    }
    sizeCode_ = info_.empty() ? 0 : info_[0];
    return readHeader();
}

// The header holds the write counter that guards the remote's write limit:
// it is taken only when two readings of it in a row agree, so that a reply to an
// earlier frame of the same address (which looks the same) never stands for it.
bool TDownUSBThread::readHeader() {
    uint8_t kind = DeviceKind;
    bool at8 = kind == 1 || kind == 2 || kind == 4;
    std::vector<Bytes> frames{readWordFrame(at8 ? 8 : 12)};
    for (size_t a = 16; a <= 44; a += 4) frames.push_back(readWordFrame(a));
    Bytes words, last;
    for (int reading = 0; reading < kHeaderReadings; ++reading) {
        if (!exchange(frames, false, words)) return unanswered();
        if (reading > 0 && words == last) break;
        last = words;
        if (reading + 1 == kHeaderReadings) {
            headerFailure_ = TReadFailure::Unsteady;
            return false;
        }
    }
    header_ = words;
    if (at8) { // the model id stands high byte first at address 8
        header_[0] = words[1];
        header_[1] = words[0];
        header_[2] = static_cast<uint8_t>(~words[0]);
        header_[3] = static_cast<uint8_t>(~words[1]);
    }
    return true;
}

void TDownUSBThread::sendEndFrame() {
    write(endFrame());
    sleepFor(t_.EndFrameGap);
    write(endFrame());
}

void TDownUSBThread::stampImage(Bytes& Copy) const {
    std::span<uint8_t> head(Copy.data(), IrHeaderSize);
    StampHeaderDate(head);
    uint16_t counter = static_cast<uint16_t>(VerifyHeaderSum({header_.data() + 4, IrHeaderSize}) ? u16(header_, 4 + 25) : 0);
    counter = static_cast<uint16_t>(counter + 1);
    Copy[25] = lo(counter);
    Copy[26] = hi(counter);
    SetHeaderSum(head);
    uint16_t sum = 0;
    for (size_t i = (expectedKind_ == 1 || expectedKind_ == 4) ? 32 : 0; i < Copy.size(); ++i)
        sum = static_cast<uint16_t>(sum + Copy[i]);
    uint16_t inv = static_cast<uint16_t>(~sum);
    Copy.insert(Copy.end(), {lo(sum), hi(sum), lo(inv), hi(inv)});
}

void TDownUSBThread::writeImage() {
    if (image_.size() < IrHeaderSize) {
        finish(0);
        return;
    }
    if (!identifyDevice(true)) {
        if (!stop_) sendEndFrame();
        sayWriteFailure(headerFailure_);
        finish(0);
        return;
    }
    const uint8_t* ih = header_.data() + 4;
    bool sumOk = VerifyHeaderSum({ih, IrHeaderSize});
    uint16_t model = u16(header_, 0);
    if (sumOk && model != ExpectedModelId) {
        std::string name = GetModelName(model, true, 0);
        if (!name.empty() && !skipModelQuestion_ && !ask(GetLangText(108, name))) {
            finish(0);
            return;
        }
    }
    uint16_t counter = sumOk ? u16(header_, 4 + 25) : 0;
    if (counter > 200) {
        if (ev_.Inform) ev_.Inform(GetLangText(120));
        finish(0);
        return;
    }
    Bytes copy = image_;
    stampImage(copy);
    // Kind 4 has no info block to tell its size; it gets the largest size there is.
    size_t memory = DeviceKind == 4 ? 4096 : static_cast<size_t>(MemorySizeFromCode(sizeCode_));
    if (copy.size() > memory) {
        if (ev_.Inform) ev_.Inform(GetLangText(16));
        finish(0);
        return;
    }
    if (DeviceKind == 4 && !prepareKind4()) {
        if (!stop_) sendEndFrame();
        finish(0);
        return;
    }
    image_ = std::move(copy);
    if (!sleepFor(10)) return;
    finish(blockWrite());
}

bool TDownUSBThread::prepareKind4() {
    const Bytes words[4] = {summed({0xCF, 0x40, 0x00, 0x41, 0x1F, 0x42, 0x1F, 0}),
                            summed({0xCF, 0x44, 0x00, 0x43, 0x1F, 0x44, 0x1F, 0}),
                            summed({0xCF, 0x66, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0}),
                            summed({0xCF, 0x6A, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0})};
    progress_ = 0;
    startRun();
    int i = 0;
    while (i < 4 && !stop_ && !progressStalled()) {
        if (!device_.IsOpen()) {
            sleepFor(t_.NoDevice);
            i = 0;
            continue;
        }
        if (!write(words[i])) {
            sleepFor(t_.WriteRetry); // a device on its way out fails at once
            continue;
        }
        Bytes r;
        bool replied = read(r, t_.Reply);
        if (replied && r == words[i]) {
            stepProgress(++i);
            continue;
        }
        if (replied) {
            if (ev_.ReplySeen && !stop_) ev_.ReplySeen(&r);
            pauseAfterMismatch();
        }
        if (budgetStep()) i = 0;
    }
    return i == 4;
}

uint32_t TDownUSBThread::blockWrite() {
    if (!device_.IsOpen()) return 0;
    device_.CancelPending();
    const size_t len = image_.size();
    const size_t n = (len + 5) / 6;
    if (n <= 1) return 0;
    std::vector<Bytes> frames;
    uint8_t last = static_cast<uint8_t>(len - 6 * (n - 1));
    frames.push_back(summed({0xAA, 0x00, 0x00, lo(n), hi(n), last, 0x00, 0}));
    for (size_t k = 0; k < n; ++k) {
        Bytes f(8, 0);
        f[0] = static_cast<uint8_t>(0xA0 + k % 8);
        for (size_t j = 0; j < 6 && 6 * k + j < len; ++j) f[1 + j] = image_[6 * k + j];
        frames.push_back(summed(f));
    }
    if (n > 0xFFFF) return 0; // the header frame counts in 16 bits
    progressMax_ = static_cast<int>(n + 1);
    progress_ = 0;
    startRun();
    size_t f = 0;
    int misses = 0;
    while (f < n + 1 && !stop_) {
        SendStep step = sendFrame(frames[f], t_.BlockNoDevice);
        if (step == SendStep::Stalled) return 0;
        if (step == SendStep::Restart) f = 0;
        if (step != SendStep::Sent) continue;
        Bytes r;
        if (!read(r, t_.Reply)) {
            if (budgetStep()) f = 0;
        } else if (r == frames[f]) {
            if (ev_.ReplySeen) ev_.ReplySeen(nullptr);
            stepProgress(static_cast<int>(++f));
            misses = 0;
        } else {
            if (ev_.ReplySeen) ev_.ReplySeen(&r);
            if (r[0] == 0xAA && r[1] == 0 && r[2] == 0) progress_ = 0;
            pauseAfterMismatch();
            if (budgetStep()) f = 0;
            if (++misses > 3) {
                device_.CancelPending();
                sleepFor(t_.Mismatch);
                misses = 0;
            }
        }
        showProgress();
    }
    if (f < n + 1) return 0;
    progress_ = progressMax_;
    showProgress();
    return static_cast<uint32_t>(4 * f);
}

void TDownUSBThread::readImage() {
    for (int attempt = 0; !stop_; ++attempt) {
        if (!identifyDevice(false)) {
            if (!stop_) sendEndFrame();
            sayReadFailure(headerFailure_);
            finish(0);
            return;
        }
        const uint8_t* ih = header_.data() + 4;
        if (!VerifyHeaderSum({ih, IrHeaderSize})) {
            sendEndFrame();
            if (ev_.Inform) ev_.Inform(GetLangText(117));
            finish(0);
            return;
        }
        if (GetModelName(u16(header_, 0), true, 0).empty()) {
            sendEndFrame();
            if (ev_.Inform) ev_.Inform(GetLangText(121));
            finish(0);
            return;
        }
        Bytes out = header_;
        if (ih[24] == 1) {
            sendEndFrame();
            finish(static_cast<uint32_t>(out.size()), out);
            return;
        }
        size_t textOffset = u16(header_, 4 + 12), textLen = ih[14], protocols = ih[29];
        size_t keyEnd = u16(header_, 4 + 30);
        size_t w = (textLen + 2 * protocols + 3) / 4;
        std::vector<Bytes> frames;
        for (size_t j = 0; j < w; ++j) frames.push_back(readWordFrame(textOffset + 16 + 4 * j));
        if (protocols > 0 && !IgnoreKey && keyEnd > 32) {
            for (size_t j = 0; j < (keyEnd - 32 + 3) / 4; ++j) frames.push_back(readWordFrame(48 + 4 * j));
            KeyDataOffset = static_cast<uint32_t>(36 + 4 * w);
        }
        Bytes data;
        bool ok = frames.empty() || exchange(frames, false, data);
        sendEndFrame();
        if (ok) {
            out.insert(out.end(), data.begin(), data.end());
            finish(static_cast<uint32_t>(out.size()), out);
            return;
        }
        if (stop_ || attempt >= 2) break;
        showNotIdentified(5);
        sleepFor(t_.Retry);
    }
    sayReadFailure(silence());
    finish(0);
}

void TDownUSBThread::readDeviceInfo() {
    if (!identifyDevice(false)) {
        if (!stop_) sendEndFrame();
        sayReadFailure(headerFailure_);
        finish(0);
        return;
    }
    if (ev_.Inform) ev_.Inform(GetLangText(126) + " " + std::to_string(deviceId_) + ",\n");
    finish(0);
}

// ---- USB family ----

size_t TDownUSBThread::usbHeaderAddress() const {
    int p = device_.ProductIndex();
    return p == 5 || p == 6 || p == 8 ? 0 : 8176;
}

size_t TDownUSBThread::usbAreaOffset() const {
    int p = device_.ProductIndex();
    return p == 5 || p == 6 || p == 8 ? 768 : 0;
}

// The last area address a read takes back (inclusive, as the header's end address
// is): where the device header lies above the areas, the byte below it, since the
// header is no image and a write never stores one there; elsewhere 8,192.
size_t TDownUSBThread::usbReadEnd() const {
    const size_t header = usbHeaderAddress();
    return header > 0 ? header - 1 : UsbReadLimit;
}

// The data frames store the body without its trailer from the first area
// address on; the trailer gives the areas' end as the body's length, one past
// its last byte and inclusive. Where the device header lies above the areas,
// that end must lie below it, as a read requires, or the image would not read back.
bool TDownUSBThread::usbImageFits() const {
    if (image_.size() < 8 + TrailerSize) return true; // refused as too short when written
    const size_t from = usbAreaOffset(), stored = image_.size() - 8 - TrailerSize;
    const size_t header = usbHeaderAddress();
    return header < from || from + stored <= usbReadEnd();
}

namespace {

// The frames of one pass over Length bytes from From. A straight pass reads
// 8-byte frames from From on, first to last. A crossed pass reads them 4 bytes
// off that grid, last to first, so that a byte comes in another place of another
// reply and at another moment: one fault that lasts through both passes (a reply
// repeated, damaged the same way or late) gives two passes that differ. Only the
// first 4 bytes at address 0 and the last ones below Top, where the remote's
// memory ends (0: no such end), come in the same place; the image's sums and
// counts stand behind those.
std::vector<size_t> usbPassFrames(size_t From, size_t Length, bool Crossed, size_t Top) {
    std::vector<size_t> frames;
    if (!Crossed) {
        for (size_t a = From; a < From + Length; a += 8) frames.push_back(a);
        return frames;
    }
    size_t a = From >= 4 ? From - 4 : From;
    if (a == From) frames.push_back(a), a += 4; // nothing lies before the first byte
    for (; a < From + Length; a += 8) frames.push_back(Top >= 8 && a > Top - 8 ? Top - 8 : a);
    std::reverse(frames.begin(), frames.end());
    return frames;
}

} // namespace

// Drops whatever input is queued; true when there was some.
bool TDownUSBThread::drainInput() {
    Bytes r;
    bool any = false;
    for (int i = 0; i < 256 && !stop_ && device_.ReadReport(r, 0); ++i) any = true;
    return any;
}

// One read frame, sent again after a time-out. USB read replies carry neither
// address nor sum, so only their place tells whose they are: a reply waiting
// before its frame is out of place. A time-out is followed by a wait as long as
// the read's time-out: a late reply shows there (out of place: the pass goes on
// but is not compared); a lost one never comes, and the frame sent again and
// answered in its place is as good as one answered at once.
TDownUSBThread::UsbPass TDownUSBThread::usbFrame(size_t Address, Bytes& Reply) {
    const Bytes frame{0xAA, 0xF3, 0xFF, lo(Address), hi(Address), 0, 0, 0};
    bool outOfPlace = drainInput();
    for (int timeouts = 0;;) {
        if (stop_ || !device_.IsOpen() || !write(frame)) return UsbPass::Gone;
        if (read(Reply, t_.UsbRead)) break;
        if (!device_.IsOpen()) return UsbPass::Gone;
        if (!sleepFor(t_.UsbRead)) return UsbPass::Gone;
        if (drainInput()) { // late: the remote answers, but this pass cannot tell whose reply is whose
            answered_ = true;
            Reply.assign(8, 0);
            return UsbPass::OutOfPlace;
        }
        if (++timeouts >= 4) return UsbPass::Silent;
    }
    answered_ = true;
    return outOfPlace ? UsbPass::OutOfPlace : UsbPass::Read;
}

// One pass of USB read frames. Every byte that comes in more than one reply of
// the pass is compared: a pass whose replies disagree is no reading at all.
TDownUSBThread::UsbPass TDownUSBThread::usbReadPass(size_t From, size_t Length, bool Crossed, Bytes& Out) {
    const size_t top = usbHeaderAddress() > 0 ? usbHeaderAddress() + TrailerSize : 0;
    const std::vector<size_t> frames = usbPassFrames(From, Length, Crossed, top);
    Out.assign(Length, 0);
    std::vector<bool> filled(Length, false);
    UsbPass pass = UsbPass::Read;
    for (size_t a : frames) {
        Bytes r;
        const UsbPass p = usbFrame(a, r);
        if (p == UsbPass::Gone || p == UsbPass::Silent) return p;
        if (p == UsbPass::OutOfPlace) pass = p;
        for (size_t j = 0; j < r.size(); ++j) {
            if (a + j < From || a + j >= From + Length) continue;
            const size_t at = a + j - From;
            if (filled[at] && Out[at] != r[j] && pass == UsbPass::Read) pass = UsbPass::Differs;
            Out[at] = r[j];
            filled[at] = true;
        }
        progress_ = std::min(progressMax_, progress_ + 1);
        showProgress();
    }
    // Spaced in time from the next pass; a late or doubled reply shows meanwhile.
    if (!sleepFor(t_.UsbRead)) return UsbPass::Gone;
    if (drainInput() && pass == UsbPass::Read) pass = UsbPass::OutOfPlace;
    return pass;
}

// A remote that does not answer: gone when it is not there, silent when it never
// answered in this job, else it stopped answering.
TReadFailure TDownUSBThread::silence() const {
    if (!device_.IsOpen() || writeFailed_) return TReadFailure::Gone;
    return answered_ ? TReadFailure::Stopped : TReadFailure::Silent;
}

// Length bytes from device address From, taken only when a straight and a
// crossed pass, each clean, give the same bytes.
TReadFailure TDownUSBThread::usbRead(size_t From, size_t Length, Bytes& Out) {
    progress_ = 0;
    progressMax_ = static_cast<int>(2 * ((Length + 7) / 8) + 1);
    Bytes straight, crossed;
    bool haveStraight = false, haveCrossed = false, differed = false;
    for (int pass = 0; pass < kUsbReadPasses; ++pass) {
        const bool cross = pass % 2 == 1;
        Bytes got;
        const UsbPass p = usbReadPass(From, Length, cross, got);
        if (p == UsbPass::Gone) return TReadFailure::Gone;
        if (p == UsbPass::Silent) return silence();
        differed |= p == UsbPass::Differs;
        if (p != UsbPass::Read) continue;
        (cross ? crossed : straight) = std::move(got);
        (cross ? haveCrossed : haveStraight) = true;
        if (haveStraight && haveCrossed && straight == crossed) {
            progressMade();
            Out = std::move(straight);
            return TReadFailure::None;
        }
        differed |= haveStraight && haveCrossed;
    }
    return differed ? TReadFailure::Unsteady : TReadFailure::OutOfPlace;
}

TReadFailure TDownUSBThread::readUsbHeader() {
    usbHeader_.clear();
    headerFailure_ = usbRead(usbHeaderAddress(), TrailerSize, usbHeader_);
    return headerFailure_;
}

void TDownUSBThread::writeUsbImage() {
    progressMade();
    while (!stop_) {
        if (readUsbHeader() == TReadFailure::None) {
            if (!usbImageFits()) {
                if (ev_.Inform) ev_.Inform(GetLangText(16));
                finish(0);
                return;
            }
            // The trailer takes the remote's words from this header: only when its sum holds.
            if (!VerifyTrailerSum(usbHeader_)) {
                if (ev_.Inform) ev_.Inform(GetLangText(TxtReadDamaged));
                finish(0);
                return;
            }
            finish(usbWrite());
            return;
        }
        if (stop_ || progressStalled()) break;
        showNotIdentified(15);
        sleepFor(t_.Retry);
    }
    sayWriteFailure(headerFailure_);
    finish(0);
}

uint32_t TDownUSBThread::usbWrite() {
    device_.CancelPending();
    drainInput(); // the trailer's answer must not be an old reply
    if (image_.size() < 16 + TrailerSize) return 0;
    const size_t len = image_.size();
    Bytes trailer(image_.end() - TrailerSize, image_.end());
    for (size_t i : {0, 1, 6, 7, 8, 9}) trailer[i] = usbHeader_[i];
    SetTrailerSum(trailer);
    Bytes r;
    if (!write({0xAA, 0x09, 0, 0, 0, 0, 0, 0}) || !write(Bytes(trailer.begin(), trailer.begin() + 8)) ||
        !write(Bytes(trailer.begin() + 8, trailer.end())) || !read(r, t_.Reply) || r[0] != 0xAA)
        return 0;
    if (!sleepFor(t_.UsbData)) return 0;
    const size_t frames = (len - 16 + 7) / 8;
    progressMax_ = static_cast<int>(frames);
    for (size_t i = 0; i < frames; ++i) {
        Bytes f(8, 0);
        for (size_t j = 0; j < 8 && 8 * i + j < len; ++j) f[j] = image_[8 * i + j];
        // A frame that did not go out is a transfer that did not happen.
        if (!write(f)) return 0;
        progress_ = static_cast<int>(i + 1);
        showProgress();
    }
    if (!read(r, t_.Reply)) return 0;
    return static_cast<uint32_t>(len - 16);
}

// The one place a failed read is put in words.
void TDownUSBThread::sayReadFailure(TReadFailure Failure) {
    if (stop_ || !ev_.Inform || Failure == TReadFailure::None) return;
    // The two causes with a number take it from the device header that gave them.
    std::string arg;
    if (usbHeader_.size() >= 6 && Failure == TReadFailure::TooLong) arg = std::to_string(u16(usbHeader_, 4) + 1);
    if (usbHeader_.size() >= 6 && Failure == TReadFailure::ShortKeyArea) arg = std::to_string(u16(usbHeader_, 2));
    ev_.Inform(GetLangText(ReadFailureText(Failure), arg));
}

// The one place a write that never got the device header says why.
void TDownUSBThread::sayWriteFailure(TReadFailure Failure) {
    const int32_t text = WriteFailureText(Failure);
    if (stop_ || !ev_.Inform || text == 0) return;
    ev_.Inform(GetLangText(text));
}

// A read is reported only once it holds together as a whole; a read that does
// not, after a few tries spaced in time, fails and says what was damaged. A
// header that does not come is asked for again until the remote has answered
// nothing for the no-progress time; the read then says why it ended.
void TDownUSBThread::readUsbImage() {
    progressMade();
    TReadDamage damage = TReadDamage::None;
    TReadFailure failure = TReadFailure::None;
    for (int attempt = 0; !stop_;) {
        failure = readUsbHeader();
        if (failure == TReadFailure::Silent || failure == TReadFailure::Stopped || failure == TReadFailure::Gone) {
            if (stop_ || progressStalled()) break;
            showNotIdentified(15);
            sleepFor(t_.Retry);
            continue;
        }
        Bytes out;
        damage = TReadDamage::None;
        if (failure == TReadFailure::None) failure = readUsbArea(out, damage);
        if (failure == TReadFailure::None && damage == TReadDamage::None) {
            finish(static_cast<uint32_t>(out.size()), out);
            return;
        }
        // Only replies that changed or came out of place, or damage, are worth reading again.
        const bool again = failure == TReadFailure::None || failure == TReadFailure::Unsteady ||
                           failure == TReadFailure::OutOfPlace;
        if (!again || ++attempt >= kUsbReadAttempts || stop_) break;
        sleepFor(t_.Retry);
    }
    if (failure == TReadFailure::None && damage != TReadDamage::None && !stop_ && ev_.Inform)
        ev_.Inform(GetLangText(ReadDamageText(damage)));
    sayReadFailure(failure);
    finish(0);
}

// The header, the area the info block opens and, where the block asks for them,
// the key data; Damage says what of them does not hold.
TReadFailure TDownUSBThread::readUsbArea(Bytes& Out, TReadDamage& Damage) {
    KeyDataOffset = 0;
    const size_t start = u16(usbHeader_, 2), end = u16(usbHeader_, 4);
    if (!VerifyTrailerSum(usbHeader_) || start > end || end - start + 1 < InfoBlockSize) {
        Damage = TReadDamage::Header;
        return TReadFailure::None;
    }
    if (end > usbReadEnd()) {
        // Areas past what a read takes back: a part of them is no image at all.
        return TReadFailure::TooLong;
    }
    Bytes main;
    if (TReadFailure f = readUsbBlock(start, end, main); f != TReadFailure::None) return f;
    Out = usbHeader_;
    Out.insert(Out.end(), main.begin(), main.end());
    TReadData read;
    // The key data are read only behind an info block that holds.
    if (!SplitReadData(Out, true, false, 0, read)) Damage = TReadDamage::InfoBlock;
    else Damage = CheckReadData(read);
    if (Damage != TReadDamage::None) return TReadFailure::None;
    // Key data the remote marks unusable are never applied: not read, so that a fault there fails nothing.
    if (!IgnoreKey && read.KeysUsable && main[usbinfo::ProtocolCount] > 0 && start > 0) {
        Bytes keys;
        // A read takes no fewer bytes than an info block holds.
        if (start < InfoBlockSize) return TReadFailure::ShortKeyArea;
        if (TReadFailure f = readUsbBlock(0, start - 1, keys); f != TReadFailure::None) return f;
        const auto keyDataAt = static_cast<uint32_t>(16 + main.size());
        Out.insert(Out.end(), keys.begin(), keys.end());
        if (!SplitReadData(Out, true, false, keyDataAt, read)) Damage = TReadDamage::KeyData;
        else Damage = CheckReadData(read);
        KeyDataOffset = keyDataAt;
    }
    return TReadFailure::None;
}

TReadFailure TDownUSBThread::readUsbBlock(size_t A, size_t B, Bytes& Out) {
    if (B < A) return TReadFailure::ShortKeyArea; // no length to read: never wrap it round
    return usbRead(A + usbAreaOffset(), B - A + 1, Out);
}

} // namespace irt
