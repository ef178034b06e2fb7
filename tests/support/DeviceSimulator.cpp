/*
 * Simulates a remote behind the HID backend. DeviceSimulator keeps plugged remotes in numbered
 * slots for Enumerate and Open, and each opened SimDevice forwards writes to SimulatedRemote::Take
 * and reads to Give. Take drops the report id and an optional fixed header, records the frame and
 * applies plug and silence faults. It then passes the frame to frame, which routes it by its
 * leading bytes to the IR read, memory write, block write, USB, packet or learn handlers. Handlers
 * answer through reply, which applies per-frame faults and random loss and queues the padded reply
 * with a readable time; Give waits on the shared mutex and condition variable until that time, its
 * deadline or an unplug.
 */
#include "support/DeviceSimulator.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <thread>

namespace irt::sim {

namespace {

const std::vector<uint8_t> kHeader{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};

// Sums the first seven bytes modulo 256, or fewer if the frame is shorter; this is the check byte
// frames carry at index 7.
uint8_t sum7(const std::vector<uint8_t>& f) {
    uint8_t s = 0;
    for (size_t i = 0; i < 7 && i < f.size(); ++i) s = static_cast<uint8_t>(s + f[i]);
    return s;
}

// Pads or cuts the frame to eight bytes and puts the sum of the first seven at index 7; e.g.
// {0xBB, 1, 2} becomes BB 01 02 00 00 00 00 BE.
std::vector<uint8_t> summed(std::vector<uint8_t> f) {
    f.resize(8);
    f[7] = sum7(f);
    return f;
}

// Little-endian 16-bit value from the bytes at At and At+1; the caller must make sure both exist.
uint16_t u16(const std::vector<uint8_t>& f, size_t at) { return static_cast<uint16_t>(f[at] | f[at + 1] << 8); }

// A timing table of distinct mark/space pairs and the nibble stream through it.
std::vector<uint8_t> timingReport(const UserStrArray& d, int32_t carrier) {
    // Converts tenths of a microsecond to ticks of 1/3 us and drops the sign; e.g. -5600 (560 us)
    // gives llround(1680.0) = 1680.
    auto ticks = [](int32_t tenths) { return static_cast<uint32_t>(std::llround(std::abs(tenths) * 3 / 10.0)); };
    std::vector<std::pair<uint32_t, uint32_t>> table;
    std::vector<uint8_t> index;
    size_t pairs = d.size() / 2;
    for (size_t i = 0; i < pairs; ++i) {
        std::pair<uint32_t, uint32_t> p{ticks(d[2 * i]), ticks(d[2 * i + 1])};
        // Identical pairs share one table entry, and the index holds each pair's position in
        // first-seen order; e.g. 5600,-5600,5600,-16900,5600,-5600 give the table
        // {(1680,1680),(1680,5070)} and the index 0,1,0.
        auto it = std::find(table.begin(), table.end(), p);
        if (it == table.end()) {
            table.push_back(p);
            it = table.end() - 1;
        }
        index.push_back(static_cast<uint8_t>(it - table.begin()));
    }
    // An odd count leaves a final mark with no space; it goes into the header as the closing
    // value, otherwise 0.
    uint32_t closing = d.size() % 2 ? ticks(d.back()) : 0;
    uint32_t firstUs = table.empty() ? 0 : table[0].first / 3;
    // Carrier cycles over the first mark, after integer division back to whole microseconds; e.g.
    // 1680 ticks are 560 us, and at 38000 Hz that gives llround(21.28) = 21.
    uint32_t cycles = static_cast<uint32_t>(std::llround(carrier * static_cast<double>(firstUs) / 1e6));
    // One 8-byte header plus one 8-byte entry per table pair; the table and index counts are
    // stored in one byte each.
    std::vector<uint8_t> r(8 * (table.size() + 1), 0);
    r[0] = 0xAA;
    r[2] = static_cast<uint8_t>(table.size());
    r[3] = static_cast<uint8_t>(index.size());
    r[4] = cycles & 0xFF, r[5] = cycles >> 8 & 0xFF;
    r[6] = closing & 0xFF, r[7] = closing >> 8 & 0xFF;
    // Each entry holds the mark in two bytes and the space in three, little-endian, and leaves its
    // last three bytes zero.
    for (size_t i = 0; i < table.size(); ++i) {
        uint8_t* e = &r[8 * (i + 1)];
        e[0] = table[i].first & 0xFF, e[1] = table[i].first >> 8 & 0xFF;
        e[2] = table[i].second & 0xFF, e[3] = table[i].second >> 8 & 0xFF, e[4] = table[i].second >> 16 & 0xFF;
    }
    // Two index values share a byte, the earlier one in the low nibble; with an odd count the last
    // high nibble stays zero.
    for (size_t k = 0; k < index.size(); k += 2)
        r.push_back(static_cast<uint8_t>(index[k] | (k + 1 < index.size() ? index[k + 1] << 4 : 0)));
    size_t indexBytes = (index.size() + 1) / 2;
    // Pads the nibble bytes up to whole 8-byte groups; e.g. 3 index values take 2 bytes, which are
    // padded to 8.
    r.resize(8 * (table.size() + 1 + (indexBytes + 7) / 8), 0);
    return r;
}

// Durations in 7-bit groups of 1/18 us, least significant first.
std::vector<uint8_t> packedReport(const UserStrArray& d) {
    // Header: marker, type 4, the duration count in two little-endian bytes, and two bytes for the
    // total length, which are filled in once the groups are known.
    std::vector<uint8_t> r{0xAA, 4, static_cast<uint8_t>(d.size()), static_cast<uint8_t>(d.size() >> 8), 0, 0};
    for (int32_t v : d) {
        // Converts tenths to units of 1/18 us; e.g. 5600 gives 10080, which is sent as 0xE0 then
        // 0x4E (low group first, high bit set on every group but the last).
        uint64_t t = static_cast<uint64_t>(std::llround(std::abs(v) * 18 / 10.0));
        do {
            uint8_t g = t & 0x7F;
            t >>= 7;
            r.push_back(t ? g | 0x80 : g);
        } while (t);
    }
    // Total report length, including the six header bytes, in little-endian order.
    r[4] = static_cast<uint8_t>(r.size()), r[5] = static_cast<uint8_t>(r.size() >> 8);
    return r;
}

// Adapts a shared SimulatedRemote to IHidDevice; a write whose length differs from
// OutputReportLength is refused before the remote sees it.
class SimDevice : public IHidDevice {
public:
    explicit SimDevice(std::shared_ptr<SimulatedRemote> r) : r_(std::move(r)) {}
    size_t InputReportLength() const override { return r_->Options().InputLength; }
    size_t OutputReportLength() const override { return r_->Options().OutputLength; }
    bool Write(const Bytes& Report) override { return Report.size() == OutputReportLength() && r_->Take(Report); }
    HidReadResult Read(Bytes& Report, int TimeoutMs) override { return r_->Give(Report, TimeoutMs); }

private:
    std::shared_ptr<SimulatedRemote> r_;
};

} // namespace

// IR memory is 64 KB plus eight bytes, so a four-byte access at any 16-bit address stays in range.
// The command space starts as 96 zero bytes with the size code first, and USB memory is 16 KB with
// LowHeader, otherwise 8 KB.
SimulatedRemote::SimulatedRemote(RemoteOptions Options)
    : opt_(std::move(Options)), memory_(65536 + 8, 0xFF), command_(96, 0),
      usbMemory_(opt_.LowHeader ? 16384 : 8192, 0xFF), loss_(opt_.LossSeed) {
    command_[0] = opt_.SizeCode;
}

// Stores the model id high byte first at 8..9 and the bitwise complements of those two bytes at
// 10..11.
void SimulatedRemote::SetModelWordHighFirst(uint16_t ModelId) {
    memory_[8] = static_cast<uint8_t>(ModelId >> 8);
    memory_[9] = static_cast<uint8_t>(ModelId);
    memory_[10] = static_cast<uint8_t>(~memory_[8]);
    memory_[11] = static_cast<uint8_t>(~memory_[9]);
}

void SimulatedRemote::SetModelWordAt12(const uint8_t Word[4]) { std::copy_n(Word, 4, memory_.begin() + 12); }

void SimulatedRemote::SetKind0InfoBlock(const std::vector<uint8_t>& Info) {
    // The reader reverses bytes 5..8 after gathering them, so they are stored reversed.
    std::vector<uint8_t> stored = Info;
    stored.resize(96, 0);
    std::swap(stored[5], stored[8]);
    std::swap(stored[6], stored[7]);
    // The command space grows to 384 bytes: each info byte is spread over four bytes of two bits
    // each, low bits first; e.g. 0xB4 becomes 0, 1, 3, 2.
    command_.assign(4 * 96, 0);
    for (size_t i = 0; i < 96; ++i) {
        uint8_t b = stored[i];
        command_[4 * i + 0] = b & 3;
        command_[4 * i + 1] = b >> 2 & 3;
        command_[4 * i + 2] = b >> 4 & 3;
        command_[4 * i + 3] = b >> 6 & 3;
    }
}

// Unplugging drops queued replies and wakes waiting readers, so Give returns Failed at once.
void SimulatedRemote::SetPlugged(bool On) {
    std::lock_guard<std::mutex> lock(m_);
    plugged_ = On;
    if (!On) replies_.clear();
    cv_.notify_all();
}

// The report is built outside the lock and cut into chunks of InputLength minus the report id, the
// last one zero-padded, all readable one poll interval from now. The chunks bypass reply, so no
// fault, loss or reply count touches them, and they disarm the learn-start.
void SimulatedRemote::Learn(const UserStrArray& Durations, int32_t Carrier, bool Packed) {
    std::vector<uint8_t> report = Packed ? packedReport(Durations) : timingReport(Durations, Carrier);
    size_t payload = opt_.InputLength - 1;
    std::lock_guard<std::mutex> lock(m_);
    armed_ = false;
    for (size_t at = 0; at < report.size(); at += payload) {
        std::vector<uint8_t> part(report.begin() + at, report.begin() + std::min(report.size(), at + payload));
        part.resize(payload, 0);
        replies_.emplace_back(Clock::now() + opt_.PollInterval, part);
    }
    cv_.notify_all();
}

void SimulatedRemote::reply(std::vector<uint8_t> Payload) {
    Clock::time_point at = Clock::now() + opt_.PollInterval;
    // Faults run before the loss draw, so a reply that a fault drops uses no random draw.
    if (silent_ || !applyFaults(Payload, at)) return;
    if (opt_.LoseOneIn > 0 && loss_() % uint32_t(opt_.LoseOneIn) == 0) return;
    Payload.resize(opt_.InputLength - 1, 0);
    // The padded form is kept so that a later StaleReply fault can queue it again.
    lastReply_ = Payload;
    ++repliesSent_;
    enqueue(at, std::move(Payload));
}

// Replies leave in the order they become readable.
void SimulatedRemote::enqueue(Clock::time_point At, std::vector<uint8_t> Payload) {
    // Inserts before the first reply that is due strictly later, so replies due at the same time
    // keep their arrival order.
    auto it = std::find_if(replies_.begin(), replies_.end(), [&](const auto& r) { return r.first > At; });
    replies_.emplace(it, At, std::move(Payload));
    cv_.notify_all();
}

bool SimulatedRemote::applyFaults(std::vector<uint8_t>& Payload, Clock::time_point& At) {
    // Take has already counted this frame, so it is taken_ - 1, which matches the 0-based
    // FaultAt::Frame. Every matching fault applies in list order, and LoseReply, Silent or Unplug
    // end the loop with false.
    int frame = taken_ - 1;
    for (const FaultAt& f : opt_.Faults) {
        if (frame < f.Frame || frame >= f.Frame + f.Times) continue;
        switch (f.Kind) {
        case Fault::LoseReply: return false;
        case Fault::StaleReply:
            // The stale copy is queued for the same time as the new reply and is inserted first,
            // so it is read before the new one.
            if (!lastReply_.empty()) enqueue(At, lastReply_);
            break;
        // Flips bits of the sum byte so that the check fails.
        case Fault::BadSum: Payload.resize(8), Payload[7] ^= 0x5A; break;
        case Fault::WrongEcho: // a well-summed reply to some other frame
            Payload.resize(8);
            Payload[1] ^= 0x01;
            Payload[7] = sum7(Payload);
            break;
        case Fault::Refuse: Payload = {0xAA, 0x00, 0x00, 0, 0, 0, 0, 0}; break;
        // Moves only this reply's readable time, so replies queued later that are due sooner can
        // be read before it.
        case Fault::LateReply: At = Clock::now() + opt_.LateBy; break;
        case Fault::Silent:
        case Fault::Unplug: return false;
        }
    }
    return true;
}

bool SimulatedRemote::Take(const std::vector<uint8_t>& Report) {
    std::lock_guard<std::mutex> lock(m_);
    // Byte 0 is the report id and is dropped; a report under two bytes, or one sent to an
    // unplugged remote, is refused.
    if (!plugged_ || Report.size() < 2) return false;
    std::vector<uint8_t> f(Report.begin() + 1, Report.end());
    // A leading copy of kHeader is removed so that routing sees the command bytes.
    if (f.size() >= 8 && std::equal(kHeader.begin(), kHeader.end(), f.begin()))
        f.erase(f.begin(), f.begin() + 8);
    frames_.push_back(f);
    ++taken_;
    // Going away or silent hits whatever the frame is, answered or not.
    for (const FaultAt& fa : opt_.Faults) {
        // Silent stays set for the remote's lifetime; Unplug ends the frame unanswered, and Write
        // then returns false.
        if (taken_ - 1 < fa.Frame || taken_ - 1 >= fa.Frame + fa.Times) continue;
        if (fa.Kind == Fault::Unplug) {
            plugged_ = false;
            replies_.clear();
            cv_.notify_all();
            return false;
        }
        if (fa.Kind == Fault::Silent) silent_ = true;
    }
    frame(f);
    return true;
}

void SimulatedRemote::SetFaults(std::vector<FaultAt> Faults) {
    std::lock_guard<std::mutex> lock(m_);
    // Shifts the frame numbers by the frames already taken, so that Frame 0 means the next frame;
    // any earlier faults are replaced.
    for (FaultAt& f : Faults) f.Frame += taken_;
    opt_.Faults = std::move(Faults);
}

int SimulatedRemote::FramesTaken() {
    std::lock_guard<std::mutex> lock(m_);
    return taken_;
}

HidReadResult SimulatedRemote::Give(std::vector<uint8_t>& Report, int TimeoutMs) {
    std::unique_lock<std::mutex> lock(m_);
    // Loops because a wait can wake early or by notification, and each pass recomputes the wake
    // time as the earlier of the deadline and the front reply's time. A reply that is due wins
    // even after the deadline, so a TimeoutMs of 0 still returns a reply already due.
    auto deadline = Clock::now() + std::chrono::milliseconds(TimeoutMs);
    for (;;) {
        if (!plugged_) return HidReadResult::Failed;
        if (!replies_.empty() && replies_.front().first <= Clock::now()) break;
        auto wake = replies_.empty() ? deadline : std::min(deadline, replies_.front().first);
        if (Clock::now() >= deadline) return HidReadResult::TimedOut;
        cv_.wait_until(lock, wake);
    }
    // Rebuilds the report with a zero report id in front and pads it to InputLength.
    Report.assign(1, 0);
    Report.insert(Report.end(), replies_.front().second.begin(), replies_.front().second.end());
    Report.resize(opt_.InputLength, 0);
    replies_.pop_front();
    return HidReadResult::Report;
}

void SimulatedRemote::frame(const std::vector<uint8_t>& f) {
    // Routing order matters: an unfinished USB sequence or a partial packet claims every following
    // frame before any other check.
    if (usbStage_ > 0 || (f.size() >= 2 && f[0] == 0xAA && (f[1] == 0xF3 || f[1] == 0x09))) return usbFrame(f);
    if (!packet_.empty() || (f.size() >= 3 && f[0] == 0xAA && (f[1] == 0xF1 || f[1] == 0xF2) && f[2] == 0xFF))
        return packetBytes(f);
    // Learn-mode frame: byte 4 is the mode, any nonzero mode counts as a learn start, and no reply
    // is sent.
    if (f.size() >= 5 && f[0] == 0x88 && f[1] == 0x04 && f[3] == 0x04) {
        lastMode_ = f[4];
        if (f[4] != 0) ++learnStarts_;
        return;
    }
    // Every remaining kind needs an eight-byte head, and bytes past the eighth are ignored.
    if (f.size() < 8) return;
    std::vector<uint8_t> head(f.begin(), f.begin() + 8);
    if (head[0] == 0xAA && (head[1] == 0xF0 || head[1] == 0xF4) && head[2] == 0xFF) {
        ++learnStarts_;
        lastMode_ = head[1] == 0xF4 ? 2 : 1;
        // A repeated learn-start while armed is still counted but gets no acknowledgement.
        if (armed_) return;
        armed_ = true;
        return reply({0xAA, 0xF0, 0x00});
    }
    // An all-FF head disarms the device and is answered with 0x55; it is checked before the sum,
    // which it does not carry.
    if (std::all_of(head.begin(), head.end(), [](uint8_t b) { return b == 0xFF; })) {
        armed_ = false;
        return reply({0x55});
    }
    // A frame with a wrong sum gets no reply at all.
    if (sum7(head) != head[7]) return;
    if (head[0] == 0xBB) return irRead(head);
    if (head[0] == 0xCF) {
        // Writes bytes 3..6 to the address in bytes 1..2 and echoes the frame.
        std::copy_n(head.begin() + 3, 4, memory_.begin() + u16(head, 1));
        return reply(head);
    }
    if (head[0] == 0xAA || (head[0] >= 0xA0 && head[0] <= 0xA7)) return blockFrame(head);
}

void SimulatedRemote::irRead(const std::vector<uint8_t>& f) {
    std::vector<uint8_t> r{0xBB, f[1], f[2], 0, 0, 0, 0};
    // FF FF asks for the device id, little-endian; FF EE reads four command-space bytes from the
    // address in bytes 3..4, where addresses 46 and 47 give the signature and any address past the
    // command space gives zero; any other pair is a memory address.
    if (f[1] == 0xFF && f[2] == 0xFF) {
        for (int i = 0; i < 4; ++i) r[3 + i] = static_cast<uint8_t>(opt_.DeviceId >> (8 * i));
    } else if (f[1] == 0xFF && f[2] == 0xEE) {
        uint16_t a = u16(f, 3);
        r[1] = f[3], r[2] = f[4];
        for (int i = 0; i < 4; ++i) {
            size_t at = a + i;
            r[3 + i] = at == 46 || at == 47 ? opt_.Signature[at - 46] : at < command_.size() ? command_[at] : 0;
        }
    } else {
        std::vector<uint8_t> data(memory_.begin() + u16(f, 1), memory_.begin() + u16(f, 1) + 4);
        // The hook sees the data before summed adds the check byte, so a damaged reply still
        // passes the sum.
        if (opt_.IrReplyDamage) opt_.IrReplyDamage(u16(f, 1), data);
        std::copy_n(data.begin(), 4, r.begin() + 3);
    }
    reply(summed(r));
}

void SimulatedRemote::blockFrame(const std::vector<uint8_t>& f) {
    // AA 00 00 opens a block: bytes 3..4 give the frame count and byte 5 the bytes kept from the
    // last frame, and the start is echoed.
    if (f[0] == 0xAA && f[1] == 0 && f[2] == 0) {
        blockFrames_ = u16(f, 3);
        blockLast_ = f[5];
        blockDone_ = 0;
        return reply(f);
    }
    // Data frames must be A0..A7, cycling with the count done; out of order, or with no block
    // open, the answer is AA 00 00 and nothing is stored.
    if (blockFrames_ < 0 || (f[0] - 0xA0) != blockDone_ % 8) return reply({0xAA, 0x00, 0x00});
    // This index is never stored or counted, so every retry of it gets the altered echo again.
    if (blockDone_ == opt_.WrongBlockFrame) { // taken wrong: the echo shows it
        std::vector<uint8_t> echo = f;
        echo[3] ^= 0x10;
        return reply(summed(echo));
    }
    // Frames carry data at bytes 1..6, stored from 16 at six bytes per frame; e.g. frame 2 goes to
    // 28..33.
    int n = blockDone_ + 1 == blockFrames_ ? blockLast_ : 6;
    if (16 + 6 * size_t(blockDone_) + 6 > memory_.size()) return reply({0xAA, 0x00, 0x00});
    std::copy_n(f.begin() + 1, n, memory_.begin() + 16 + 6 * blockDone_);
    // After the last frame the block closes, so later data frames are refused until a new start.
    if (++blockDone_ == blockFrames_) blockFrames_ = -1;
    reply(f);
}

void SimulatedRemote::usbFrame(const std::vector<uint8_t>& f) {
    // Works on the first eight bytes, padded with zeros.
    std::vector<uint8_t> b(f.begin(), f.begin() + std::min<size_t>(8, f.size()));
    b.resize(8, 0);
    // Stage 0 with F3 reads eight bytes of USB memory at the address in bytes 3..4; bytes past the
    // end stay zero.
    if (usbStage_ == 0 && b[1] == 0xF3) {
        size_t a = u16(b, 3);
        std::vector<uint8_t> r(8, 0);
        for (size_t i = 0; i < 8 && a + i < usbMemory_.size(); ++i) r[i] = usbMemory_[a + i];
        if (opt_.UsbReplyDamage) opt_.UsbReplyDamage(a, r);
        return reply(r);
    }
    // Any other frame at stage 0 can only be the 09 frame, which announces a write and gets no
    // reply.
    if (usbStage_ == 0) {
        usbStage_ = 1;
        return;
    }
    // The next two frames form the 16-byte trailer; after the second the device acknowledges, and
    // data frames follow.
    if (usbStage_ == 1 || usbStage_ == 2) {
        usbTrailer_.insert(usbTrailer_.end(), b.begin(), b.end());
        if (++usbStage_ == 3) {
            usbData_.clear();
            usbExpected_ = 0;
            reply({0xAA});
        }
        return;
    }
    usbData_.insert(usbData_.end(), b.begin(), b.end());
    // The first data frame is the 8-byte wrapper that gives the body length.
    if (usbExpected_ == 0 && usbData_.size() >= 8) usbExpected_ = 8 + static_cast<size_t>(u16(usbData_, 2));
    // e.g. a length of 40 in bytes 2..3 means 48 bytes are expected, arriving over six frames.
    if (usbExpected_ == 0 || usbData_.size() < usbExpected_) return;
    // The trailer is stored first, as it came; a body that reaches the device
    // header then writes over it, as the remote's memory would.
    std::copy(usbTrailer_.begin(), usbTrailer_.end(), usbMemory_.begin() + UsbHeaderAddress());
    size_t area = UsbAreaOffset();
    // Body bytes after the wrapper go from the area offset on and are clipped at the end of
    // memory.
    for (size_t i = 8; i < usbExpected_ && area + i - 8 < usbMemory_.size(); ++i) usbMemory_[area + i - 8] = usbData_[i];
    usbTrailer_.clear();
    // Back to stage 0, so the next F3 or 09 starts over; usbData_ is cleared only once the next
    // trailer is complete.
    usbStage_ = 0;
    reply({0xAA});
}

// Collects frames until bytes 3..4 give the body length; the packet is 8 bytes plus that (20 gives
// 28), any bytes past it are dropped, and the answer is AA with byte 1.
void SimulatedRemote::packetBytes(const std::vector<uint8_t>& f) {
    packet_.insert(packet_.end(), f.begin(), f.end());
    if (packet_.size() < 5) return;
    size_t total = 8 + u16(packet_, 3);
    if (packet_.size() < total) return;
    lastPacket_.assign(packet_.begin(), packet_.begin() + total);
    packet_.clear();
    reply({0xAA, lastPacket_[1]});
}

// Each plug takes a new instance number, and the numbers are never reused.
std::shared_ptr<SimulatedRemote> DeviceSimulator::Plug(RemoteOptions Options) {
    auto r = std::make_shared<SimulatedRemote>(std::move(Options));
    std::lock_guard<std::mutex> lock(m_);
    slots_.push_back({r, nextInstance_++});
    return r;
}

// The remote is marked unplugged before its slot goes, so handles already open fail their reads
// and writes at once.
void DeviceSimulator::Unplug(const std::shared_ptr<SimulatedRemote>& Remote) {
    Remote->SetPlugged(false);
    std::lock_guard<std::mutex> lock(m_);
    std::erase_if(slots_, [&](const Slot& s) { return s.Remote == Remote; });
}

// The new instance number lets a host tell the replugged remote from its earlier handle; the
// unplug has already cleared queued replies.
void DeviceSimulator::Replug(const std::shared_ptr<SimulatedRemote>& Remote) {
    Unplug(Remote);
    Remote->SetPlugged(true);
    std::lock_guard<std::mutex> lock(m_);
    slots_.push_back({Remote, nextInstance_++});
}

std::vector<HidDeviceInfo> DeviceSimulator::Enumerate() {
    std::lock_guard<std::mutex> lock(m_);
    std::vector<HidDeviceInfo> out;
    for (const Slot& s : slots_) {
        // A remote unplugged by a fault keeps its slot but is not listed.
        if (!s.Remote->Plugged()) continue;
        out.push_back({"sim:" + std::to_string(s.Instance), s.Remote->Options().Product, s.Instance});
    }
    return out;
}

std::unique_ptr<IHidDevice> DeviceSimulator::Open(const HidDeviceInfo& Info) {
    std::lock_guard<std::mutex> lock(m_);
    // Opens only an instance that is still in the slots and plugged; otherwise the result is null.
    for (const Slot& s : slots_)
        if (s.Instance == Info.Instance && s.Remote->Plugged()) return std::make_unique<SimDevice>(s.Remote);
    return nullptr;
}

} // namespace irt::sim
