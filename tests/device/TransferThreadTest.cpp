#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <ctime>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>

#include "codedata/CodedataFixtures.h"
#include "codedata/UiTexts.h"
#include "device/DeviceRecords.h"
#include "device/HidUsbManager.h"
#include "device/TransferThread.h"
#include "support/TransferRig.h"
#include "support/WaitUntil.h"

using namespace irt;
using namespace irt::sim;

namespace {

using Owner = TransferOwner;

// For a job meant to fail: a stretch of 1.5 s without a frame answered ends it.
TransferTimings fast() { return ShortPauses(); }
TransferTimings patient() { return PatientPauses(); }

// Every pause far longer than any wait of a test, and no stall ever ends the job:
// only a stop that wakes the thread ends it in time.
TransferTimings endless() {
    TransferTimings t;
    const int forever = int(2 * test::WaitedOut.count());
    for (int* pause : {&t.NoDevice, &t.BlockNoDevice, &t.Mismatch, &t.DevicePoll, &t.UsbStart, &t.UsbData,
                       &t.NotIdentified, &t.Retry, &t.EndFrameGap, &t.NoProgress})
        *pause = forever;
    return t;
}

// How long a stop of the started job takes to return.
std::chrono::steady_clock::duration stopTime(TDownUSBThread& Job) {
    const auto start = std::chrono::steady_clock::now();
    Job.Terminate();
    Job.Wait();
    return std::chrono::steady_clock::now() - start;
}

uint16_t u16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

struct IrRig {
    test::ProgramFolder folder;
    std::shared_ptr<DeviceSimulator> sim = std::make_shared<DeviceSimulator>();
    std::shared_ptr<SimulatedRemote> dev;
    std::unique_ptr<TMyHIDUSBMange> mgr;

    explicit IrRig(RemoteOptions o = options()) {
        std::filesystem::copy_file(std::string(IRT_DATA_DIR) + "/model.RMF", folder.data("model.RMF"));
        dev = sim->Plug(o);
        mgr = std::make_unique<TMyHIDUSBMange>(sim);
        mgr->SelectDeviceSet(0);
        PrepareIrRemote(*dev);
        ExpectedModelId = kIrModel;
        IgnoreKey = false;
    }
    static RemoteOptions options() { return Product(4); }
    void setCounter(uint16_t c, bool sealed = true) {
        dev->Memory()[16 + 25] = static_cast<uint8_t>(c);
        dev->Memory()[16 + 26] = static_cast<uint8_t>(c >> 8);
        std::span<uint8_t> h(dev->Memory().data() + 16, 32);
        SetHeaderSum(h);
        if (!sealed) h[28] ^= 1;
    }
    uint32_t run(TransferMode mode, const Bytes& image, Owner& owner, uint8_t kind = 1, TransferTimings t = patient()) {
        TDownUSBThread th(image, false, mode, kind, *mgr, owner.events(), t);
        th.Start();
        EXPECT_TRUE(owner.wait());
        th.Wait();
        EXPECT_EQ(owner.finishCount, 1) << "the end is reported once";
        return owner.result;
    }
    Bytes memory(size_t from, size_t n) { return Bytes(dev->Memory().begin() + from, dev->Memory().begin() + from + n); }
};

// A word of the IR device header (address 40) that comes differently at each
// reading, each reply rightly summed: no two readings of the header agree.
std::function<void(size_t, std::vector<uint8_t>&)> UnsteadyHeaderWord() {
    return [n = uint8_t(0)](size_t Address, std::vector<uint8_t>& Data) mutable {
        if (Address == 40) Data[0] = ++n;
    };
}

} // namespace

TEST(TransferThread, IrProgramThenReadBack) {
    IrRig rig;
    Bytes img = MakeIrImage();
    Owner w;
    uint32_t written = rig.run(TransferMode::Write, img, w);
    size_t frames = (img.size() + 4 + 5) / 6 + 1;
    EXPECT_EQ(written, 4 * frames);
    EXPECT_TRUE(w.questions.empty());
    Bytes stamped = rig.memory(16, img.size() + 4);
    // Stamp: the date of today, counter 7 + 1, a new seal, the sum and its complement.
    std::time_t now = std::time(nullptr);
    std::tm tm = *std::localtime(&now);
    EXPECT_EQ(stamped[20], tm.tm_year - 100);
    EXPECT_EQ(stamped[21], tm.tm_mon + 1);
    EXPECT_EQ(stamped[22], tm.tm_mday);
    EXPECT_EQ(u16(stamped, 25), 8);
    EXPECT_TRUE(VerifyHeaderSum(std::span<const uint8_t>(stamped.data(), 32)));
    uint16_t sum = 0;
    for (size_t i = 32; i < img.size(); ++i) sum = static_cast<uint16_t>(sum + img[i]);
    EXPECT_EQ(u16(stamped, img.size()), sum);
    EXPECT_EQ(u16(stamped, img.size() + 2), static_cast<uint16_t>(~sum));
    EXPECT_TRUE(std::equal(img.begin() + 32, img.end(), stamped.begin() + 32));

    Owner r;
    uint32_t n = rig.run(TransferMode::Read, {}, r);
    // Model word, header, text and PIDs (4 words), key data (30 words).
    ASSERT_EQ(n, 36u + 16 + 120);
    ASSERT_EQ(r.data.size(), n);
    EXPECT_EQ(u16(r.data, 0), kIrModel);
    EXPECT_EQ(Bytes(r.data.begin() + 4, r.data.begin() + 36), Bytes(stamped.begin(), stamped.begin() + 32));
    EXPECT_EQ(Bytes(r.data.begin() + 36, r.data.begin() + 52), Bytes(stamped.begin() + 150, stamped.begin() + 166));
    EXPECT_EQ(Bytes(r.data.begin() + 52, r.data.end()), Bytes(stamped.begin() + 32, stamped.begin() + 152));
    EXPECT_EQ(KeyDataOffset.load(), 52u);
}

TEST(TransferThread, IrReadWithoutKeysAndOfATestImage) {
    IrRig rig;
    IgnoreKey = true;
    Owner w;
    rig.run(TransferMode::Write, MakeIrImage(), w);
    Owner r;
    EXPECT_EQ(rig.run(TransferMode::Read, {}, r), 52u);
    EXPECT_EQ(KeyDataOffset.load(), 0u);
    rig.dev->Memory()[16 + 24] = 1; // test flag
    rig.setCounter(3);
    Owner t;
    EXPECT_EQ(rig.run(TransferMode::Read, {}, t), 36u);
}

