// A USB-family read through the main window: nothing of it reaches the model or
// the pages before the whole of it holds together. A read that does not hold
// (damaged on the way or in the remote) leaves the pages as they were and says
// what was found damaged; one that comes through gives back what was programmed.

#include <gtest/gtest.h>

#include <QApplication>

#include "device/HidUsbManager.h"
#include "device/ReadBack.h"
#include "protocol/ProtocolLibrary.h"
#include "ui/DeviceWindowFixture.h"
#include "ui/main/TransferRoad.h"

namespace irt::test {
namespace {

constexpr int32_t TxtKeysDamaged = 56;
constexpr int32_t TxtHeaderDamaged = 395, TxtInfoDamaged = 396, TxtKeyDataDamaged = 397, TxtKeyCounts = 398,
                  TxtUnsteady = 399;

// What the pages show.
struct PagesShown {
    std::vector<std::string> texts;
    std::vector<std::pair<int32_t, TKeyParams>> keys;
    int32_t model = 0;
    bool operator==(const PagesShown&) const = default;
};

PagesShown Shown() {
    PagesShown s;
    s.model = CurrCodeInfo.ModelId;
    for (int32_t p = 0; p < CurrCodeInfo.PageCount; ++p) {
        s.texts.push_back(CurrCodeInfo.Brand[size_t(p)].str() + "/" + CurrCodeInfo.Model[size_t(p)].str());
        for (const TSrcKeyInfo& k : CurrCodeInfo.KeySlots[size_t(p)]) s.keys.emplace_back(k.ProtocolIndex, k.Params);
    }
    return s;
}

std::ostream& operator<<(std::ostream& o, const PagesShown& s) {
    o << "model " << s.model << ", texts";
    for (const auto& t : s.texts) o << " [" << t << "]";
    int keys = 0;
    for (const auto& k : s.keys) keys += k.first >= 0;
    return o << ", " << keys << " keys";
}

class UsbReadThroughTheWindow : public DeviceWindowTest {
protected:
    // Twelve keys on two typed pages, with their brands and models, programmed.
    void programTwelveKeys() {
        plugRemote(true);
        const int32_t nec = FindProtocolIndex("PID0051");
        ASSERT_GE(nec, 0);
        for (int32_t p = 0; p < 2; ++p)
            for (int32_t slot = 0; slot < 6; ++slot) {
                TSrcKeyInfo& s = CurrCodeInfo.KeySlots[size_t(p)][size_t(slot)];
                s.ProtocolIndex = nec;
                s.PID = "PID0051";
                s.Params = {};
                s.Params[0] = 0x11 + p;
                s.Params[1] = 0x20 + slot;
            }
        CurrCodeInfo.Source[0] = CurrCodeInfo.Source[1] = 2;
        CurrCodeInfo.Brand[0] = "Acme";
        CurrCodeInfo.Model[0] = "TV-1";
        CurrCodeInfo.Brand[1] = "Zenit";
        CurrCodeInfo.Model[1] = "DVD-9";
        CurrCodeInfo.HistoryIndex = -1;
        window->ShowCodeSet();
        ASSERT_TRUE(window->TransferRoad().Program());
        WaitForHistorySaves();
        programmed = Shown();
        ASSERT_EQ(CurrCodeInfo.CountAllAssignedKeys(), 12);
    }
    // Pages that differ from the programmed ones, as the user had them before the read.
    void showOtherPages() {
        CurrCodeInfo.ClearAllPages();
        CurrCodeInfo.Brand[0] = "Before";
        TSrcKeyInfo& s = CurrCodeInfo.KeySlots[0][0];
        s.ProtocolIndex = FindProtocolIndex("PID0051");
        s.PID = "PID0051";
        s.Params = {};
        s.Params[0] = 0x77;
        window->ShowCodeSet();
        before = Shown();
        boxes->Shown.clear();
    }
    // Where the remote keeps its areas and its header.
    size_t area() const { return dev->UsbAreaOffset(); }
    size_t keyLength() const {
        const auto& m = dev->UsbMemory();
        return size_t(m[dev->UsbHeaderAddress() + 2] | m[dev->UsbHeaderAddress() + 3] << 8);
    }
    size_t info() const { return area() + keyLength(); }

