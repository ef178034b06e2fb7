// Learning and test sending through the window against the simulated adapter:
// a learned NEC frame lands in the current row (an ambiguous match keeps the
// slot's protocol), a test send that gets no answer is reported, learning is
// stopped when the window closes, and the USB wait box ends on a device change.

#include <gtest/gtest.h>

#include <QPushButton>

#include "ui/main/MacroSend.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>

#include "codedata/UiTexts.h"
#include "ui/DeviceWindowFixture.h"
#include "ui/QtText.h"
#include "ui/device/UsbWaitBox.h"
#include "ui/main/LearnRoad.h"
#include "ui/main/LearnedKey.h"

namespace irt::test {
namespace {

// An NEC frame (tenths of a microsecond): address 0x04, command 0x08.
UserStrArray NecFrame() {
    UserStrArray w{90000, -45000};
    auto byte = [&](uint8_t b) {
        for (int i = 0; i < 8; ++i) {
            w.push_back(5600);
            w.push_back((b >> i) & 1 ? -16900 : -5600);
        }
    };
    for (uint8_t b : {uint8_t(0x04), uint8_t(0xFB), uint8_t(0x08), uint8_t(0xF7)}) byte(b);
    w.push_back(5600);
    return w;
}

TEST(LearnedKey, AnAmbiguousMatchKeepsTheSlotsProtocolElseTheLastLearned) {
    TMyParamsListArr m(3);
    m[0].LibIndex = 5, m[1].LibIndex = 9, m[2].LibIndex = 12;
    struct Case {
        int32_t Slot, Last, Chosen;
    } cases[] = {{9, 12, 1}, {-1, 12, 2}, {3, 4, 0}, {-1, -1, 0}};
    for (const Case& c : cases) EXPECT_EQ(ChooseLearnedMatch(m, c.Slot, c.Last), c.Chosen) << c.Slot << "," << c.Last;
    EXPECT_EQ(ChooseLearnedMatch({}, 9, 12), -1);
}

class LearnRoadTest : public DeviceWindowTest {
protected:
    void plugAdapter(int Product, std::vector<sim::FaultAt> Faults = {}) {
        UsbMode = false;
        sim::RemoteOptions o = sim::Product(Product);
        o.Faults = std::move(Faults);
        dev = sim->Plug(o);
        ASSERT_TRUE(window->SelectModelById(sim::kIrModel, false));
        HidUsbManager->SelectDeviceSet(0);
        ASSERT_TRUE(HidUsbManager->IsOpen());
        QApplication::processEvents(); // the window hears of the new device first
    }
    // The adapter swapped for one that never answers.
    void replugSilent() {
        sim->Unplug(dev);
        sim::RemoteOptions o = sim::Product(4);
        o.Faults = {{sim::Fault::Silent, 0}};
        dev = sim->Plug(o);
        HidUsbManager->SelectDeviceSet(0);
        ASSERT_TRUE(HidUsbManager->IsOpen());
    }
};

TEST_F(LearnRoadTest, LearnNearFillsTheCurrentRowAndMovesOn) {
    plugAdapter(4);
    ASSERT_GT(window->Form().MyGrid->rowCount(), 2);
    // A page filled from a factory code: learning a key into it drops its number.
    CurrCodeInfo.CodeText[0] = "01234";
    CurrCodeInfo.Brand[0] = "Code.01234";
    window->ShowCodeSet();
    ASSERT_EQ(window->Form().IRDeviceTab1->Page(0)->CodeEdit->text(), "01234");
    window->Form().MyGrid->setCurrentCell(0, ColKeyName);
    window->Form().actLearnNear->trigger();
    ASSERT_TRUE(window->Form().actLearnNear->isChecked());
    ASSERT_TRUE(HidUsbManager->Learning());
    // The adapter's acknowledgement arms it once more before the key is pressed.
    auto armed = [this](int n) { return QTest::qWaitFor([this, n] { return dev->LearnStarts() >= n; }, GenerousWaitMs); };
    ASSERT_TRUE(armed(2));
    SaveScreenshot(*window, "main-window-learning");
    dev->Learn(NecFrame(), 38000, false);
    ASSERT_TRUE(QTest::qWaitFor([] { return CurrCodeInfo.KeySlots[0][0].ProtocolIndex >= 0; }, GenerousWaitMs));
    const TSrcKeyInfo& s = CurrCodeInfo.KeySlots[0][0];
    EXPECT_EQ(s.Params[0], 0x04);
    EXPECT_EQ(s.Params[1], 0x08);
    EXPECT_EQ(CurrCodeInfo.Source[0], 2);
    EXPECT_TRUE(window->Form().IRDeviceTab1->Page(0)->Edited) << "the page strip marks the learned page";
    EXPECT_EQ(window->Form().MyGrid->currentRow(), 1) << "the next row is current";
    EXPECT_EQ(CurrCodeInfo.CodeText[0].str(), "");
    EXPECT_TRUE(window->Form().IRDeviceTab1->Page(0)->CodeEdit->text().isEmpty());
    EXPECT_EQ(window->Form().IRDeviceTab1->Page(0)->Brand, "Code.01234") << "brand and model stay";
}

// Learning without a remote says so, as every other device road does.
TEST_F(LearnRoadTest, LearningWithoutARemoteSaysNoRemoteWasFound) {
    UsbMode = false;
    ASSERT_TRUE(window->SelectModelById(sim::kIrModel, false));
    ASSERT_FALSE(HidUsbManager->IsOpen());
    for (int mode : {1, 2}) {
        boxes->Shown.clear();
        window->LearnRoad().ToggleLearning(mode);
        ASSERT_EQ(boxes->Shown.size(), 1u) << mode;
        EXPECT_EQ(boxes->Shown[0], GetLangText(6));
        EXPECT_FALSE(window->LearnRoad().Learning());
    }
}

// The commands that cannot run here are disabled, each with its reason in the tool tip.
TEST_F(LearnRoadTest, DeviceCommandsAreEnabledOnlyWhereTheyCanRun) {
    Ui::TfrmCat& f = window->Form();
    auto says = [](QAction* a, int32_t Why) { return !a->isEnabled() && a->toolTip().contains(LangText(Why)); };
    UsbMode = false;
    ASSERT_TRUE(window->SelectModelById(sim::kIrModel, false));
    EXPECT_TRUE(says(f.actLearnNear, 264));
    EXPECT_TRUE(says(f.actLearnFar, 264));

    plugAdapter(4); // learns near only
    EXPECT_TRUE(f.actLearnNear->isEnabled());
    EXPECT_TRUE(says(f.actLearnFar, 349));
    sim->Unplug(dev);
    plugAdapter(7); // learns far too
    EXPECT_TRUE(f.actLearnFar->isEnabled());
    f.actLearnNear->trigger();
    ASSERT_TRUE(f.actLearnNear->isChecked());
    EXPECT_TRUE(f.actLearnNear->isEnabled()) << "switched on, it can be switched off";
    EXPECT_TRUE(says(f.actLearnFar, 348));
    f.actLearnNear->trigger();
    EXPECT_TRUE(f.actLearnFar->isEnabled());

    // Save to IR File is not offered for a factory page.
    CurrCodeInfo.Source[0] = 0;
    window->ShowCodeSet();
    EXPECT_TRUE(says(f.actSaveIrFile, 351));
    CurrCodeInfo.Source[0] = 2;
    window->ShowCodeSet();
    EXPECT_TRUE(f.actSaveIrFile->isEnabled());

    // The device information is read in the IR family only.
    EXPECT_TRUE(f.actDeviceInfo->isEnabled());
    UsbMode = true;
    window->ShowCodeSet();
    EXPECT_TRUE(says(f.actDeviceInfo, 350));
    window->resize(1100, 760);
    SaveScreenshot(*window, "main-window-device-commands");
}

// A signal that matches no protocol and cannot be made one is not stored as a key
// the remote would never get: the row stays, and the status bar says why.
TEST_F(LearnRoadTest, ASignalNoProtocolCanHoldIsNotStoredAndSaidSo) {
    plugAdapter(4);
    // One mark and space over and over: no protocol, and too little to make one of.
    UserStrArray flat;
    for (int i = 0; i < 12; ++i) flat.insert(flat.end(), {5600, -5600});
    EXPECT_FALSE(CanLearnAsProtocol(flat, 38000));
    EXPECT_TRUE(CanLearnAsProtocol(NecFrame(), 38000));
    window->Form().MyGrid->setCurrentCell(0, ColKeyName);
    window->Form().actLearnNear->trigger();
    ASSERT_TRUE(QTest::qWaitFor([this] { return dev->LearnStarts() >= 2; }, GenerousWaitMs));
    dev->Learn(flat, 38000, false);
    const QString why = LangText(323);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Form().StatusBar1->currentMessage() == why; }, GenerousWaitMs));
    EXPECT_FALSE(CurrCodeInfo.IsSlotAssigned(0, 0));
    EXPECT_NE(CurrCodeInfo.Source[0], 2);
    EXPECT_EQ(window->Form().MyGrid->currentRow(), 0) << "the same key can be pressed again";
    SaveScreenshot(*window, "main-window-signal-not-stored");
}