TEST(TransferThread, IrWriteCounterAndSums) {
    struct Case {
        uint16_t counter;
        bool sealed;
        bool accepted;
        uint16_t written;
    } cases[] = {{200, true, true, 201}, {201, true, false, 0}, {0xFFFF, false, true, 1}};
    for (const Case& c : cases) {
        IrRig rig;
        rig.setCounter(c.counter, c.sealed);
        Bytes before = rig.memory(16, 200);
        Owner o;
        uint32_t result = rig.run(TransferMode::Write, MakeIrImage(), o);
        EXPECT_EQ(result != 0, c.accepted) << c.counter;
        if (c.accepted) {
            EXPECT_EQ(u16(rig.dev->Memory(), 16 + 25), c.written);
        } else {
            EXPECT_EQ(rig.memory(16, 200), before) << "nothing written";
            EXPECT_EQ(o.informs.size(), 1u);
        }
    }
}

TEST(TransferThread, IrWrongModelIsAskedAbout) {
    for (bool yes : {false, true}) {
        IrRig rig;
        ExpectedModelId = 0x0999;
        Owner o;
        o.answer = yes;
        Bytes before = rig.memory(16, 200);
        uint32_t result = rig.run(TransferMode::Write, MakeIrImage(), o);
        EXPECT_EQ(o.questions.size(), 1u);
        EXPECT_EQ(result != 0, yes);
        if (!yes) {
            EXPECT_EQ(rig.memory(16, 200), before);
        }
    }
}

TEST(TransferThread, IrRefusals) {
    { // larger than the memory once stamped: 1021 + 4 > 1024
        RemoteOptions o = IrRig::options();
        o.SizeCode = 0x00;
        IrRig rig(o);
        Owner w;
        EXPECT_EQ(rig.run(TransferMode::Write, MakeIrImage(1021 - 14), w), 0u);
        EXPECT_EQ(w.informs.size(), 1u);
    }
    { // 1020 + 4 fits exactly
        RemoteOptions o = IrRig::options();
        o.SizeCode = 0x00;
        IrRig rig(o);
        Owner w;
        EXPECT_NE(rig.run(TransferMode::Write, MakeIrImage(1020 - 14), w), 0u);
    }
    { // the device kind must be the model's chip type
        IrRig rig;
        Owner w;
        EXPECT_EQ(rig.run(TransferMode::Write, MakeIrImage(), w, 3), 0u);
        EXPECT_EQ(w.informs.size(), 1u);
    }
}

TEST(TransferThread, IrFaultsAreRiddenOut) {
    RemoteOptions o = IrRig::options();
    o.Faults = {{Fault::LoseReply, 30}, {Fault::StaleReply, 40}, {Fault::BadSum, 5},
                {Fault::WrongEcho, 45}, {Fault::Refuse, 50},    {Fault::LoseReply, 52, 3}};
    IrRig rig(o);
    Bytes img = MakeIrImage();
    Owner w;
    EXPECT_NE(rig.run(TransferMode::Write, img, w), 0u);
    EXPECT_GT(w.badReplies, 0);
    EXPECT_TRUE(std::equal(img.begin() + 32, img.end(), rig.dev->Memory().begin() + 48));
}

TEST(TransferThread, IrReadTakesOnlyRepliesToItsOwnFrames) {
    // Frame 0 reads the signature, 1..12 the info block, 13 the device id, 14..22
    // the header, then the text and key data.
    for (Fault f : {Fault::WrongEcho, Fault::BadSum, Fault::StaleReply, Fault::LoseReply, Fault::Refuse}) {
        RemoteOptions o = IrRig::options();
        o.Faults = {{f, 5}, {f, 14}, {f, 16}, {f, 25}, {f, 40}};
        IrRig rig(o);
        Bytes img = MakeIrImage();
        std::copy(img.begin(), img.end(), rig.dev->Memory().begin() + 16);
        Owner r;
        ASSERT_EQ(rig.run(TransferMode::Read, {}, r), 36u + 16 + 120) << int(f);
        EXPECT_EQ(u16(r.data, 0), kIrModel) << int(f);
        EXPECT_EQ(Bytes(r.data.begin() + 4, r.data.begin() + 36), Bytes(img.begin(), img.begin() + 32)) << int(f);
        EXPECT_EQ(Bytes(r.data.begin() + 36, r.data.begin() + 52), rig.memory(16 + 150, 16)) << int(f);
        EXPECT_EQ(Bytes(r.data.begin() + 52, r.data.end()), Bytes(img.begin() + 32, img.begin() + 152)) << int(f);
        if (f != Fault::LoseReply) {
            EXPECT_GT(r.badReplies, 0) << int(f);
        }
    }
}

TEST(TransferThread, IrDeviceIdOnlyFromItsOwnReply) {
    for (Fault f : {Fault::WrongEcho, Fault::BadSum}) {
        RemoteOptions o = IrRig::options();
        o.Faults = {{f, 13}};
        IrRig rig(o);
        Owner w;
        rig.run(TransferMode::ShowDeviceId, {}, w);
        ASSERT_EQ(w.informs.size(), 1u);
        EXPECT_NE(w.informs[0].find(std::to_string(o.DeviceId)), std::string::npos) << w.informs[0];
        EXPECT_EQ(w.badReplies, 1);
    }
}

TEST(TransferThread, Kind4PreparationRidesOutFaults) {
    // Frame 0 reads the signature, 1..9 the header, 10..13 write the preparation words.
    for (Fault f : {Fault::StaleReply, Fault::WrongEcho, Fault::LoseReply, Fault::Refuse}) {
        RemoteOptions o = IrRig::options();
        o.Signature[0] = o.Signature[1] = 0x0B;
        o.Faults = {{f, 11}, {f, 13}};
        IrRig rig(o);
        Bytes img = MakeIrImage();
        Owner w;
        EXPECT_NE(rig.run(TransferMode::Write, img, w, 4), 0u) << int(f);
        // The last preparation word went out before the block header.
        const auto& sent = rig.dev->Frames();
        auto prep = std::find_if(sent.begin(), sent.end(), [](const Bytes& b) { return b[0] == 0xCF && b[1] == 0x6A; });
        auto header = std::find_if(sent.begin(), sent.end(), [](const Bytes& b) { return b[0] == 0xAA && b[1] == 0; });
        EXPECT_LT(prep, header);
        EXPECT_TRUE(std::equal(img.begin() + 32, img.end(), rig.dev->Memory().begin() + 48)) << int(f);
        if (f != Fault::LoseReply) {
            EXPECT_GT(w.badReplies, 0) << int(f);
        }
    }
}

TEST(TransferThread, GoneOrSilentDeviceIsNeverProgrammed) {
    for (Fault f : {Fault::Unplug, Fault::Silent}) {
        RemoteOptions o = IrRig::options();
        o.Faults = {{f, 40}};
        IrRig rig(o);
        Owner w;
        EXPECT_EQ(rig.run(TransferMode::Write, MakeIrImage(), w, 1, fast()), 0u);
    }
}

TEST(TransferThread, IrWriteThatNeverGetsAFrameRightEnds) {
    // Every good reply before the bad frame must not count as progress again
    // and again: the write ends as failed instead of restarting for ever.
    for (int bad : {0, 5}) {
        RemoteOptions o = IrRig::options();
        o.WrongBlockFrame = bad;
        IrRig rig(o);
        Owner w;
        TDownUSBThread th(MakeIrImage(), false, TransferMode::Write, 1, *rig.mgr, w.events(), fast());
        th.Start();
        bool ended = w.wait();
        th.Terminate();
        th.Wait();
        EXPECT_TRUE(ended) << bad;
        EXPECT_EQ(w.result, 0u) << bad;
    }
}

