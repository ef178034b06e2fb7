/*
 * Exercises the HID layer against a simulated bus: the report-descriptor parser, the hidapi
 * helpers, and TMyHIDUSBMange as it picks a device by product name, cuts packets into reports and
 * carries learned signals back. Most tests build a Rig, whose manager posts its work to a
 * MainQueue that the test drains with PumpAll or PumpUntil, so callbacks run on the test thread at
 * points the test chooses. HookedBackend wraps the simulator so a test can act between two reports
 * of one packet. Devices are plugged, unplugged and replugged through the DeviceSimulator, and
 * DeviceChanged then makes the manager rescan.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <thread>
#include <utility>

#include "device/HidReportDescriptor.h"
#include "device/HidUsbManager.h"
#include "device/HidapiBackend.h"
#include "support/DeviceSimulator.h"
#include "support/MainQueue.h"
#include "support/WaitUntil.h"

using namespace irt;
using namespace irt::sim;
using irt::test::WaitUntil;

namespace {

// Throws std::out_of_range for an index outside the accepted list, which the udev test pins at 12
// names, so only 0 to 11 are usable.
std::string name(int index) { return AcceptedProductNames().at(index); }

// Length sets input and output report length alike; the default 9 gives 8-byte frames, as the
// padding test shows, and PollMs 0 leaves the poll interval at zero.
RemoteOptions product(std::string Product, size_t Length = 9, int PollMs = 0) {
    RemoteOptions o;
    o.Product = std::move(Product);
    o.InputLength = o.OutputLength = Length;
    o.PollInterval = std::chrono::milliseconds(PollMs);
    return o;
}

// The manager gets the simulator as its backend and the queue's poster, so its posted work waits
// until the test pumps.
struct Rig {
    std::shared_ptr<DeviceSimulator> sim = std::make_shared<DeviceSimulator>();
    MainQueue main;
    std::unique_ptr<TMyHIDUSBMange> mgr;
    std::vector<bool> changes;
    Rig() {
        mgr = std::make_unique<TMyHIDUSBMange>(sim, main.Poster());
        // Runs whatever the constructor posted before OnChange is set, so changes only records
        // notifications caused by the test itself.
        main.PumpAll();
        mgr->OnChange = [this](bool on) { changes.push_back(on); };
    }
};

// The simulator's devices, each calling AfterWrite once a report went out: a
// test can change the devices between two reports of one packet.
class HookedBackend : public IHidBackend {
public:
    explicit HookedBackend(std::shared_ptr<DeviceSimulator> Sim) : sim_(std::move(Sim)) {}
    std::function<void()> AfterWrite;
    std::vector<HidDeviceInfo> Enumerate() override { return sim_->Enumerate(); }
    // A failed open stays null rather than being wrapped.
    std::unique_ptr<IHidDevice> Open(const HidDeviceInfo& Info) override {
        std::unique_ptr<IHidDevice> d = sim_->Open(Info);
        return d ? std::make_unique<Device>(std::move(d), *this) : nullptr;
    }

private:
    // Forwards every call to the simulated device and adds the hook to Write only; it holds the
    // backend by reference, so the backend must outlive every device it opened.
    class Device : public IHidDevice {
    public:
        Device(std::unique_ptr<IHidDevice> D, HookedBackend& B) : d_(std::move(D)), b_(B) {}
        size_t InputReportLength() const override { return d_->InputReportLength(); }
        size_t OutputReportLength() const override { return d_->OutputReportLength(); }
        bool Write(const Bytes& Report) override {
            const bool ok = d_->Write(Report);
            // The hook runs after the write whatever its result, and the result is passed on
            // unchanged; a hook that blocks here holds the sending thread between two reports.
            if (b_.AfterWrite) b_.AfterWrite();
            return ok;
        }
        HidReadResult Read(Bytes& Report, int TimeoutMs) override { return d_->Read(Report, TimeoutMs); }

    private:
        std::unique_ptr<IHidDevice> d_;
        HookedBackend& b_;
    };
    std::shared_ptr<DeviceSimulator> sim_;
};

} // namespace

TEST(HidReportDescriptor, LengthsIncludeTheReportIdByte) {
    // Vendor page, 8 bytes in, 8 bytes out, 2 bytes feature.
    const uint8_t desc[] = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x08, 0x81, 0x02,
                            0x95, 0x08, 0x91, 0x02, 0x95, 0x02, 0xB1, 0x02, 0xC0};
    HidReportLengths len;
    ASSERT_TRUE(ParseReportDescriptor(desc, sizeof desc, len));
    // Report lengths count one byte for the report ID on top of the payload: 8 input bytes give 9,
    // 2 feature bytes give 3.
    EXPECT_EQ(len.Input, 9u);
    EXPECT_EQ(len.Output, 9u);
    EXPECT_EQ(len.Feature, 3u);
    // Numbered reports: the longest one counts.
    const uint8_t ids[] = {0x85, 0x01, 0x75, 0x08, 0x95, 0x04, 0x81, 0x02, 0x85, 0x02, 0x95, 0x3F, 0x81, 0x02};
    // With numbered reports the longest one sets the length, and a direction with no report comes
    // back as 0.
    ASSERT_TRUE(ParseReportDescriptor(ids, sizeof ids, len));
    EXPECT_EQ(len.Input, 64u);
    EXPECT_EQ(len.Output, 0u);
    const uint8_t cut[] = {0x75, 0x08, 0x96, 0x08};
    // Both the cut and the huge descriptor must make the parser return false.
    EXPECT_FALSE(ParseReportDescriptor(cut, sizeof cut, len));
    const uint8_t huge[] = {0x77, 0xFF, 0xFF, 0xFF, 0x7F, 0x97, 0xFF, 0xFF, 0xFF, 0x7F, 0x81, 0x02};
    EXPECT_FALSE(ParseReportDescriptor(huge, sizeof huge, len));
}

TEST(HidapiBackend, PathsAndProductNames) {
    // The descriptor is looked up in sysfs under the hidraw node's own name.
    EXPECT_EQ(ReportDescriptorPath("/dev/hidraw3"), "/sys/class/hidraw/hidraw3/device/report_descriptor");
    EXPECT_EQ(ProductStringToText(L"IR Remote"), "IR Remote");
    // Non-ASCII characters come out as their UTF-8 bytes, three per character here.
    EXPECT_EQ(ProductStringToText(L"\u9065\u63a7"), "\xe9\x81\xa5\xe6\x8e\xa7");
}

TEST(HidTransport, OpensOnlyEnabledNamesMatchedLoosely) {
    Rig r;
    r.sim->Plug(product(name(3)));                      // USB family
    auto ir = r.sim->Plug(product("  " + name(7) + "  ")); // IR family, blanks around
    // Set 0 takes the IR-family name at index 7 and set 1 the USB-family name at index 3, though
    // both are plugged; set 2 matches neither, so the device is closed and each switch fires
    // OnChange once.
    r.mgr->SelectDeviceSet(0);
    ASSERT_TRUE(r.mgr->IsOpen());
    EXPECT_EQ(r.mgr->ProductIndex(), 7);
    r.mgr->SelectDeviceSet(1);
    EXPECT_EQ(r.mgr->ProductIndex(), 3);
    r.mgr->SelectDeviceSet(2);
    EXPECT_FALSE(r.mgr->IsOpen());
    EXPECT_EQ(r.changes, (std::vector<bool>{true, true, false}));
}

TEST(HidTransport, FirstPresentDeviceWinsAndCaseIsIgnored) {
    Rig r;
    std::string lower = name(9);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    r.sim->Plug(product(lower));
    r.sim->Plug(product(name(0)));
    // Both devices match set 0; the one plugged first is taken although its name is lower-cased
    // and its index is the higher one.
    r.mgr->SelectDeviceSet(0);
    EXPECT_EQ(r.mgr->ProductIndex(), 9);
}

TEST(HidTransport, DeviceChangesFireOnlyWhenTheOpenDeviceChanges) {
    Rig r;
    auto dev = r.sim->Plug(product(name(1)));
    r.mgr->SelectDeviceSet(0);
    // Drops the notification from the first open so only the rescans below are counted.
    r.changes.clear();
    // A name outside the list changes nothing, so no notification may fire.
    auto other = r.sim->Plug(product("Keyboard"));
    r.mgr->DeviceChanged();
    r.main.PumpAll();
    EXPECT_TRUE(r.changes.empty());
    r.sim->Unplug(dev);
    r.mgr->DeviceChanged();
    r.main.PumpAll();
    r.sim->Replug(dev);
    r.mgr->DeviceChanged();
    r.main.PumpAll();
    // Unplugging the open device reports false and replugging it true; each DeviceChanged needs a
    // pump before its result shows.
    EXPECT_EQ(r.changes, (std::vector<bool>{false, true}));
}

TEST(HidTransport, ChangeDuringARescanIsNotLost) {
    auto sim = std::make_shared<DeviceSimulator>();
    TMyHIDUSBMange mgr(sim); // runs posted work at once, as a re-entrant event loop would
    auto dev = sim->Plug(product(name(2)));
    mgr.SelectDeviceSet(0);
    mgr.DeviceChanged();
    ASSERT_TRUE(mgr.IsOpen());
    std::vector<bool> changes;
    // The second DeviceChanged arrives from inside OnChange of the first rescan; it must still
    // run, or changes would hold only false and the manager would stay closed.
    mgr.OnChange = [&](bool on) {
        changes.push_back(on);
        if (changes.size() == 1) { // plugged back in while the first rescan reports
            sim->Replug(dev);
            mgr.DeviceChanged();
        }
    };
    sim->Unplug(dev);
    mgr.DeviceChanged();
    EXPECT_EQ(changes, (std::vector<bool>{false, true}));
    EXPECT_TRUE(mgr.IsOpen());
}

TEST(HidTransport, ReportsArePaddedOrCutToTheDeviceLength) {
    Rig r;
    auto dev = r.sim->Plug(product(name(0)));
    r.mgr->SelectDeviceSet(0);
    ASSERT_TRUE(r.mgr->WriteReport({1, 2, 3}));
    ASSERT_TRUE(r.mgr->WriteReport({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // The 3-byte report is filled with zeros and the 10-byte one cut, both to the 8 bytes a 9-byte
    // report holds besides its ID.
    EXPECT_EQ(dev->Frames()[0], (Bytes{1, 2, 3, 0, 0, 0, 0, 0}));
    EXPECT_EQ(dev->Frames()[1], (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    Bytes reply;
    // The simulated device sent nothing, so a read with a 10 ms timeout returns false.
    EXPECT_FALSE(r.mgr->ReadReport(reply, 10));
}

TEST(HidUsbManager, PacketsGoOutInChunksFilledWithFF) {
    Rig r;
    auto dev = r.sim->Plug(product(name(3)));
    r.mgr->SelectDeviceSet(1);
    Bytes packet{0xAA, 0xF1, 0xFF, 12, 0, 2, 0, 0};
    for (int i = 0; i < 12; ++i) packet.push_back(static_cast<uint8_t>(i));
    ASSERT_TRUE(r.mgr->SendPacket(packet));
    // The 20-byte packet goes out as 8 + 8 + 4 bytes: three frames, the last carrying data bytes 8
    // to 11 and four 0xFF fill bytes.
    ASSERT_EQ(dev->Frames().size(), 3u);
    EXPECT_EQ(dev->Frames()[2], (Bytes{8, 9, 10, 11, 0xFF, 0xFF, 0xFF, 0xFF}));
    // The simulator puts the frames together again and gets the packet back without the fill.
    EXPECT_EQ(dev->LastPacket(), packet);
}

TEST(HidUsbManager, ProductElevenTakesTheCommandHeader) {
    Rig r;
    // A 65-byte report device at index 11 must still get the packet whole, and SetLearnMode must
    // reach it as mode 2.
    auto dev = r.sim->Plug(product(name(11), 65));
    r.mgr->SelectDeviceSet(0);
    Bytes packet{0xAA, 0xF2, 0xFF, 2, 0, 2, 0, 0, 7, 8};
    ASSERT_TRUE(r.mgr->SendPacket(packet));
    EXPECT_EQ(dev->LastPacket(), packet);
    r.mgr->SetLearnMode(2);
    EXPECT_EQ(dev->LastLearnMode(), 2);
}

TEST(HidUsbManager, OnePacketAtATime) {
    Rig r;
    // Index 5 with a 1 ms poll interval, selected through set 1.
    auto dev = r.sim->Plug(product(name(5), 9, 1));
    r.mgr->SelectDeviceSet(1);
    // Each packet is 38 bytes, 8 header bytes then 30 fill bytes, 0x11 for a and 0x22 for b; at 8
    // bytes a report that makes 5 frames.
    Bytes a{0xAA, 0xF1, 0xFF, 30, 0, 2, 0, 0}, b{0xAA, 0xF2, 0xFF, 30, 0, 2, 0, 0};
    a.resize(38, 0x11);
    b.resize(38, 0x22);
    bool okA = false, okB = false;
    std::thread t([&] { okA = r.mgr->SendPacket(a); });
    okB = r.mgr->SendPacket(b);
    t.join();
    // A send that meets another one under way is refused whole rather than
    // interleaved; at least one goes through.
    EXPECT_TRUE(okA || okB);
    const auto& f = dev->Frames();
    // Five frames for each packet that was accepted; a refused one leaves none.
    ASSERT_EQ(f.size(), 5u * size_t(okA + okB));
    // Each group of five begins with the header, whose second byte tells the packets apart; frames
    // 1 to 4 start at packet offsets 8, 16, 24 and 32, all fill, so a frame of the other packet
    // slipped in would show the wrong fill.
    for (size_t i = 0; i < f.size(); i += 5) {
        uint8_t fill = f[i][1] == 0xF1 ? 0x11 : 0x22;
        for (size_t k = 1; k < 5; ++k) EXPECT_EQ(f[i + k][0], fill) << i << "," << k;
    }
}

// The macro-send worker sends a packet in reports while the GUI thread reopens:
// the adapter was swapped for one with longer reports. The packet was cut for
// the device it started on and goes to that one only; the new device gets no
// piece of it, and the next packet goes to the new one in its own length.
TEST(HidUsbManager, APacketStaysWithTheDeviceItStartedOn) {
    auto sim = std::make_shared<DeviceSimulator>();
    auto backend = std::make_shared<HookedBackend>(sim);
    MainQueue main;
    TMyHIDUSBMange mgr(backend, main.Poster());
    auto first = sim->Plug(product(name(3), 9));
    mgr.SelectDeviceSet(1);
    main.PumpAll();
    // 9-byte reports, so the 20-byte packet goes out in three 8-byte pieces.
    ASSERT_EQ(mgr.WriteLength(), 9u);
    std::promise<void> swapNow, swapped;
    std::shared_future<void> go = swapped.get_future().share();
    int writes = 0;
    // On the second report the worker tells the test to swap the device and then blocks until
    // released, so the swap falls between reports 2 and 3.
    backend->AfterWrite = [&] {
        if (++writes != 2) return;
        swapNow.set_value();
        go.wait();
    };
    Bytes packet{0xAA, 0xF1, 0xFF, 12, 0, 2, 0, 0};
    for (int i = 0; i < 12; ++i) packet.push_back(static_cast<uint8_t>(i));
    bool released = false;
    // std::exchange lets release set the promise once only; a second set_value would throw.
    auto release = [&] {
        if (!std::exchange(released, true)) swapped.set_value();
    };
    const std::atomic<bool> stop{false};
    std::future<size_t> sent =
        std::async(std::launch::async, [&] { return mgr.SendPackets({packet}, std::chrono::milliseconds(0), stop); });
    // On every way out the worker is let go before its future joins it.
    struct OnExit {
        std::function<void()> Run;
        ~OnExit() { Run(); }
    } letGo{release};
    // Waits for the worker to reach its second report, failing rather than hanging if it never
    // does.
    ASSERT_EQ(swapNow.get_future().wait_for(test::GenerousWait), std::future_status::ready);
    sim->Unplug(first);
    auto second = sim->Plug(product(name(3), 17));
    mgr.DeviceChanged();
    main.PumpAll();
    // The manager already writes 17-byte reports while the worker is still held inside its packet.
    EXPECT_EQ(mgr.WriteLength(), 17u);
    release();
    EXPECT_EQ(sent.get(), 0u) << "the device it started on went away";
    // Only the two reports written before the swap reached the first device; the third went
    // nowhere.
    EXPECT_EQ(first->Frames().size(), 2u);
    EXPECT_TRUE(second->Frames().empty()) << "no piece of the packet reaches another device";

    backend->AfterWrite = nullptr;
    // With the hook removed a fresh packet is cut for the 17-byte device: 16 + 4 bytes, two
    // frames, the second padded with 12 bytes of 0xFF.
    ASSERT_TRUE(mgr.SendPacket(packet));
    ASSERT_EQ(second->Frames().size(), 2u);
    Bytes last{8, 9, 10, 11};
    last.resize(16, 0xFF);
    EXPECT_EQ(second->Frames()[1], last);
    EXPECT_EQ(second->LastPacket(), packet);
}

TEST(HidUsbManager, LearnedSignalsReachTheMainThread) {
    Rig r;
    auto dev = r.sim->Plug(product(name(4)));
    r.mgr->SelectDeviceSet(0);
    std::vector<std::pair<UserStrArray, int32_t>> got;
    // seen records the thread OnData ran on, to be compared with the test thread that pumps the
    // queue.
    std::thread::id mainId = std::this_thread::get_id(), seen;
    r.mgr->OnData = [&](const UserStrArray& d, int32_t c) {
        got.emplace_back(d, c);
        seen = std::this_thread::get_id();
    };
    r.mgr->SetLearning(true);
    EXPECT_EQ(dev->LearnStarts(), 1);
    // The acknowledgement makes the manager arm the device once more.
    ASSERT_TRUE(r.main.PumpUntil([&] { return dev->LearnStarts() == 2; }));
    // 67 durations, positive for on and negative for off: a lead pair, 32 pairs with two off
    // lengths, and a final mark.
    UserStrArray nec{90000, -45000};
    for (int i = 0; i < 32; ++i) {
        nec.push_back(5600);
        nec.push_back(i % 3 ? -5600 : -16900);
    }
    nec.push_back(5600);
    dev->Learn(nec, 38000, false);
    ASSERT_TRUE(r.main.PumpUntil([&] { return !got.empty(); }));
    EXPECT_EQ(seen, mainId);
    EXPECT_EQ(got[0].first, nec);
    // The carrier measured from the signal only has to be within 100 of 38000.
    EXPECT_NEAR(got[0].second, 38000, 100);
    // The device is armed again after each signal (it does not learn continuously).
    EXPECT_GE(dev->LearnStarts(), 3);
    r.mgr->SetLearning(false);
    EXPECT_FALSE(r.mgr->Listening());
}

TEST(HidUsbManager, PackedReportsOfProductEleven) {
    Rig r;
    auto dev = r.sim->Plug(product(name(11), 65));
    r.mgr->SelectDeviceSet(0);
    std::vector<UserStrArray> got;
    r.mgr->OnData = [&](const UserStrArray& d, int32_t) { got.push_back(d); };
    r.mgr->SetLearning(true);
    UserStrArray sig{24000, -6000, 12000, -6000, 6000, -6000, 12000, -6000, 6000, -6000, 6000};
    // The last argument true sends the signal in the packed reports of a 65-byte device; the
    // durations must come back exactly.
    dev->Learn(sig, 40000, true);
    ASSERT_TRUE(r.main.PumpUntil([&] { return !got.empty(); }));
    EXPECT_EQ(got[0], sig);
    r.mgr->SetLearning(false);
}

TEST(HidUsbManager, AStreamWithoutPauseIsDroppedAndLearningGoesOn) {
    Rig r;
    auto dev = r.sim->Plug(product(name(11), 65));
    r.mgr->SelectDeviceSet(0);
    std::vector<UserStrArray> got;
    r.mgr->OnData = [&](const UserStrArray& d, int32_t) { got.push_back(d); };
    r.mgr->SetLearning(true);
    // 40000 values of one length make a single stream with no pause in it.
    dev->Learn(UserStrArray(40000, 20000000), 0, true); // about 160 KB in one burst
    // The signal follows once the listener has taken the whole burst and, after
    // the pause, handed on what was left of it: however slow the machine, the
    // signal is then a stream of its own.
    ASSERT_TRUE(WaitUntil([&] { return r.main.Pending() > 0; }));
    r.main.PumpAll();
    EXPECT_TRUE(got.empty()) << "nothing of the burst is taken for a signal";
    UserStrArray sig{24000, -6000, 12000, -6000, 6000, -6000, 12000, -6000, 6000, -6000, 6000};
    dev->Learn(sig, 40000, true);
    ASSERT_TRUE(r.main.PumpUntil([&] { return !got.empty(); }));
    EXPECT_EQ(got.back(), sig);
    r.mgr->SetLearning(false);
}

TEST(HidUsbManager, ManagerGoesAwayWhileListening) {
    auto sim = std::make_shared<DeviceSimulator>();
    MainQueue main;
    auto dev = sim->Plug(product(name(4)));
    {
        // The manager lives only in this block, so it is destroyed while work it posted is still
        // queued.
        TMyHIDUSBMange mgr(sim, main.Poster());
        main.PumpAll();
        mgr.SelectDeviceSet(0);
        mgr.SetLearning(true);
        // A signal arrives while learning, so the listener posts work for the main thread.
        dev->Learn({5000, -5000, 5000, -5000, 5000, -5000, 5000}, 38000, false);
        // The manager goes with the signal's work still posted.
        ASSERT_TRUE(WaitUntil([&] { return main.Pending() > 0; }));
    }
    main.PumpAll(); // work posted by the dead manager does nothing
    SUCCEED();
}

TEST(HidUsbManager, UdevRuleNamesEveryAcceptedProduct) {
    // IRT_DATASRC_DIR names the directory the rules file is read from; a missing file leaves text
    // empty and stops the test at the next assert.
    std::ifstream in(std::string(IRT_DATASRC_DIR) + "/70-irremote-hid.rules");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(text.empty());
    // Each accepted name needs its own exact rule line tagging the device uaccess, so a name added
    // to the list without a rule fails here.
    for (const std::string& n : AcceptedProductNames())
        EXPECT_NE(text.find("ATTRS{product}==\"" + n + "\", TAG+=\"uaccess\""), std::string::npos) << n;
    // Pins the list at 12 names, so the rules file and the indices used above stay in step.
    EXPECT_EQ(AcceptedProductNames().size(), 12u);
}