TEST_F(LearnRoadTest, ClosingTheWindowWhileLearningStopsTheAdapter) {
    plugAdapter(4);
    window->Form().actLearnNear->trigger();
    ASSERT_TRUE(HidUsbManager->Learning());
    const size_t before = dev->Frames().size();
    window->close();
    EXPECT_FALSE(HidUsbManager->Learning());
    bool stopSent = false;
    for (size_t i = before; i < dev->Frames().size(); ++i)
        stopSent = stopSent || std::all_of(dev->Frames()[i].begin(), dev->Frames()[i].end(), [](uint8_t b) { return b == 0xFF; });
    EXPECT_TRUE(stopSent) << "the learn-stop report went out";
}

TEST_F(LearnRoadTest, UnpluggingWhileLearningSwitchesLearningOff) {
    plugAdapter(4);
    window->Form().actLearnFar->trigger();
    window->Form().actLearnNear->trigger();
    ASSERT_TRUE(window->Form().actLearnNear->isChecked());
    EXPECT_FALSE(window->Form().actLearnFar->isChecked()) << "one learning at a time";
    EXPECT_EQ(HidUsbManager->LearnMode(), 1);
    sim->Unplug(dev);
    HidUsbManager->DeviceChanged();
    EXPECT_TRUE(QTest::qWaitFor([this] { return !window->Form().actLearnNear->isChecked(); }, GenerousWaitMs));
    EXPECT_FALSE(HidUsbManager->Learning());
    EXPECT_EQ(HidUsbManager->OnData, nullptr);
}