TEST(TransferThread, IrWriteStartsAgainAfterTheDeviceComesBack) {
    RemoteOptions o = IrRig::options();
    o.Faults = {{Fault::Unplug, 40}}; // mid-write, however fast or slow the frames go
    IrRig rig(o);
    Bytes img = MakeIrImage();
    Owner w;
    TransferEvents e = w.events();
    std::atomic<int> emptied{0}; // the progress bar emptied: the job found no remote
    e.Progress = [&](int Done, int) { emptied += Done == 0; };
    TDownUSBThread th(img, false, TransferMode::Write, 1, *rig.mgr, e, patient());
    th.Start();
    ASSERT_TRUE(test::WaitUntil([&] { return !rig.dev->Plugged(); }));
    const int before = emptied;
    rig.mgr->DeviceChanged(); // the rescan runs here, beside the transfer thread
    EXPECT_FALSE(rig.mgr->IsOpen());
    // Plugged in again only once the job has found the remote gone.
    ASSERT_TRUE(test::WaitUntil([&] { return emptied > before; }));
    rig.sim->Replug(rig.dev);
    rig.mgr->DeviceChanged();
    ASSERT_TRUE(w.wait());
    th.Wait();
    EXPECT_NE(w.result, 0u);
    EXPECT_TRUE(std::equal(img.begin() + 32, img.end(), rig.dev->Memory().begin() + 48));
}

TEST(TransferThread, CancelReturnsQuicklyFromASilentDevice) {
    RemoteOptions o = IrRig::options();
    o.Faults = {{Fault::Silent, 0}};
    IrRig rig(o);
    Owner w;
    TDownUSBThread th(MakeIrImage(), false, TransferMode::Write, 1, *rig.mgr, w.events(), endless());
    th.Start();
    // The first frame went unanswered: the job waits on the remote.
    ASSERT_TRUE(test::WaitUntil([&] { return rig.dev->FramesTaken() > 0; }));
    EXPECT_LT(stopTime(th), test::PromptBound);
    EXPECT_FALSE(w.finished) << "a stopped job reports nothing";
}

TEST(TransferThread, UnansweredQuestionDoesNotBlockTheStop) {
    IrRig rig;
    ExpectedModelId = 0x0999;
    Owner w;
    TransferEvents e = w.events();
    std::shared_ptr<std::promise<bool>> kept;
    std::atomic<bool> asked{false};
    e.Ask = [&](const std::string&, std::shared_ptr<std::promise<bool>> p) {
        kept = p;
        asked = true;
    };
    TDownUSBThread th(MakeIrImage(), false, TransferMode::Write, 1, *rig.mgr, e, fast());
    th.Start();
    ASSERT_TRUE(test::WaitUntil([&] { return asked.load(); }));
    th.Terminate();
    th.Wait();
    EXPECT_FALSE(w.finished);
}

// A test code sent from the main thread while a transfer runs would land between
// the transfer's frames: it is refused until the transfer has ended.
TEST(TransferThread, NoPacketSendInterleavesWithATransfer) {
    IrRig rig;
    ExpectedModelId = 0x0999; // the thread stops at a question, mid-transfer
    Owner w;
    TransferEvents e = w.events();
    std::promise<std::shared_ptr<std::promise<bool>>> asked;
    e.Ask = [&](const std::string&, std::shared_ptr<std::promise<bool>> p) { asked.set_value(p); };
    const Bytes packet = {0xAA, 0xF1, 0xFF, 0x02, 0x00, 0x00, 0x00, 0x00, 0x12, 0x34};
    Bytes img = MakeIrImage();
    TDownUSBThread th(img, false, TransferMode::Write, 1, *rig.mgr, e, patient());
    th.Start();
    auto question = asked.get_future();
    ASSERT_EQ(question.wait_for(test::GenerousWait), std::future_status::ready);
    const size_t framesBefore = rig.dev->Frames().size();
    EXPECT_FALSE(rig.mgr->SendPacket(packet));
    EXPECT_EQ(rig.dev->Frames().size(), framesBefore) << "nothing reached the device";
    EXPECT_TRUE(rig.dev->LastPacket().empty());
    question.get()->set_value(true);
    ASSERT_TRUE(w.wait());
    th.Wait();
    EXPECT_NE(w.result, 0u);
    EXPECT_TRUE(std::equal(img.begin() + 32, img.end(), rig.memory(16 + 32, img.size() - 32).begin()));
    // Once the transfer has ended, packets go out again.
    EXPECT_TRUE(rig.mgr->SendPacket(packet));
    EXPECT_EQ(rig.dev->LastPacket(), packet);
}

TEST(TransferThread, QuestionDroppedUnansweredCountsAsNo) {
    IrRig rig;
    ExpectedModelId = 0x0999;
    Owner w;
    TransferEvents e = w.events();
    // The owner lets go of the question without answering (its dialog went away).
    e.Ask = [&](const std::string& t, std::shared_ptr<std::promise<bool>>) { w.add(w.questions, t); };
    Bytes before = rig.memory(16, 200);
    TDownUSBThread th(MakeIrImage(), false, TransferMode::Write, 1, *rig.mgr, e, fast());
    th.Start();
    EXPECT_TRUE(w.wait()) << "the job ends without an answer";
    th.Terminate();
    th.Wait();
    EXPECT_EQ(w.questions.size(), 1u);
    EXPECT_EQ(w.result, 0u);
    EXPECT_EQ(rig.memory(16, 200), before) << "nothing written";
}

TEST(TransferThread, Kind0DeviceShowsItsId) {
    RemoteOptions o = IrRig::options();
    o.Signature[0] = 0x00;
    o.Signature[1] = 0x00;
    IrRig rig(o);
    std::vector<uint8_t> info(96, 0);
    info[0] = 0x08;
    info[5] = 0x78, info[6] = 0x56, info[7] = 0x34, info[8] = 0x12;
    rig.dev->SetKind0InfoBlock(info);
    const uint8_t word[4] = {0x01, 0x01, 0xFE, 0xFE};
    rig.dev->SetModelWordAt12(word);
    Owner w;
    rig.run(TransferMode::ShowDeviceId, {}, w, 0);
    ASSERT_EQ(w.informs.size(), 1u);
    EXPECT_NE(w.informs[0].find(std::to_string(0x12345678u)), std::string::npos);
    EXPECT_EQ(DeviceKind.load(), 0);
}

// ---- USB family ----

