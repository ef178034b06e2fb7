// No false success: a road that did not do all it shows says what it left out,
// and one that could not do it changes nothing and says so.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>

#include "device/HidUsbManager.h"
#include "device/ProgramImage.h"
#include "device/ReadBack.h"
#include "protocol/ProtocolLibrary.h"
#include "platform/AtomicFile.h"
#include "ui/DeviceWindowFixture.h"
#include "ui/FormTranslator.h"
#include "ui/main/BatchRoad.h"
#include "ui/main/FileRoad.h"
#include "ui/main/LearnRoad.h"
#include "ui/main/TransferRoad.h"

namespace irt::test {
namespace {

constexpr int32_t TxtQuestionCaption = 44;
constexpr int32_t TxtKeysDamaged = 56;
constexpr int32_t TxtLearningOn = 53;
constexpr int32_t TxtNoCodesToSave = 122;

class FalseSuccess : public DeviceWindowTest, public ::testing::WithParamInterface<bool> {
protected:
    // A protocol key on page 0 and, in slot 1, a raw wave no protocol can be made for.
    void putKeys() {
        const int32_t nec = FindProtocolIndex("PID0051");
        ASSERT_GE(nec, 0);
        TSrcKeyInfo& s = CurrCodeInfo.KeySlots[0][0];
        s.ProtocolIndex = nec;
        s.PID = "PID0051";
        s.Params[0] = 4;
        CurrCodeInfo.RawWaves[0].resize(CurrCodeInfo.KeySlots[0].size());
        CurrCodeInfo.KeySlots[0][1].ProtocolIndex = -1;
        CurrCodeInfo.RawWaves[0][1] = {38000, {5600, -5600, 5600, -5600}};
        CurrCodeInfo.Source[0] = 2;
        CurrCodeInfo.HistoryIndex = -1;
        window->ShowCodeSet();
    }
    std::string leftOutQuestion() const {
        return GetLangText(TxtKeysLeftOut, CurrCodeInfo.PageNames[0].str() + ": " + CurrCodeInfo.GetKeyDisplayName(0, 1));
    }
};

// The table shows the raw key as learned; the image cannot hold it: the build
// names it and programming goes on only when the user says so.
TEST_P(FalseSuccess, AnImageWithoutAKeyTheTableShowsNamesItFirst) {
    plugRemote(GetParam());
    ASSERT_NO_FATAL_FAILURE(putKeys());
    ASSERT_TRUE(CurrCodeInfo.IsSlotAssigned(0, 1));
    TCurrCodeInfo copy = CurrCodeInfo;
    const TProgramBuild build = BuildProgramImage(copy, ProtocolLibrary);
    ASSERT_TRUE(build.ok()) << build.Reason;
    EXPECT_EQ(build.LeftOut, (TKeySlotRefs{{0, 1}}));

    const size_t frames = dev->Frames().size();
    boxes->Answers = {TMsgAnswer::No};
    EXPECT_FALSE(window->TransferRoad().Program());
    ASSERT_EQ(boxes->Shown.size(), 1u);
    EXPECT_EQ(boxes->Shown[0], leftOutQuestion());
    EXPECT_EQ(boxes->Captions[0], GetLangText(TxtQuestionCaption));
    EXPECT_EQ(boxes->Buttons[0], TMsgButtons::YesNoDefaultNo) << "Enter answers No";
    EXPECT_EQ(dev->Frames().size(), frames) << "No programs nothing";

    boxes->Shown.clear();
    boxes->Answers = {TMsgAnswer::Yes};
    EXPECT_TRUE(window->TransferRoad().Program());
    EXPECT_EQ(boxes->Shown, std::vector<std::string>{leftOutQuestion()});

    // Without the raw key the image holds every key: no question.
    CurrCodeInfo.RawWaves[0][1].Durations.clear();
    boxes->Shown.clear();
    EXPECT_TRUE(window->TransferRoad().BuildImage());
    EXPECT_TRUE(boxes->Shown.empty());
}

// Key data whose sum holds but which the parser rejects leave no key at all on
// the pages: only what the read gives without them (pages, texts) is kept.
TEST_P(FalseSuccess, RejectedKeyDataLeaveNoKeyOnThePages) {
    const bool usb = GetParam();
    plugRemote(usb);
    const int32_t nec = FindProtocolIndex("PID0051");
    for (int32_t p = 0; p < 2; ++p)
        for (int32_t slot = 0; slot < 6; ++slot) {
            TSrcKeyInfo& s = CurrCodeInfo.KeySlots[size_t(p)][size_t(slot)];
            s.ProtocolIndex = nec;
            s.PID = "PID0051";
            s.Params[0] = 0x10 + p;
            s.Params[1] = 0x20 + slot;
        }
    CurrCodeInfo.Source[0] = CurrCodeInfo.Source[1] = 2;
    CurrCodeInfo.Brand[0] = "Acme";
    CurrCodeInfo.HistoryIndex = -1;
    window->ShowCodeSet();
    ASSERT_TRUE(window->TransferRoad().Program());
    WaitForHistorySaves();
    ASSERT_TRUE(window->TransferRoad().Read(false));
    ASSERT_EQ(CurrCodeInfo.CountAllAssignedKeys(), 12);
    const Bytes data = window->TransferRoad().Dialog().ReadData();
    const uint32_t offset = KeyDataOffset;
    ASSERT_GT(offset, 0u);
    int rejected = 0;
    for (size_t i = offset; i + 1 < data.size(); ++i) {
        Bytes bad = data;
        ++bad[i];
        --bad[i + 1];
        TReadData read;
        ASSERT_TRUE(SplitReadData(bad, usb, CurrCodeInfo.DoublePages, offset, read));
        TCurrCodeInfo copy = CurrCodeInfo;
        if (ApplyReadBack(copy, read, nullptr, ProtocolLibrary) != TReadBackResult::KeysRejected) continue;
        ++rejected;
        EXPECT_EQ(copy.CountAllAssignedKeys(), 0) << "corrupted at " << i;
        EXPECT_EQ(copy.Brand[0], "Acme") << i;
    }
    EXPECT_GT(rejected, 0) << "some corruptions are caught by the parser";
}

// A remote whose key data (or, USB family, info block) do not add up. The IR
// family says #56 and keeps the pages' texts, with no key of the damaged data;
// the USB family's read, whose replies carry no sums of their own, fails and
// names the damaged part, and the pages keep what they showed before it.
TEST_P(FalseSuccess, AReadWithABrokenSumSaysSoAndKeepsTheTexts) {
    const bool usb = GetParam();
    plugRemote(usb);
    ASSERT_NO_FATAL_FAILURE(putKeys());
    CurrCodeInfo.RawWaves[0][1].Durations.clear();
    CurrCodeInfo.Brand[0] = "Acme";
    window->ShowCodeSet();
    ASSERT_TRUE(window->TransferRoad().Program());
    WaitForHistorySaves();
    std::vector<std::pair<size_t, int32_t>> damaged; // where, and the text that says so
    if (usb) {
        const size_t area = dev->UsbAreaOffset();
        const auto& header = dev->UsbMemory();
        const size_t start = size_t(header[dev->UsbHeaderAddress() + 2] | header[dev->UsbHeaderAddress() + 3] << 8);
        damaged = {{area + 3, 397}, {area + start + 3, 396}}; // a key-data byte, an info-block byte
        TfrmDownProc::SetTimings(sim::ShortPauses()); // each read fails: no need to wait long
    } else {
        damaged = {{16 + 32 + 3, TxtKeysDamaged}}; // a key-data byte (the remote sees image positions + 16)
    }
    for (const auto& [at, text] : damaged) {
        SCOPED_TRACE(at);
        auto& memory = usb ? dev->UsbMemory() : dev->Memory();
        memory[at] ^= 0x01;
        CurrCodeInfo.ClearAllPages();
        CurrCodeInfo.Brand[1] = "Before";
        window->ShowCodeSet();
        boxes->Shown.clear();
        EXPECT_EQ(window->TransferRoad().Read(false), !usb);
        QApplication::processEvents();
        EXPECT_EQ(boxes->Shown, std::vector<std::string>{GetLangText(text)});
        EXPECT_EQ(CurrCodeInfo.CountAllAssignedKeys(), 0);
        EXPECT_EQ(CurrCodeInfo.Brand[0], usb ? "" : "Acme");
        EXPECT_EQ(CurrCodeInfo.Brand[1], usb ? "Before" : "") << "the USB family's pages are left as they were";
        memory[at] ^= 0x01;
    }
}

// A device file none of whose keys fits this model is no successful load: the
// page keeps its keys and texts and the user is told.
TEST_F(DeviceWindowTest, ADeviceFileWhoseKeysFitNoSlotChangesNothing) {
    plugRemote(false);
    const std::string file = folder.root() + "other-model.txt";
    std::string text = "FileFormat=ZIDURIV\r\nkeymap=by index\r\n  Brand=Elsewhere\r\n\r\nButton's counts=1\r\n"
                       "200,POWER=0051 4 8 0\r\n";
    ASSERT_TRUE(WriteFileAtomic(file, text));
    TSrcKeyInfo& s = CurrCodeInfo.KeySlots[0][0];
    s.ProtocolIndex = FindProtocolIndex("PID0051");
    s.PID = "PID0051";
    s.Params[0] = 9;
    CurrCodeInfo.Brand[0] = "Mine";
    window->ShowCodeSet();
    boxes->Shown.clear();
    EXPECT_FALSE(window->FileRoad().OpenDeviceFile(file));
    EXPECT_EQ(boxes->Shown, std::vector<std::string>{GetLangText(324)});
    EXPECT_EQ(CurrCodeInfo.KeySlots[0][0].Params[0], 9);
    EXPECT_EQ(CurrCodeInfo.Brand[0], "Mine");
}

// Cancel's tip promises nothing the remote does not do: a stopped programming
// leaves it changed in part, so it must be programmed again, in both languages.
TEST_F(DeviceWindowTest, TheCancelTipSaysAStoppedProgrammingMustBeRepeated) {
    TfrmDownProc& dialog = window->TransferRoad().Dialog();
    auto* cancel = dialog.findChild<QPushButton*>("Button1");
    ASSERT_TRUE(cancel);
    const std::pair<int32_t, const char*> tips[] = {
        {1, "Stop the transfer; a remote whose programming was stopped must be programmed again"},
        {2, "停止传输；写入被中止的遥控器必须重新写入"}};
    for (const auto& [language, tip] : tips) {
        ApplyLanguageIndex(&dialog, language - 1);
        EXPECT_EQ(cancel->statusTip().toStdString(), std::string(tip)) << language;
    }
}

// While learning is on, every road that would talk to the remote refuses with
// #53 and sends nothing.
TEST_F(DeviceWindowTest, LearningRefusesEveryTransferAndTheTestSend) {
    plugRemote(false);
    TSrcKeyInfo& s = CurrCodeInfo.KeySlots[0][0];
    s.ProtocolIndex = FindProtocolIndex("PID0051");
    s.PID = "PID0051";
    s.Params[0] = 4;
    window->ShowCodeSet();
    window->Form().actLearnNear->trigger();
    ASSERT_TRUE(window->Form().actLearnNear->isChecked());
    const std::pair<const char*, std::function<bool()>> roads[] = {
        {"read", [this] { return window->TransferRoad().Read(false); }},
        {"program", [this] { return window->TransferRoad().Program(); }},
        {"device information", [this] { window->TransferRoad().ReadDeviceInfo(); return false; }},
        {"test send", [this] { return window->LearnRoad().TestSendKey(0); }},
        {"batch program", [this] { return window->BatchRoad().Start(); }},
    };
    for (const auto& [name, walk] : roads) {
        boxes->Shown.clear();
        const size_t frames = dev->Frames().size();
        EXPECT_FALSE(walk()) << name;
        EXPECT_EQ(boxes->Shown, std::vector<std::string>{GetLangText(TxtLearningOn)}) << name;
        EXPECT_FALSE(window->TransferRoad().Dialog().isVisible()) << name;
        EXPECT_EQ(dev->Frames().size(), frames) << name << ": nothing went to the remote";
    }
}

// A project of pages without a single code is not saved: #122, and no file.
TEST_F(DeviceWindowTest, AProjectWithoutCodesIsNotSaved) {
    plugRemote(false);
    CurrCodeInfo.ClearAllPages();
    CurrCodeInfo.Brand[0] = "Only texts";
    window->ShowCodeSet();
    const std::string file = folder.root() + "empty.irp";
    boxes->Shown.clear();
    EXPECT_FALSE(window->FileRoad().SaveProject(file));
    EXPECT_EQ(boxes->Shown, std::vector<std::string>{GetLangText(TxtNoCodesToSave)});
    EXPECT_FALSE(std::filesystem::exists(file));
}

INSTANTIATE_TEST_SUITE_P(Families, FalseSuccess, ::testing::Bool(),
                         [](const auto& i) { return std::string(i.param ? "Usb" : "Ir"); });

} // namespace
} // namespace irt::test