TEST_F(LearnRoadTest, TestSendReportsAFailure) {
    plugAdapter(4);
    const int32_t nec = FindProtocolIndex("PID0051");
    CurrCodeInfo.KeySlots[0][0].ProtocolIndex = nec;
    CurrCodeInfo.KeySlots[0][0].Params[0] = 4;
    EXPECT_TRUE(window->LearnRoad().TestSendKey(0));
    EXPECT_TRUE(boxes->Shown.empty());
    EXPECT_FALSE(dev->LastPacket().empty());

    ASSERT_NO_FATAL_FAILURE(replugSilent());
    EXPECT_FALSE(window->LearnRoad().TestSendKey(0));
    ASSERT_EQ(boxes->Shown.size(), 1u);
    EXPECT_EQ(boxes->Shown[0], GetLangText(202));
}

// A single-key packet of Size bytes: its header gives the body length.
TSSByteArray TestPacket(size_t Size) {
    TSSByteArray p(Size, 0x5A);
    p[0] = 0xAA, p[1] = 0xF1, p[2] = 0xFF;
    p[3] = uint8_t((Size - 8) & 0xFF), p[4] = uint8_t((Size - 8) >> 8);
    p[5] = 2;
    return p;
}

// A test packet of 561 bytes is sent; one of 562 is refused with its message and
// never reaches the adapter. (The builder's packets stay far below; the limit
// guards what the remote takes.)
TEST_F(LearnRoadTest, TestSendRefusesAPacketOverTheLimit) {
    plugAdapter(4);
    struct Case {
        size_t Size;
        bool Sent;
    } cases[] = {{562, false}, {40000, false}, {561, true}};
    for (const Case& c : cases) {
        const TSSByteArray packet = TestPacket(c.Size);
        boxes->Shown.clear();
        boxes->Captions.clear();
        EXPECT_EQ(window->LearnRoad().SendTestPacket(packet), c.Sent) << c.Size;
        if (c.Sent) {
            EXPECT_TRUE(boxes->Shown.empty()) << boxes->Shown.front();
            EXPECT_EQ(dev->LastPacket(), packet);
        } else {
            ASSERT_EQ(boxes->Shown.size(), 1u) << c.Size;
            EXPECT_EQ(boxes->Shown[0], GetLangText(61));
            EXPECT_EQ(boxes->Captions[0], GetLangText(9));
            EXPECT_TRUE(dev->LastPacket().empty()) << "nothing went to the adapter";
        }
    }
}