namespace {

struct UsbRig {
    std::shared_ptr<DeviceSimulator> sim = std::make_shared<DeviceSimulator>();
    std::shared_ptr<SimulatedRemote> dev;
    std::unique_ptr<TMyHIDUSBMange> mgr;
    explicit UsbRig(int product, std::vector<FaultAt> faults = {},
                    std::chrono::microseconds lateBy = std::chrono::milliseconds(250)) {
        RemoteOptions o = Product(product);
        o.Faults = std::move(faults);
        o.LateBy = lateBy;
        dev = sim->Plug(o);
        mgr = std::make_unique<TMyHIDUSBMange>(sim);
        mgr->SelectDeviceSet(1);
        PrepareUsbRemote(*dev);
        IgnoreKey = false;
    }
    uint32_t run(TransferMode mode, const Bytes& image, Owner& owner, TransferTimings t = patient()) {
        TDownUSBThread th(image, true, mode, 0, *mgr, owner.events(), t);
        th.Start();
        EXPECT_TRUE(owner.wait());
        th.Wait();
        EXPECT_EQ(owner.finishCount, 1) << "the end is reported once";
        return owner.result;
    }
};

} // namespace

TEST(TransferThread, UsbProgramThenReadBack) {
    for (int product : {3, 5}) {
        UsbRig rig(product);
        Bytes img = MakeUsbImage();
        Owner w;
        EXPECT_EQ(rig.run(TransferMode::Write, img, w), img.size() - 16) << product;
        Owner r;
        uint32_t n = rig.run(TransferMode::Read, {}, r);
        size_t keys = 64, mainLen = img.size() - 8 - 16 - keys + 1;
        ASSERT_EQ(n, 16 + mainLen + keys) << product;
        EXPECT_TRUE(VerifyTrailerSum(std::span<const uint8_t>(r.data.data(), 16)));
        EXPECT_EQ(u16(r.data, 0), kUsbModel);
        // Main area from the info block, then the key data.
        EXPECT_TRUE(std::equal(r.data.begin() + 16, r.data.begin() + 16 + 47, img.begin() + 8 + keys));
        EXPECT_TRUE(std::equal(r.data.end() - keys, r.data.end(), img.begin() + 8));
        EXPECT_EQ(KeyDataOffset.load(), 16 + mainLen);
    }
}

TEST(TransferThread, UsbFailuresAreFailures) {
    { // a data frame that does not go out
        UsbRig rig(3, {{Fault::Unplug, 8}});
        Owner w;
        EXPECT_EQ(rig.run(TransferMode::Write, MakeUsbImage(), w, fast()), 0u);
    }
    { // an area that would not fit the read buffer
        UsbRig rig(3);
        auto& m = rig.dev->UsbMemory();
        m[8176 + 2] = 0, m[8176 + 3] = 0;
        m[8176 + 4] = static_cast<uint8_t>(8180), m[8176 + 5] = static_cast<uint8_t>(8180 >> 8);
        SetTrailerSum(std::span<uint8_t>(m.data() + 8176, 16));
        Owner r;
        EXPECT_EQ(rig.run(TransferMode::Read, {}, r, fast()), 0u);
    }
    { // a device that never answers the header read
        UsbRig rig(3, {{Fault::Silent, 0}});
        Owner r;
        EXPECT_EQ(rig.run(TransferMode::Read, {}, r, fast()), 0u);
    }
}

namespace {

// Copies an image into the remote as an earlier write would have left it.
void LoadUsbImage(UsbRig& rig, const Bytes& img) {
    auto& m = rig.dev->UsbMemory();
    std::copy(img.begin() + 8, img.end() - 16, m.begin() + rig.dev->UsbAreaOffset());
    std::copy(img.end() - 16, img.end(), m.begin() + rig.dev->UsbHeaderAddress());
}

} // namespace

// What a read of the remote holding img must deliver: the device header, the
// main area from the info block to the trailer's position, then the key data.
static Bytes ExpectedUsbRead(UsbRig& rig, const Bytes& img) {
    const auto& m = rig.dev->UsbMemory();
    size_t start = u16(img, img.size() - 16 + 2), end = u16(img, img.size() - 16 + 4), area = rig.dev->UsbAreaOffset();
    Bytes out(m.begin() + rig.dev->UsbHeaderAddress(), m.begin() + rig.dev->UsbHeaderAddress() + 16);
    out.insert(out.end(), m.begin() + area + start, m.begin() + area + end + 1);
    out.insert(out.end(), m.begin() + area, m.begin() + area + start);
    return out;
}

TEST(TransferThread, UsbFaultsNeverGiveAFalseSuccess) {
    // A range is read straight (one frame per 8 bytes) and crossed (one frame
    // more, 4 bytes off): the device header takes frames 0..4, then a write sends
    // the announcement (5), the trailer (6..7, answered) and the data frames, the
    // last one answered; a read takes the main area (5..22) and the key data
    // (23..39). A fault hits a frame again when it is read again.
    struct Case {
        TransferMode mode;
        FaultAt fault;
        bool ok;
    } cases[] = {
        {TransferMode::Write, {Fault::LoseReply, 1, 3}, true}, // asked again
        {TransferMode::Write, {Fault::LoseReply, 7}, false},   // the trailer is not answered
        {TransferMode::Write, {Fault::StaleReply, 7}, false},  // ... not with AA
        {TransferMode::Write, {Fault::Silent, 10}, false},     // the data are not answered
        {TransferMode::Write, {Fault::Unplug, 10}, false},
        // Damaged, doubled or late header replies: read again, never copied.
        {TransferMode::Write, {Fault::WrongEcho, 0}, true},
        {TransferMode::Write, {Fault::BadSum, 1}, true},
        {TransferMode::Write, {Fault::StaleReply, 1}, true},
        {TransferMode::Write, {Fault::LateReply, 0}, true},
        // Damaged the same way through many passes: read again once the fault has passed.
        {TransferMode::Write, {Fault::WrongEcho, 0, 40}, true},
        {TransferMode::Read, {Fault::LoseReply, 5, 3}, true},
        {TransferMode::Read, {Fault::LoseReply, 5, 4}, false}, // the fourth time-out in a row
        {TransferMode::Read, {Fault::Silent, 5}, false},
        {TransferMode::Read, {Fault::Unplug, 5}, false},
        // Replies that are not the frame's own: read again until two passes agree.
        {TransferMode::Read, {Fault::StaleReply, 1}, true},
        {TransferMode::Read, {Fault::StaleReply, 6}, true},
        {TransferMode::Read, {Fault::StaleReply, 25}, true},
        {TransferMode::Read, {Fault::LateReply, 6}, true},
        {TransferMode::Read, {Fault::LateReply, 27}, true},
        {TransferMode::Read, {Fault::BadSum, 7}, true},
        {TransferMode::Read, {Fault::WrongEcho, 30}, true},
        {TransferMode::Read, {Fault::StaleReply, 4, 40}, false}, // every reply doubled
        {TransferMode::Read, {Fault::BadSum, 2, 60}, false},     // every reply damaged
    };
    for (const Case& c : cases) {
        UsbRig rig(3, {c.fault});
        Bytes img = MakeUsbImage();
        if (c.mode == TransferMode::Read) LoadUsbImage(rig, img);
        Bytes expected = ExpectedUsbRead(rig, img);
        Owner o;
        uint32_t result = rig.run(c.mode, c.mode == TransferMode::Write ? img : Bytes{}, o, c.ok ? patient() : fast());
        std::string what = std::to_string(int(c.mode)) + " " + std::to_string(int(c.fault.Kind)) + "@" +
                           std::to_string(c.fault.Frame) + "x" + std::to_string(c.fault.Times);
        EXPECT_EQ(result != 0, c.ok) << what;
        if (result != 0 && c.mode == TransferMode::Read) {
            EXPECT_EQ(o.data, expected) << what;
        }
        if (c.mode == TransferMode::Read) continue;
        const auto& m = rig.dev->UsbMemory();
        Bytes header(m.begin() + rig.dev->UsbHeaderAddress(), m.begin() + rig.dev->UsbHeaderAddress() + 16);
        EXPECT_TRUE(VerifyTrailerSum(header)) << what;
        EXPECT_EQ(u16(header, 0), kUsbModel) << what << ": the model word is the remote's";
        EXPECT_EQ(u16(header, 6), static_cast<uint16_t>(~kUsbModel)) << what;
    }
}