    PagesShown programmed, before;
};

// Damage the remote itself holds: the read fails, names it, and changes nothing.
TEST_F(UsbReadThroughTheWindow, DamageInTheRemoteIsNamedAndNothingIsApplied) {
    ASSERT_NO_FATAL_FAILURE(programTwelveKeys());
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        int32_t text;
    } cases[] = {
        {"a page kind under the info block's seal", [this](auto& m) { m[info() + 16] ^= 0x02; }, TxtInfoDamaged},
        {"a key count under the seal", [this](auto& m) { m[info() + 27] ^= 0x01; }, TxtInfoDamaged},
        {"a key-data byte", [this](auto& m) { m[area() + keyLength() - 1] ^= 0x01; }, TxtKeyDataDamaged},
        {"a key record lost, the key data's sum kept",
         [this](auto& m) {
             // Page 0's table: the first code with a record loses it; the sum gives its bytes up.
             const size_t a = area(), table = a + size_t(m[a + 1] | m[a + 2] << 8);
             for (size_t c = 0; c < m[table]; ++c) {
                 uint8_t* e = &m[table + 1 + 2 * c];
                 if (e[0] == 0 && e[1] == 0) continue;
                 m[info() + 46] = uint8_t(m[info() + 46] - e[0] - e[1]);
                 e[0] = e[1] = 0;
                 return;
             }
         },
         TxtKeyCounts},
        {"the device header's sum", [this](auto& m) { m[dev->UsbHeaderAddress() + 11] ^= 0x01; }, TxtHeaderDamaged},
    };
    TfrmDownProc::SetTimings(sim::ShortPauses()); // each read fails: no need to wait long
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> kept = dev->UsbMemory();
        c.damage(dev->UsbMemory());
        showOtherPages();
        EXPECT_FALSE(window->TransferRoad().Read(false));
        QApplication::processEvents();
        EXPECT_EQ(boxes->Shown, std::vector<std::string>{GetLangText(c.text)});
        EXPECT_EQ(Shown(), before);
        dev->UsbMemory() = kept;
    }
    window->resize(1100, 760);
    SaveScreenshot(*window, "main-window-after-damaged-read");
    // The same remote undamaged reads back whole.
    showOtherPages();
    TfrmDownProc::SetTimings(sim::PatientPauses());
    EXPECT_TRUE(window->TransferRoad().Read(false));
    EXPECT_TRUE(boxes->Shown.empty()) << boxes->Shown.front();
    EXPECT_EQ(Shown(), programmed);
}

// A read the window is handed whose info block does not hold is refused before
// the model step and before any page changes: its sound texts are not shown either.
TEST_F(UsbReadThroughTheWindow, AHandedReadIsCheckedWholeBeforeAnythingIsShown) {
    ASSERT_NO_FATAL_FAILURE(programTwelveKeys());
    showOtherPages();
    ASSERT_TRUE(window->TransferRoad().Read(false));
    const Bytes whole = window->TransferRoad().Dialog().ReadData();
    const uint32_t offset = KeyDataOffset;
    ASSERT_GT(offset, 0u);
    showOtherPages();
    Bytes damaged = whole;
    damaged[UsbReadHeaderSize + 1] ^= 0x40; // a slot code under the seal; the texts after the block are sound
    KeyDataOffset = offset;
    EXPECT_FALSE(window->TransferRoad().ApplyReadImage(damaged));
    EXPECT_EQ(boxes->Shown, std::vector<std::string>{GetLangText(TxtInfoDamaged)});
    EXPECT_EQ(Shown(), before);
}

// Faults of the link that last through both passes of a range: a refusal, a
// damaged, doubled or late reply for many frames, from the read's first frames,
// its info block or its key data on. Each read either gives back exactly what
// was programmed or fails saying so, with the pages as they were; never the
// damaged bytes on the pages, never a box that says the keys are damaged.
TEST_F(UsbReadThroughTheWindow, LinkFaultsNeverReachThePages) {
    ASSERT_NO_FATAL_FAILURE(programTwelveKeys());
    const std::vector<uint8_t> memory = dev->UsbMemory();
    const std::vector<std::string> failures = {GetLangText(TxtHeaderDamaged), GetLangText(TxtInfoDamaged),
                                               GetLangText(TxtKeyDataDamaged), GetLangText(TxtKeyCounts),
                                               GetLangText(TxtUnsteady),
                                               GetLangText(ReadFailureText(TReadFailure::OutOfPlace))};
    // A late reply comes after the read's time-out and before the frame's last try.
    sim->Unplug(dev);
    sim::RemoteOptions o = sim::Product(3);
    o.LateBy = std::chrono::milliseconds(60);
    dev = sim->Plug(o);
    dev->UsbMemory() = memory;
    HidUsbManager->SelectDeviceSet(1);
    TfrmDownProc::SetTimings(sim::ShortPauses());
    int applied = 0, failed = 0;
    for (sim::Fault kind : {sim::Fault::Refuse, sim::Fault::WrongEcho, sim::Fault::LateReply, sim::Fault::StaleReply})
        for (int from : {0, 9, 20})
            for (int times : {30, 57}) {
                SCOPED_TRACE(std::to_string(int(kind)) + "@" + std::to_string(from) + "x" + std::to_string(times));
                showOtherPages();
                dev->SetFaults({{kind, from, times}});
                const bool read = window->TransferRoad().Read(false);
                QApplication::processEvents();
                for (const std::string& shown : boxes->Shown) {
                    EXPECT_NE(shown, GetLangText(TxtKeysDamaged));
                    EXPECT_NE(std::find(failures.begin(), failures.end(), shown), failures.end()) << shown;
                }
                if (read) {
                    ++applied;
                    EXPECT_EQ(Shown(), programmed);
                    EXPECT_TRUE(boxes->Shown.empty());
                } else {
                    ++failed;
                    EXPECT_EQ(Shown(), before);
                }
            }
    // Most of these reads ride the fault out; the rest fail, none gives wrong pages.
    EXPECT_GT(applied, 0);
    RecordProperty("applied", applied);
    RecordProperty("failed", failed);
}