// A macro's test send leaves the window free: its steps go out on a worker, Cancel
// in the status bar stops them, and no other test send comes between them.
TEST_F(LearnRoadTest, AMacroTestSendKeepsTheWindowFreeAndCanBeCancelled) {
    plugAdapter(4);
    const int32_t macro = 3, nec = FindProtocolIndex("PID0051");
    ASSERT_GE(CurrCodeInfo.PageCount, 3);
    CurrCodeInfo.NetKeys[size_t(macro)].KeyType = MacroKeyType;
    CurrCodeInfo.HasMacroKeys = true;
    for (int32_t p = 0; p < 3; ++p) {
        CurrCodeInfo.KeySlots[size_t(p)][size_t(macro)].ProtocolIndex = nec;
        CurrCodeInfo.KeySlots[size_t(p)][size_t(macro)].Params[0] = 0x10 + p;
    }
    CurrCodeInfo.KeySlots[0][size_t(macro)].IsMacro = true;
    CurrCodeInfo.KeySlots[0][0].ProtocolIndex = nec;
    auto* cancel = window->Form().StatusBar1->findChild<QPushButton*>("MacroSendCancel");
    ASSERT_TRUE(cancel);
    EXPECT_FALSE(cancel->isVisible());

    // A pause longer than any test: the steps wait while the window answers.
    struct Pause {
        Pause() { TMacroSend::SetPause(std::chrono::milliseconds(10 * GenerousWaitMs)); }
        ~Pause() { TMacroSend::SetPause(std::chrono::milliseconds(100)); }
    } longPause;
    const int replies = dev->RepliesSent();
    boxes->Shown.clear();
    ASSERT_TRUE(window->LearnRoad().TestSendKey(macro));
    EXPECT_TRUE(window->LearnRoad().MacroSending());
    EXPECT_TRUE(cancel->isVisible());
    EXPECT_EQ(window->Form().StatusBar1->currentMessage(), LangText(411));
    window->resize(1100, 760);
    SaveScreenshot(*window, "main-window-macro-sending");
    for (int32_t slot : {macro, 0}) EXPECT_FALSE(window->LearnRoad().TestSendKey(slot)) << slot;
    window->Form().actLearnNear->trigger();
    EXPECT_FALSE(window->Form().actLearnNear->isChecked());
    EXPECT_FALSE(HidUsbManager->Learning());
    EXPECT_EQ(boxes->Shown, (std::vector<std::string>(3, GetLangText(412))));
    QTest::mouseClick(cancel, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->LearnRoad().MacroSending(); }, GenerousWaitMs));
    EXPECT_FALSE(cancel->isVisible());
    EXPECT_EQ(window->Form().StatusBar1->currentMessage(), LangText(413));
    EXPECT_EQ(dev->RepliesSent(), replies) << "nothing was sent";

    // The usual pause: every step goes out, each answered, the last one last.
    TMacroSend::SetPause(std::chrono::milliseconds(100));
    ASSERT_TRUE(window->LearnRoad().TestSendKey(macro));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->LearnRoad().MacroSending(); }, GenerousWaitMs));
    EXPECT_EQ(dev->RepliesSent(), replies + 3);
    EXPECT_EQ(window->Form().StatusBar1->currentMessage(), LangText(414));
    const std::vector<uint8_t> last = dev->LastPacket();
    ASSERT_TRUE(window->LearnRoad().TestSendKey(0)) << "free again";
    EXPECT_EQ(boxes->Shown.size(), 3u);
    CurrCodeInfo.KeySlots[0][0].Params = CurrCodeInfo.KeySlots[2][size_t(macro)].Params;
    ASSERT_TRUE(window->LearnRoad().TestSendKey(0));
    EXPECT_EQ(dev->LastPacket(), last) << "the macro's last step was its third";
}