// A remote whose image does not hold together (the info block's seal, the key
// data's sum, the key records against the info block's counts, the device
// header's sum) is read a few times and then the read fails, saying what was
// found damaged: a read is never reported whole with bytes it cannot stand behind.
TEST(TransferThread, UsbReadOfAnImageThatDoesNotHoldTogetherFailsAndSaysWhat) {
    const size_t keys = 64, info = keys; // MakeUsbImage(64): the info block follows the key data
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>& Memory, size_t Header)> damage;
        int32_t text;
    } cases[] = {
        {"a byte under the info block's seal", [&](auto& m, size_t) { m[info + 3] ^= 0x01; }, 396},
        {"the key data's sum", [&](auto& m, size_t) { m[info + 46] ^= 0x01; }, 397},
        {"a key-data byte", [&](auto& m, size_t) { m[10] ^= 0x01; }, 397},
        {"a key record lost, the sum kept",
         [&](auto& m, size_t) {
             // The first code's record position (at 5) cleared, its bytes given to the sum.
             m[info + 46] = static_cast<uint8_t>(m[info + 46] - m[5] - m[6]);
             m[5] = m[6] = 0;
         },
         398},
        {"the text placed past its area",
         [&](auto& m, size_t) {
             m[info + 26] = 200;
             SetInfoBlockSum(std::span<uint8_t>(m.data() + info, 47));
         },
         396},
        {"the device header's sum", [&](auto& m, size_t h) { m[h + 12] ^= 0x01; }, 395},
    };
    for (const Case& c : cases) {
        UsbRig rig(3);
        LoadUsbImage(rig, MakeUsbImage(keys));
        c.damage(rig.dev->UsbMemory(), rig.dev->UsbHeaderAddress());
        Owner o;
        EXPECT_EQ(rig.run(TransferMode::Read, {}, o, fast()), 0u) << c.what;
        EXPECT_EQ(o.informs, std::vector<std::string>{GetLangText(c.text)}) << c.what;
    }
}

// A read or a write that ends without its bytes always says why: a remote that
// stops answering after its header, or a header whose sum does not hold on the
// way to a write. Key data the remote marks unusable are not read at all, so
// that a fault there cannot fail a read that never uses them.
TEST(TransferThread, UsbEndsSayWhyAndUnusableKeyDataAreNotRead) {
    { // silent from the first frame of the main area on
        UsbRig rig(3, {{Fault::Silent, 12}});
        LoadUsbImage(rig, MakeUsbImage());
        Owner o;
        EXPECT_EQ(rig.run(TransferMode::Read, {}, o, fast()), 0u);
        EXPECT_EQ(o.informs, std::vector<std::string>{GetLangText(442)});
    }
    { // a write behind a damaged device header
        UsbRig rig(3);
        auto& m = rig.dev->UsbMemory();
        m[rig.dev->UsbHeaderAddress() + 12] ^= 0x01;
        const Bytes before = m;
        Owner o;
        EXPECT_EQ(rig.run(TransferMode::Write, MakeUsbImage(), o, fast()), 0u);
        EXPECT_EQ(o.informs, std::vector<std::string>{GetLangText(117)});
        EXPECT_EQ(rig.dev->UsbMemory(), before) << "nothing is written";
    }
    { // the header's byte 10 marks the key data unusable
        UsbRig rig(3);
        const Bytes img = MakeUsbImage();
        LoadUsbImage(rig, img);
        auto& m = rig.dev->UsbMemory();
        const size_t h = rig.dev->UsbHeaderAddress();
        m[h + 10] = 1;
        SetTrailerSum(std::span<uint8_t>(m.data() + h, 16));
        Bytes expected = ExpectedUsbRead(rig, img);
        expected.resize(expected.size() - u16(img, img.size() - 16 + 2)); // no key data
        Owner o;
        EXPECT_EQ(rig.run(TransferMode::Read, {}, o), expected.size());
        EXPECT_EQ(o.data, expected);
        EXPECT_EQ(KeyDataOffset.load(), 0u);
    }
}

// Faults that last through both passes of a range (a refusal, a damaged, doubled
// or late reply for many frames): the passes must differ, so that a read either
// comes back exactly as the remote holds it or fails; never wrong bytes.
TEST(TransferThread, UsbFaultsLastingThroughBothPassesAreNeverTaken) {
    std::vector<FaultAt> schedules;
    for (Fault kind : {Fault::Refuse, Fault::WrongEcho, Fault::StaleReply, Fault::LateReply, Fault::BadSum})
        for (int from : {0, 2, 5, 9, 14, 23, 31})
            for (int times : {20, 30, 49, 57}) schedules.push_back({kind, from, times});
    std::vector<std::future<std::string>> jobs;
    std::string wrong;
    auto collect = [&] {
        for (auto& j : jobs) wrong += j.get();
        jobs.clear();
    };
    for (const FaultAt& f : schedules) {
        jobs.push_back(std::async(std::launch::async, [f] {
            // A late reply comes after the read's time-out and before the frame's last try.
            UsbRig rig(3, {f}, std::chrono::milliseconds(60));
            const Bytes img = MakeUsbImage(120, 24);
            LoadUsbImage(rig, img);
            const Bytes expected = ExpectedUsbRead(rig, img);
            Owner o;
            TDownUSBThread th({}, true, TransferMode::Read, 0, *rig.mgr, o.events(), fast());
            th.Start();
            if (!o.wait()) return std::string("no end;");
            th.Wait();
            if (o.result != 0 && o.data != expected)
                return "wrong bytes with fault " + std::to_string(int(f.Kind)) + "@" + std::to_string(f.Frame) + "x" +
                       std::to_string(f.Times) + ";";
            return std::string();
        }));
        if (jobs.size() == 16) collect();
    }
    collect();
    EXPECT_EQ(wrong, "");
}