// A link that loses a reply now and then: a frame sent again after its time-out
// and answered in its place is as good as one answered at once, so every read
// gives back what was programmed. One reply in 30 lost, over several seeds.
TEST_F(UsbReadThroughTheWindow, ALinkThatLosesRepliesNowAndThenReadsRight) {
    ASSERT_NO_FATAL_FAILURE(programTwelveKeys());
    const std::vector<uint8_t> memory = dev->UsbMemory();
    int read = 0;
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        sim::RemoteOptions o = sim::Product(3);
        o.LoseOneIn = 30;
        o.LossSeed = seed;
        sim->Unplug(dev);
        dev = sim->Plug(o);
        dev->UsbMemory() = memory;
        HidUsbManager->SelectDeviceSet(1);
        showOtherPages();
        EXPECT_TRUE(window->TransferRoad().Read(false));
        QApplication::processEvents();
        EXPECT_TRUE(boxes->Shown.empty()) << boxes->Shown.front();
        EXPECT_EQ(Shown(), programmed);
        read += Shown() == programmed;
    }
    EXPECT_EQ(read, 4);
}

// Bytes that come in two replies are compared: the crossed pass of the device
// header at 8,176 asks 8,180 and 8,184, both holding 8,184..8,187. A reply of
// 8,184 damaged so that the header's sum holds (its "test remote" byte set)
// fails the read, saying the replies changed; the pages and keys stay.
TEST_F(UsbReadThroughTheWindow, AHeaderByteThatComesTwiceIsCompared) {
    ASSERT_NO_FATAL_FAILURE(programTwelveKeys());
    const std::vector<uint8_t> memory = dev->UsbMemory();
    sim::RemoteOptions o = sim::Product(3);
    o.UsbReplyDamage = [](size_t a, std::vector<uint8_t>& r) {
        if (a != 8184) return;
        r[2] = static_cast<uint8_t>(r[2] + 1);
        r[3] = static_cast<uint8_t>(r[3] - 1);
    };
    sim->Unplug(dev);
    dev = sim->Plug(o);
    dev->UsbMemory() = memory;
    HidUsbManager->SelectDeviceSet(1);
    TfrmDownProc::SetTimings(sim::ShortPauses());
    showOtherPages();
    EXPECT_FALSE(window->TransferRoad().Read(false));
    QApplication::processEvents();
    EXPECT_EQ(boxes->Shown, std::vector<std::string>{GetLangText(ReadFailureText(TReadFailure::Unsteady))});
    EXPECT_EQ(Shown(), before);
}

// Every read that fails says what happened and what to try, in its own words,
// and the pages keep what they showed.
TEST_F(UsbReadThroughTheWindow, EveryFailedReadSaysWhy) {
    ASSERT_NO_FATAL_FAILURE(programTwelveKeys());
    TfrmDownProc::SetTimings(sim::ShortPauses());
    struct Case {
        const char* what;
        sim::FaultAt fault;
        TReadFailure said;
    } cases[] = {
        {"silent from the header's first frame", {sim::Fault::Silent, 0}, TReadFailure::Silent},
        {"replies lost for 57 frames from the first", {sim::Fault::LoseReply, 0, 57}, TReadFailure::Silent},
        {"silent after the header", {sim::Fault::Silent, 12}, TReadFailure::Stopped},
        {"unplugged after the header", {sim::Fault::Unplug, 12, 100000}, TReadFailure::Gone},
    };
    const std::vector<uint8_t> memory = dev->UsbMemory();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim->Unplug(dev);
        sim::RemoteOptions o = sim::Product(3);
        o.Faults = {c.fault};
        dev = sim->Plug(o);
        dev->UsbMemory() = memory;
        HidUsbManager->SelectDeviceSet(1);
        showOtherPages();
        const bool read = window->TransferRoad().Read(false);
        QApplication::processEvents();
        if (read) { // replies lost for a while may be ridden out
            EXPECT_EQ(Shown(), programmed);
            continue;
        }
        EXPECT_EQ(boxes->Shown, std::vector<std::string>{GetLangText(ReadFailureText(c.said))});
        EXPECT_EQ(Shown(), before);
    }
    window->resize(1100, 760);
    SaveScreenshot(*window, "main-window-after-silent-remote");
}

} // namespace
} // namespace irt::test