// A raw wave is sent through a protocol made for it; a wave no protocol fits and
// a send the adapter does not answer are each said, never silent.
TEST_F(LearnRoadTest, TestSendingARawWaveReportsEveryFailure) {
    plugAdapter(4);
    CurrCodeInfo.RawWaves[0].resize(CurrCodeInfo.KeySlots[0].size());
    ASSERT_GT(CurrCodeInfo.RawWaves[0].size(), 1u);
    CurrCodeInfo.KeySlots[0][1].ProtocolIndex = -1;
    CurrCodeInfo.RawWaves[0][1].Carrier = 38000;
    CurrCodeInfo.RawWaves[0][1].Durations = NecFrame();
    CurrCodeInfo.KeySlots[0][2].ProtocolIndex = -1;
    CurrCodeInfo.RawWaves[0][2].Carrier = 38000;
    CurrCodeInfo.RawWaves[0][2].Durations = {5600, -5600, 5600, -5600};
    boxes->Shown.clear();
    EXPECT_TRUE(window->LearnRoad().TestSendKey(1));
    EXPECT_TRUE(boxes->Shown.empty());
    EXPECT_FALSE(dev->LastPacket().empty());

    EXPECT_FALSE(window->LearnRoad().TestSendKey(2));
    ASSERT_EQ(boxes->Shown.size(), 1u);
    EXPECT_EQ(boxes->Shown[0], GetLangText(105));

    ASSERT_NO_FATAL_FAILURE(replugSilent());
    boxes->Shown.clear();
    EXPECT_FALSE(window->LearnRoad().TestSendKey(1));
    ASSERT_EQ(boxes->Shown.size(), 1u);
    EXPECT_EQ(boxes->Shown[0], GetLangText(202));
}

TEST_F(LearnRoadTest, UsbWaitBoxEndsOnADeviceChangeAndGivesTheHandlerBack) {
    plugAdapter(2); // cannot be told to stop learning
    int changes = 0;
    HidUsbManager->OnChange = [&](bool) { ++changes; };
    // The box's own limit lies far beyond any wait here, so only the change ends it.
    constexpr int limitMs = 2 * GenerousWaitMs;
    TfrmUSBMsg::SetLimits(limitMs, 50);
    QObject scope; // the unplug never outlives the test
    bool unplugged = false;
    WhenShown<TfrmUSBMsg>(&scope, [this] { return window->findChild<TfrmUSBMsg*>("frmUSBMsg"); },
                          [&](TfrmUSBMsg* box) {
                              SaveScreenshot(*box, "usb-wait-box");
                              sim->Unplug(dev);
                              HidUsbManager->DeviceChanged();
                              unplugged = true;
                          });
    QElapsedTimer t;
    t.start();
    window->Form().actLearnNear->trigger(); // on
    window->Form().actLearnNear->trigger(); // off: the box waits
    EXPECT_TRUE(unplugged) << "the box was shown";
    EXPECT_LT(t.elapsed(), limitMs) << "the change ended the box, not its limit";
    EXPECT_EQ(changes, 0) << "the box took the change";
    HidUsbManager->DeviceChanged();
    sim->Plug(sim::Product(2));
    HidUsbManager->DeviceChanged();
    EXPECT_TRUE(QTest::qWaitFor([&] { return changes >= 1; }, GenerousWaitMs)) << "the window's handler is back";
    TfrmUSBMsg::SetLimits(30000, 1000);
}

} // namespace
} // namespace irt::test