TEST(TransferThread, CancelReturnsPromptlyInEveryState) {
    // Each job is stopped once the remote shows it waits somewhere: for a device,
    // for replies of a silent device, in a pause. Every pause outlasts the bound,
    // so only a stop that wakes the job ends it in time. They run side by side.
    TransferTimings toHeader = endless();
    toHeader.UsbStart = 5;
    struct Case {
        const char* state;
        bool usb;
        TransferMode mode;
        std::vector<FaultAt> faults;
        bool plugged;
        TransferTimings timings;
        int framesTaken; // the remote has taken these when the job is there
    } cases[] = {
        {"no device yet", false, TransferMode::Write, {}, false, endless(), 0},
        {"IR block write, device silent", false, TransferMode::Write, {{Fault::Silent, 30}}, true, endless(), 31},
        {"IR read, device gone", false, TransferMode::Read, {{Fault::Unplug, 20}}, true, endless(), 21},
        {"USB header, device silent", true, TransferMode::Read, {{Fault::Silent, 0}}, true, toHeader, 1},
        {"USB pause before the data", true, TransferMode::Write, {}, true, toHeader, 8},
    };
    std::vector<std::future<std::string>> jobs;
    for (const Case& c : cases) {
        jobs.push_back(std::async(std::launch::async, [c] {
            auto sim = std::make_shared<DeviceSimulator>();
            RemoteOptions o = Product(c.usb ? 3 : 4);
            o.Faults = c.faults;
            auto dev = sim->Plug(o);
            if (!c.plugged) sim->Unplug(dev);
            if (c.usb) PrepareUsbRemote(*dev);
            else PrepareIrRemote(*dev);
            TMyHIDUSBMange mgr(sim);
            mgr.SelectDeviceSet(c.usb ? 1 : 0);
            Owner w;
            Bytes img = c.usb ? MakeUsbImage() : MakeIrImage();
            TDownUSBThread th(img, c.usb, c.mode, 1, mgr, w.events(), c.timings);
            th.Start();
            std::string fault;
            if (!test::WaitUntil([&] { return dev->FramesTaken() >= c.framesTaken; })) fault += " never got there;";
            if (stopTime(th) >= test::PromptBound) fault += " took too long;";
            if (w.finished) fault += " reported an end after the stop;";
            return fault.empty() ? fault : c.state + fault;
        }));
    }
    for (auto& j : jobs) EXPECT_EQ(j.get(), "");
}

// A read that does not fetch key data leaves no key-data position behind from an
// earlier read in the same run: the next read of the window would take it for
// its own and find its data damaged.
TEST(TransferThread, EveryReadStartsFromItsOwnKeyDataPosition) {
    {
        IrRig rig;
        Owner w;
        rig.run(TransferMode::Write, MakeIrImage(), w);
        Owner keys;
        rig.run(TransferMode::Read, {}, keys);
        ASSERT_GT(KeyDataOffset.load(), 0u);
        rig.dev->Memory()[16 + 24] = 1; // the test image
        rig.setCounter(3);
        Owner test;
        EXPECT_EQ(rig.run(TransferMode::Read, {}, test), 36u);
        EXPECT_EQ(KeyDataOffset.load(), 0u) << "IR test image";
    }
    {
        UsbRig rig(3);
        LoadUsbImage(rig, MakeUsbImage());
        Owner keys;
        ASSERT_GT(rig.run(TransferMode::Read, {}, keys), 0u);
        ASSERT_GT(KeyDataOffset.load(), 0u);
        rig.dev->UsbMemory()[8176 + 15] ^= 0x01; // a device header that does not add up
        Owner broken;
        EXPECT_EQ(rig.run(TransferMode::Read, {}, broken), 0u);
        EXPECT_EQ(KeyDataOffset.load(), 0u) << "USB read that failed";
    }
}

// The main area's end address, as the trailer gives it, is inclusive and lies
// one past the stored body: an end at the device header's own address (8,176)
// would take the header's first byte for image. Neither a write nor a read
// takes areas that reach the header, so whatever is written reads back.
TEST(TransferThread, AreasEndBelowTheDeviceHeader) {
    const struct Case {
        size_t Stored; // body bytes without the trailer: also the main area's end address
        bool Taken;
    } cases[] = {{8175, true}, {8176, false}};
    for (const Case& c : cases) {
        const Bytes img = MakeUsbImage(c.Stored - 47 - 20);
        ASSERT_EQ(u16(img, img.size() - 16 + 4), c.Stored);
        {
            UsbRig rig(3);
            const Bytes before = rig.dev->UsbMemory();
            Owner w;
            EXPECT_EQ(rig.run(TransferMode::Write, img, w) != 0, c.Taken) << c.Stored;
            if (!c.Taken) {
                EXPECT_EQ(w.informs, std::vector<std::string>{GetLangText(16)});
                EXPECT_EQ(rig.dev->UsbMemory(), before);
            }
        }
        // A remote that holds the image all the same (written by something else).
        UsbRig rig(3);
        LoadUsbImage(rig, img);
        Owner r;
        const uint32_t n = rig.run(TransferMode::Read, {}, r);
        if (c.Taken) {
            EXPECT_EQ(r.data, ExpectedUsbRead(rig, img));
            EXPECT_TRUE(r.informs.empty());
            continue;
        }
        EXPECT_EQ(n, 0u) << "nothing of the header is handed on as image";
        EXPECT_EQ(r.informs, std::vector<std::string>{GetLangText(390, std::to_string(c.Stored + 1))});
        EXPECT_EQ(KeyDataOffset.load(), 0u);
    }
}

// A long image of a model with macro keys (up to 15,617 bytes) on each product:
// where the device header lies at 8,176 its main area would run into the header,
// so it is refused before a byte is sent; where the header lies at 0 the areas
// begin at 768 and it is written, but a read ends at address 8,192 and says it
// cannot take back all the remote holds instead of handing on a part.
TEST(TransferThread, AnImagePastTheHeaderAddressOnEachProduct) {
    const Bytes img = MakeUsbImage(8300);
    ASSERT_GT(img.size() - 8 - 16, 8176u);
    {
        UsbRig rig(3);
        const Bytes before = rig.dev->UsbMemory();
        Owner w;
        EXPECT_EQ(rig.run(TransferMode::Write, img, w), 0u);
        ASSERT_EQ(w.informs.size(), 1u);
        EXPECT_EQ(w.informs[0], GetLangText(16));
        EXPECT_EQ(rig.dev->UsbMemory(), before) << "nothing written, the device header least of all";
    }
    {
        // The largest image whose areas stay below the header is written and read whole.
        const Bytes fits = MakeUsbImage(8175 - 47 - 20);
        ASSERT_EQ(fits.size() - 8 - 16, 8175u);
        UsbRig rig(3);
        Owner w;
        EXPECT_EQ(rig.run(TransferMode::Write, fits, w), fits.size() - 16);
        EXPECT_TRUE(w.informs.empty());
        Owner r;
        EXPECT_EQ(rig.run(TransferMode::Read, {}, r), ExpectedUsbRead(rig, fits).size());
        EXPECT_EQ(r.data, ExpectedUsbRead(rig, fits));
    }
    {
        UsbRig rig(5);
        Owner w;
        EXPECT_EQ(rig.run(TransferMode::Write, img, w), img.size() - 16);
        const auto& m = rig.dev->UsbMemory();
        EXPECT_TRUE(std::equal(img.begin() + 8, img.end() - 16, m.begin() + 768)) << "the image lands whole at 768";
        EXPECT_TRUE(VerifyTrailerSum(std::span<const uint8_t>(m.data(), 16)));
        Owner r;
        EXPECT_EQ(rig.run(TransferMode::Read, {}, r), 0u);
        ASSERT_EQ(r.informs.size(), 1u) << "the read says why it applies nothing";
        EXPECT_EQ(r.informs[0], GetLangText(390, std::to_string(img.size() - 8 - 16 + 1)));
        EXPECT_EQ(KeyDataOffset.load(), 0u);
    }
}

// ---- a link that loses a reply now and then, bytes read twice, why a read failed ----

namespace {

// The largest image a remote without macro keys takes (7,920 bytes).
Bytes LargestUsbImage() { return MakeUsbImage(7920 - 8 - 47 - 20 - 16); }

// One read of Img on a product whose link loses one reply in LoseOneIn, drawn from Seed:
// empty when it came back exactly as the remote holds it, else what went wrong.
std::string ReadOverALossyLink(int Product, const Bytes& Img, int LoseOneIn, uint32_t Seed) {
    RemoteOptions o = sim::Product(Product);
    o.LoseOneIn = LoseOneIn;
    o.LossSeed = Seed;
    UsbRig rig(Product);
    rig.sim->Unplug(rig.dev);
    rig.dev = rig.sim->Plug(o);
    rig.mgr->SelectDeviceSet(1);
    PrepareUsbRemote(*rig.dev);
    LoadUsbImage(rig, Img);
    const Bytes expected = ExpectedUsbRead(rig, Img);
    Owner r;
    TDownUSBThread th({}, true, TransferMode::Read, 0, *rig.mgr, r.events(), patient());
    th.Start();
    if (!r.wait(std::chrono::milliseconds(test::GenerousWaitMs))) return "no end";
    th.Wait();
    const std::string at = "product " + std::to_string(Product) + " seed " + std::to_string(Seed) + ": ";
    if (r.result == 0) return at + "failed" + (r.informs.empty() ? "" : " saying " + r.informs[0]);
    if (r.data != expected) return at + "wrong bytes";
    return "";
}

} // namespace

// A frame sent again after a time-out and answered in its place is as good as
// one answered at once: a link that loses one reply in 300 reads the largest
// image right every time, on every USB product. Seeds from IRT_LOSSY_SEEDS
// (default 6) for a long run.
TEST(TransferThread, UsbReadOfTheLargestImageSurvivesALinkThatLosesAReplyNowAndThen) {
    const char* env = std::getenv("IRT_LOSSY_SEEDS");
    const uint32_t seeds = env ? uint32_t(std::strtoul(env, nullptr, 10)) : 6;
    const Bytes img = LargestUsbImage();
    std::vector<std::future<std::string>> jobs;
    std::string wrong;
    for (uint32_t seed = 1; seed <= seeds; ++seed) {
        jobs.push_back(std::async(std::launch::async, [&img, seed] {
            const int products[] = {3, 5, 6, 8};
            return ReadOverALossyLink(products[seed % 4], img, 300, seed);
        }));
        if (jobs.size() == 4 || seed == seeds) {
            for (auto& j : jobs)
                if (std::string w = j.get(); !w.empty()) wrong += w + "; ";
            jobs.clear();
        }
    }
    EXPECT_EQ(wrong, "");
    RecordProperty("seeds", int(seeds));
}

// Bytes that come in two replies of one pass are compared: the crossed pass of
// a device header at 8,176 asks 8,172, 8,180 and 8,184 (its last frame kept
// below the end of memory), so 8,184..8,187 come twice. A reply of 8,184 damaged
// so that the header's sum still holds (its byte 10 set, byte 11 paying for it)
// is never taken, whatever the pass.
TEST(TransferThread, UsbBytesThatComeInTwoRepliesAreCompared) {
    UsbRig rig(3);
    rig.sim->Unplug(rig.dev);
    RemoteOptions o = Product(3);
    o.UsbReplyDamage = [](size_t a, std::vector<uint8_t>& r) {
        if (a != 8184) return;
        r[2] = static_cast<uint8_t>(r[2] + 1);
        r[3] = static_cast<uint8_t>(r[3] - 1);
    };
    rig.dev = rig.sim->Plug(o);
    rig.mgr->SelectDeviceSet(1);
    PrepareUsbRemote(*rig.dev);
    LoadUsbImage(rig, MakeUsbImage());
    Owner r;
    EXPECT_EQ(rig.run(TransferMode::Read, {}, r, fast()), 0u);
    EXPECT_EQ(r.informs, std::vector<std::string>{GetLangText(ReadFailureText(TReadFailure::Unsteady))});
    EXPECT_EQ(KeyDataOffset.load(), 0u);
}

// Every read that ends without its bytes says what happened and what to try,
// each cause in its own words.
TEST(TransferThread, EveryFailedUsbReadSaysWhy) {
    struct Case {
        const char* what;
        std::vector<FaultAt> faults;
        size_t keys;
        TReadFailure said;
    } cases[] = {
        {"silent from the first frame", {{Fault::Silent, 0}}, 64, TReadFailure::Silent},
        {"replies lost from the first frame for 400 frames", {{Fault::LoseReply, 0, 400}}, 64, TReadFailure::Silent},
        {"silent after the header", {{Fault::Silent, 12}}, 64, TReadFailure::Stopped},
        {"gone after the header", {{Fault::Unplug, 12, 1000}}, 64, TReadFailure::Gone},
        {"a key area of 30 bytes", {}, 30, TReadFailure::ShortKeyArea},
    };
    for (const Case& c : cases) {
        UsbRig rig(3, c.faults);
        LoadUsbImage(rig, MakeUsbImage(c.keys));
        Owner r;
        EXPECT_EQ(rig.run(TransferMode::Read, {}, r, fast()), 0u) << c.what;
        const int32_t text = ReadFailureText(c.said);
        const std::string words = c.said == TReadFailure::ShortKeyArea ? GetLangText(text, std::to_string(c.keys))
                                                                       : GetLangText(text);
        EXPECT_EQ(r.informs, std::vector<std::string>{words}) << c.what;
    }
}

namespace {

bool SawStatus(Owner& o, const std::string& Text) {
    std::lock_guard<std::mutex> l(o.m);
    return std::find(o.statuses.begin(), o.statuses.end(), Text) != o.statuses.end();
}

// A remote that goes away at the frame after the first pass of its header (the
// straight pass takes frames 0 and 1). Plugged in again once the read is seen
// asking for the header again, the read goes on and comes back whole; left
// away, the read fails once the wait for it runs out, saying so.
void UnplugAfterTheHeadersFirstPass(TransferTimings Timings, bool Replug) {
    UsbRig rig(3, {{Fault::Unplug, 2}});
    const Bytes img = MakeUsbImage();
    LoadUsbImage(rig, img);
    const Bytes expected = ExpectedUsbRead(rig, img);
    Owner r;
    TDownUSBThread th({}, true, TransferMode::Read, 0, *rig.mgr, r.events(), Timings);
    th.Start();
    ASSERT_TRUE(test::WaitUntil([&] { return !rig.dev->Plugged(); }));
    rig.mgr->DeviceChanged();
    if (Replug) {
        ASSERT_TRUE(test::WaitUntil([&] { return SawStatus(r, "Cannt be Identified!"); }));
        rig.sim->Replug(rig.dev);
        rig.mgr->DeviceChanged();
    }
    ASSERT_TRUE(r.wait());
    th.Wait();
    if (Replug) {
        EXPECT_NE(r.result, 0u);
        EXPECT_EQ(r.data, expected);
        EXPECT_TRUE(r.informs.empty());
    } else {
        EXPECT_EQ(r.result, 0u);
        EXPECT_EQ(r.informs, std::vector<std::string>{GetLangText(ReadFailureText(TReadFailure::Gone))});
    }
}

} // namespace

TEST(TransferThread, UsbReadOfARemoteUnpluggedAfterTheHeadersFirstPass) {
    UnplugAfterTheHeadersFirstPass(patient(), true);
    UnplugAfterTheHeadersFirstPass(fast(), false); // 1.5 s without progress ends it
}

// An IR-family write (kind 3) counts the remote's write counter up by one or
// fails: the replies to the info block's read of an address and to the header's
// read of the same address both begin BB aL aH, so a late or stale one of the
// first must never be taken for the second.
TEST(TransferThread, IrWriteCountsTheWriteCounterRightOrFails) {
    RemoteOptions o = IrRig::options();
    o.Signature[0] = o.Signature[1] = 0x09;
    o.LateBy = std::chrono::milliseconds(90);
    o.Faults = {{Fault::LateReply, 5, 2}, {Fault::LoseReply, 18}, {Fault::StaleReply, 12, 2}, {Fault::LoseReply, 43}};
    IrRig rig(o);
    const uint8_t word[4] = {uint8_t(kIrModel), uint8_t(kIrModel >> 8), 0, 0};
    rig.dev->SetModelWordAt12(word);
    Owner w;
    const uint32_t result = rig.run(TransferMode::Write, MakeIrImage(), w, 3, fast());
    const uint16_t counter = u16(rig.memory(16 + 25, 2), 0);
    // The counter stood at 7.
    if (result != 0) {
        EXPECT_EQ(counter, 8) << "one write counts it up by one";
    } else {
        EXPECT_EQ(counter, 7) << "a failed write leaves it as it stood";
        const std::vector<std::string> why{GetLangText(474), GetLangText(475)};
        ASSERT_EQ(w.informs.size(), 1u) << "a failed write says why";
        EXPECT_NE(std::find(why.begin(), why.end(), w.informs[0]), why.end()) << w.informs[0];
    }
}

namespace {

// An IR-family job on a remote with these faults, and the one text it must end with.
struct IrFailureCase {
    const char* what;
    std::vector<FaultAt> faults;
    int32_t text;
    bool unsteadyHeader = false;

    RemoteOptions options() const {
        RemoteOptions o = IrRig::options();
        o.Faults = faults;
        if (unsteadyHeader) o.IrReplyDamage = UnsteadyHeaderWord();
        return o;
    }    // Only a remote that stops answering is waited out; replies that never agree end the job by themselves.
    TransferTimings timings() const { return unsteadyHeader ? patient() : fast(); }
};

} // namespace

// An IR-family read that ends without its bytes says why as well.
TEST(TransferThread, EveryFailedIrReadSaysWhy) {
    const IrFailureCase cases[] = {
        {"silent from the first frame", {{Fault::Silent, 0}}, ReadFailureText(TReadFailure::Silent)},
        {"silent after the signature", {{Fault::Silent, 5}}, ReadFailureText(TReadFailure::Stopped)},
        {"gone after the signature", {{Fault::Unplug, 5, 100000}}, ReadFailureText(TReadFailure::Gone)},
        {"header readings that never agree", {}, 399, true},
    };
    for (const IrFailureCase& c : cases) {
        IrRig rig(c.options());
        Owner r;
        EXPECT_EQ(rig.run(TransferMode::Read, {}, r, 1, c.timings()), 0u) << c.what;
        EXPECT_EQ(r.informs, std::vector<std::string>{GetLangText(c.text)}) << c.what;
    }
}

// An IR-family write that cannot take the device header writes nothing and says
// why: a remote that does not answer, or one whose header readings never agree.
TEST(TransferThread, IrWriteWithoutTheDeviceHeaderSaysWhy) {
    // The signature takes frame 0, the info block 1..12, the device id 13 and the header 14 on.
    const IrFailureCase cases[] = {
        {"silent from the first frame", {{Fault::Silent, 0}}, 474},
        {"silent at the header", {{Fault::Silent, 14}}, 474},
        {"gone at the header", {{Fault::Unplug, 14, 100000}}, 474},
        {"header readings that never agree", {}, 475, true},
    };
    for (const IrFailureCase& c : cases) {
        IrRig rig(c.options());
        const Bytes before = rig.memory(0, rig.dev->Memory().size());
        Owner w;
        EXPECT_EQ(rig.run(TransferMode::Write, MakeIrImage(), w, 1, c.timings()), 0u) << c.what;
        EXPECT_EQ(w.informs, std::vector<std::string>{GetLangText(c.text)}) << c.what;
        EXPECT_EQ(rig.memory(0, rig.dev->Memory().size()), before) << c.what << ": nothing written";
    }
}

// A USB-family write whose device header never comes writes nothing and says so.
TEST(TransferThread, UsbWriteWithoutTheDeviceHeaderSaysWhy) {
    struct Case {
        const char* what;
        std::vector<FaultAt> faults;
    } cases[] = {
        {"silent from the first frame", {{Fault::Silent, 0}}},
        {"gone from the first frame", {{Fault::Unplug, 0, 100000}}},
    };
    for (const Case& c : cases) {
        UsbRig rig(3, c.faults);
        const Bytes before = rig.dev->UsbMemory();
        Owner w;
        EXPECT_EQ(rig.run(TransferMode::Write, MakeUsbImage(), w, fast()), 0u) << c.what;
        EXPECT_EQ(w.informs, std::vector<std::string>{GetLangText(474)}) << c.what;
        EXPECT_EQ(rig.dev->UsbMemory(), before) << c.what << ": nothing written";
    }
}
