// Reading and programming: the read data split with every length checked, the
// program image's linked keys, and the window's roads end to end against the
// simulated remote of each family.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>

#include "codedata/HiddenCodes.h"
#include "codedata/CodedataFixtures.h"
#include "device/DeviceRecords.h"
#include "device/ProgramImage.h"
#include "device/ReadBack.h"
#include "protocol/ProtocolLibrary.h"
#include "ui/DeviceWindowFixture.h"
#include "ui/main/TransferRoad.h"

namespace irt::test {
namespace {

// An IR-family read: the model word, a sealed header with the given text and
// protocol count, the text and the numbers, then key data from the offset.
Bytes IrRead(uint8_t TextLength, uint8_t Pids, size_t KeyData) {
    Bytes d(36, 0);
    d[0] = 0x01, d[1] = 0x01;
    std::span<uint8_t> header(d.data() + 4, 32);
    header[14] = TextLength;
    header[29] = Pids;
    header[30] = uint8_t(32 + KeyData);
    SetHeaderSum(header);
    d.resize(36 + TextLength + 2 * size_t(Pids) + KeyData, 0x20);
    return d;
}

Bytes Cut(Bytes B) {
    B.pop_back();
    return B;
}

TEST(ReadBack, EveryLengthIsCheckedAndAShortReadSplitsToNothing) {
    struct Case {
        const char* Name;
        Bytes Data;
        bool Usb;
        uint32_t KeyOffset;
        bool Ok;
    } cases[] = {
        {"IR block only", IrRead(0, 0, 0), false, 0, true},
        {"IR shorter than its block", Bytes(35, 0), false, 0, false},
        {"IR text past the end", Cut(IrRead(10, 0, 0)), false, 0, false},
        {"IR numbers past the end", Cut(IrRead(4, 2, 0)), false, 0, false},
        {"IR key data offset past the end", IrRead(4, 1, 0), false, 200, false},
        {"IR with key data", IrRead(4, 1, 8), false, 36 + 4 + 2, true},
        {"USB shorter than header and info block", Bytes(62, 0), true, 0, false},
        {"USB header and info block", Bytes(63, 0), true, 0, true},
    };
    for (const Case& c : cases) {
        TReadData r;
        EXPECT_EQ(SplitReadData(c.Data, c.Usb, false, c.KeyOffset, r), c.Ok) << c.Name;
        if (!c.Ok) {
            EXPECT_TRUE(r.CodeIds.empty() && r.Text.empty()) << c.Name;
        }
    }
    // The USB text length of the info block reaching past the bytes.
    Bytes usb(63 + 5, 0);
    usb[16 + 26] = 6;
    TReadData r;
    EXPECT_FALSE(SplitReadData(usb, true, false, 0, r));
    usb[16 + 26] = 5;
    EXPECT_TRUE(SplitReadData(usb, true, false, 0, r));
}

// The key data of an IR-family read are used only when block byte 23 is below 5,
// the image header's check holds and the test flag (byte 28) is 0.
TEST(ReadBack, IrKeyDataAreUsedOnlyUnderTheBlocksThreeConditions) {
    struct Case {
        const char* Name;
        uint8_t Byte23, TestFlag;
        bool Sealed, Usable;
    } cases[] = {
        {"all hold", 4, 0, true, true},       {"byte 23 is 5", 5, 0, true, false},
        {"byte 23 is 200", 200, 0, true, false}, {"test flag set", 4, 1, true, false},
        {"header check broken", 4, 0, false, false},
    };
    for (const Case& c : cases) {
        Bytes d = IrRead(4, 1, 8);
        std::span<uint8_t> header(d.data() + 4, 32);
        d[23] = c.Byte23;
        d[28] = c.TestFlag;
        SetHeaderSum(header);
        if (!c.Sealed) header[28] ^= 0x01;
        TReadData r;
        ASSERT_TRUE(SplitReadData(d, false, false, 36 + 4 + 2, r)) << c.Name;
        EXPECT_EQ(r.KeysUsable, c.Usable) << c.Name;
        if (!c.Usable) {
            TCurrCodeInfo info;
            TMyClientGsList none;
            EXPECT_EQ(ApplyReadBack(info, r, nullptr, none), TReadBackResult::KeysNotRead) << c.Name;
        }
    }
}

TEST(ReadBack, ModelStepFollowsIdentificationAndTheCountOfModels) {
    TReadData ir, usb, usbUnchecked;
    usb.Usb = usbUnchecked.Usb = true;
    usbUnchecked.ModelChecked = false;
    struct Case {
        bool Auto;
        const TReadData* Read;
        int32_t Count;
        TModelStep Step;
    } cases[] = {
        {false, &ir, 1, TModelStep::KeepModel},   {false, &usbUnchecked, 0, TModelStep::KeepModel},
        {true, &ir, 0, TModelStep::AskByHand},    {true, &ir, 1, TModelStep::LoadById},
        {true, &ir, 2, TModelStep::ChooseAmong},  {true, &usb, 2, TModelStep::LoadById},
        {true, &usbUnchecked, 1, TModelStep::AskByHand},
    };
    for (const Case& c : cases) EXPECT_EQ(DecideModelStep(c.Auto, *c.Read, c.Count), c.Step);
}

// Key 0 own, key 1 linked to key 0's code, on two pages.
TCurrCodeInfo LinkedCodeSet() {
    TMyModelRecord m = OwnKeyModel(7, 0, 3, {"TV", "DVD"});
    m.Keys[1].KeyType = m.Keys[0].KeyCode;
    m.Keys[1].Disabled = 1;
    TCurrCodeInfo info;
    info.ApplyModelFrame(m);
    return info;
}

TEST(ProgramImage, LinkedKeysTakeTheFirstPagesCodeAndIndexZeroCounts) {
    TCurrCodeInfo info = LinkedCodeSet();
    ASSERT_NE(info.PageKeyCount, info.EnabledKeyCount);
    // Library index 0 is a protocol like any other: the page is coded.
    info.KeySlots[0][0].ProtocolIndex = 0;
    info.KeySlots[0][0].Params[0] = 5;
    info.KeySlots[1][0].ProtocolIndex = 3;
    info.KeySlots[1][0].Params[0] = 9;
    EXPECT_TRUE(IsPageCoded(info, 0));
    ApplyLinkedKeys(info);
    EXPECT_EQ(info.KeySlots[0][1].ProtocolIndex, 0);
    EXPECT_EQ(info.KeySlots[0][1].Params[0], 5);
    // On every other coded page too: the key sends the first page's code.
    EXPECT_EQ(info.KeySlots[1][1].ProtocolIndex, 0);
    EXPECT_EQ(info.KeySlots[1][1].Params[0], 5);

    // Hidden codes of the first page stay off a page that shows its codes.
    TCurrCodeInfo hidden = LinkedCodeSet();
    hidden.KeySlots[0][0].ProtocolIndex = 0;
    hidden.KeySlots[0][0].Params[0] = 5;
    MarkPageOwnerCodes(hidden, 0);
    hidden.KeySlots[1][0].ProtocolIndex = 3;
    hidden.KeySlots[1][0].Params[0] = 9;
    ApplyLinkedKeys(hidden);
    EXPECT_EQ(hidden.KeySlots[1][1].ProtocolIndex, 3);
    EXPECT_EQ(hidden.KeySlots[1][1].Params[0], 9);

    // A page without own codes loses the linked key's protocol.
    TCurrCodeInfo empty = LinkedCodeSet();
    empty.KeySlots[1][1].ProtocolIndex = 4;
    ApplyLinkedKeys(empty);
    EXPECT_EQ(empty.KeySlots[1][1].ProtocolIndex, -1);
}

// Keys of two protocols on two pages of the current code set.
void PutSampleKeys() {
    const int32_t nec = FindProtocolIndex("PID0051");
    ASSERT_GE(nec, 0);
    auto put = [&](int32_t page, int32_t slot, int64_t a, int64_t b) {
        TSrcKeyInfo& s = CurrCodeInfo.KeySlots[size_t(page)][size_t(slot)];
        s.ProtocolIndex = nec;
        s.PID = ProtocolLibrary[size_t(nec)].View->RootRec()->PID.view();
        s.Params = {};
        s.Params[0] = a;
        s.Params[1] = b;
    };
    put(0, 0, 0x04, 0x08);
    put(0, 1, 0x04, 0x09);
    put(1, 2, 0x20, 0x11);
    // Typed by the user.
    CurrCodeInfo.Source[0] = CurrCodeInfo.Source[1] = 2;
}

std::vector<std::pair<int32_t, TKeyParams>> Slots() {
    std::vector<std::pair<int32_t, TKeyParams>> out;
    for (int32_t p = 0; p < CurrCodeInfo.PageCount; ++p)
        for (const TSrcKeyInfo& s : CurrCodeInfo.KeySlots[size_t(p)]) out.emplace_back(s.ProtocolIndex, s.Params);
    return out;
}

class ProgramAndRead : public DeviceWindowTest, public ::testing::WithParamInterface<std::tuple<bool, bool>> {};

TEST_P(ProgramAndRead, PagesAndKeysComeBackAndHistoryGainsAnEntry) {
    const auto [usb, identify] = GetParam();
    plugRemote(usb);
    AutoIdentify = identify;
    PutSampleKeys();
    window->ShowCodeSet();
    const auto programmed = Slots();

    window->Form().actProgram->trigger();
    EXPECT_TRUE(boxes->Shown.empty()) << boxes->Shown.front();
    WaitForHistorySaves();
    QApplication::processEvents();
    EXPECT_TRUE(window->Form().History1->findChild<QAction*>("HistoryItem0")) << "the History menu gains the entry";

    CurrCodeInfo.ClearAllPages();
    window->ShowCodeSet();
    EXPECT_TRUE(window->TransferRoad().Read());
    EXPECT_TRUE(boxes->Shown.empty()) << boxes->Shown.front();
    EXPECT_EQ(CurrCodeInfo.ModelId, usb ? sim::kUsbModel : sim::kIrModel);
    EXPECT_EQ(Slots(), programmed);
    EXPECT_EQ(window->Form().MyGrid->item(0, ColPid)->text(), "PID0051");
    if (usb && identify) {
        window->resize(1100, 760);
        SaveScreenshot(*window, "main-window-after-read");
    }
}

INSTANTIATE_TEST_SUITE_P(Families, ProgramAndRead,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()), [](const auto& i) {
                             return std::string(std::get<0>(i.param) ? "Usb" : "Ir") +
                                    (std::get<1>(i.param) ? "Identify" : "Keep");
                         });

TEST_F(DeviceWindowTest, ReadAsksAboutEditedPagesFirstAndCancelKeepsThem) {
    plugRemote(false);
    PutSampleKeys();
    const auto edited = Slots();
    boxes->Answers = {TMsgAnswer::Cancel};
    window->Form().actRead->trigger();
    ASSERT_EQ(boxes->Shown.size(), 1u);
    EXPECT_EQ(boxes->Shown[0], GetLangText(106));
    EXPECT_EQ(Slots(), edited);
    EXPECT_TRUE(dev->Frames().empty()) << "nothing was started";
}

// The automatic read takes the user's road: edited pages are asked about first.
// Without a remote it starts nothing where the window tests run; the program's
// read waits for an IR-family remote, with Cancel.
TEST_F(DeviceWindowTest, TheAutomaticReadAsksAboutEditedPagesFirst) {
    window->StartAutomaticRead();
    EXPECT_TRUE(boxes->Shown.empty()) << "no remote, no read";
    {
        ScopedValue<bool> program{ReadAtStartWaitsForRemote, true};
        UsbMode = false;
        ASSERT_TRUE(window->SelectModelById(sim::kIrModel, false));
        QElapsedTimer cancelled;
        cancelWhenShown(cancelled);
        window->StartAutomaticRead();
        EXPECT_TRUE(cancelled.isValid()) << "the read waited for a remote";
        EXPECT_FALSE(window->TransferRoad().Dialog().Running());
        EXPECT_TRUE(boxes->Shown.empty());
    }
    plugRemote(false);
    PutSampleKeys();
    const auto edited = Slots();
    boxes->Answers = {TMsgAnswer::Cancel};
    window->StartAutomaticRead();
    ASSERT_EQ(boxes->Shown.size(), 1u);
    EXPECT_EQ(boxes->Shown[0], GetLangText(106));
    EXPECT_EQ(Slots(), edited);
    EXPECT_TRUE(dev->Frames().empty()) << "nothing was started";

    // Discarding the edits reads the remote.
    boxes->Shown.clear();
    boxes->Answers = {TMsgAnswer::Discard};
    window->StartAutomaticRead();
    EXPECT_FALSE(dev->Frames().empty());
}

// The program's read after start-up: with no remote yet, the dialog waits for an
// IR-family one and reads it as soon as it is plugged in; a USB-family model
// starts nothing without its remote.
TEST_F(DeviceWindowTest, TheReadAtStartWaitsForARemoteAndReadsItWhenPlugged) {
    plugRemote(false);
    PutSampleKeys();
    window->ShowCodeSet();
    const auto programmed = Slots();
    window->Form().actProgram->trigger();
    ASSERT_TRUE(boxes->Shown.empty()) << boxes->Shown.front();
    WaitForHistorySaves();
    sim->Unplug(dev);
    HidUsbManager->SelectDeviceSet(0);
    ASSERT_FALSE(HidUsbManager->IsOpen());
    CurrCodeInfo.ClearAllPages();
    window->ShowCodeSet();

    ScopedValue<bool> program{ReadAtStartWaitsForRemote, true};
    bool waited = false;
    WhenShown<TfrmDownProc>(window.get(), [this] { return window->findChild<TfrmDownProc*>("frmDownProc"); },
                            [&](TfrmDownProc*) {
                                waited = !HidUsbManager->IsOpen();
                                sim->Replug(dev);
                            });
    window->StartAutomaticRead();
    EXPECT_TRUE(waited) << "the dialog was waiting for the remote";
    EXPECT_TRUE(boxes->Shown.empty()) << boxes->Shown.front();
    EXPECT_FALSE(window->TransferRoad().Dialog().Running());
    EXPECT_EQ(CurrCodeInfo.ModelId, sim::kIrModel);
    EXPECT_EQ(Slots(), programmed) << "the remote was read";

    sim->Unplug(dev);
    HidUsbManager->SelectDeviceSet(1);
    UsbMode = true;
    ASSERT_TRUE(window->SelectModelById(sim::kUsbModel, false));
    QObject scope; // a dialog that shows is closed at once, so a wait cannot hang the test
    bool shown = false;
    QTimer::singleShot(0, &scope, [&] {
        TfrmDownProc* d = window->findChild<TfrmDownProc*>("frmDownProc");
        if (d && d->isVisible()) shown = true, d->reject();
    });
    window->StartAutomaticRead();
    QApplication::processEvents();
    EXPECT_FALSE(shown) << "no waiting for a USB-family remote";
    EXPECT_TRUE(boxes->Shown.empty());
}

// Several models sharing the read id: the selector lists only those; its choice
// is applied, and a cancel takes the first model of the id.
TEST_F(DeviceWindowTest, ModelsSharingTheReadIdAreChosenAmong) {
    UsbMode = false;
    TMyModelRecords records;
    LoadModelRecords(records, true);
    const std::vector<TModelRow> rows = ModelListRows(records, false);
    ASSERT_FALSE(rows.empty());
    const TModelRow& row = rows.back();
    dialogs->NextModel = row.Index;
    EXPECT_TRUE(window->ChooseModelAmong(row.ModelId));
    EXPECT_EQ(dialogs->AmongId, row.ModelId) << "the selector is filtered to the read id";
    EXPECT_EQ(CurrCodeInfo.ModelId, row.ModelId);
    EXPECT_EQ(dialogs->ModelChoices, 0) << "never the unfiltered selector";

    dialogs->AmongId = 0;
    dialogs->NextModel.reset();
    EXPECT_TRUE(window->ChooseModelAmong(row.ModelId));
    EXPECT_EQ(dialogs->AmongId, row.ModelId);
    EXPECT_EQ(CurrCodeInfo.ModelId, row.ModelId);
}

TEST_F(DeviceWindowTest, AShortReadAppliesNothing) {
    plugRemote(true);
    PutSampleKeys();
    const auto before = Slots();
    const int32_t model = CurrCodeInfo.ModelId;
    Bytes shortRead(40, 0);
    EXPECT_FALSE(window->TransferRoad().ApplyReadImage(shortRead));
    EXPECT_EQ(Slots(), before);
    EXPECT_EQ(CurrCodeInfo.ModelId, model);
}

TEST_F(DeviceWindowTest, ARemoteUnpluggedMidReadAppliesNothing) {
    TfrmDownProc::SetTimings(sim::ShortPauses()); // the read ends once the gone remote stalls it
    plugRemote(false, {{sim::Fault::Unplug, 4}});
    PutSampleKeys();
    const auto before = Slots();
    EXPECT_FALSE(window->TransferRoad().Read(false));
    EXPECT_EQ(Slots(), before);
}

TEST_F(DeviceWindowTest, CancelStopsTheTransferWithinASecond) {
    plugRemote(false, {{sim::Fault::Silent, 0}});
    PutSampleKeys();
    // Only the cancel ends this transfer: the silent remote is waited for longer
    // than the bound.
    TransferTimings patient = sim::PatientPauses();
    patient.NoProgress = int(WaitedOut.count());
    TfrmDownProc::SetTimings(patient);
    QElapsedTimer cancelled;
    cancelWhenShown(cancelled);
    EXPECT_FALSE(window->TransferRoad().Program());
    TfrmDownProc::SetTimings(sim::PatientPauses());
    ASSERT_TRUE(cancelled.isValid()) << "the transfer dialog showed";
    EXPECT_LT(cancelled.elapsed(), PromptBound.count());
    EXPECT_FALSE(window->TransferRoad().Dialog().Running());
}

// The status bar shows the page again when a transfer ends, whatever the end.
TEST_F(DeviceWindowTest, TheStatusBarShowsThePageAfterACancelledOrFailedTransfer) {
    auto* panel = window->findChild<QLabel*>("StatusPanel2");
    ASSERT_TRUE(panel);
    plugRemote(false, {{sim::Fault::Silent, 0}});
    PutSampleKeys();
    const QString page = FromCp936(CurrCodeInfo.PageNames[0].view());
    TfrmCat* w = window.get();
    auto cancelWhenShown = [w] {
        WhenShown<TfrmDownProc>(w, [w] { return w->findChild<TfrmDownProc*>("frmDownProc"); },
                                [](TfrmDownProc* d) { d->reject(); });
    };
    cancelWhenShown();
    EXPECT_FALSE(window->TransferRoad().Read(false));
    EXPECT_EQ(panel->text(), page) << "after a cancelled read";
    cancelWhenShown();
    EXPECT_FALSE(window->TransferRoad().Program());
    EXPECT_EQ(panel->text(), page) << "after a cancelled programming";
    cancelWhenShown();
    window->TransferRoad().ReadDeviceInfo();
    EXPECT_EQ(panel->text(), page) << "after the device information";

    sim->Unplug(dev);
    TfrmDownProc::SetTimings(sim::ShortPauses()); // the read ends once the gone remote stalls it
    plugRemote(false, {{sim::Fault::Unplug, 4}});
    EXPECT_FALSE(window->TransferRoad().Read(false));
    EXPECT_EQ(panel->text(), page) << "after a failed read";
}

TEST_F(DeviceWindowTest, NoKeysRefusesToProgram) {
    plugRemote(false);
    EXPECT_FALSE(window->TransferRoad().Program());
    ASSERT_EQ(boxes->Shown.size(), 1u);
    EXPECT_EQ(boxes->Shown[0], GetLangText(TxtNoKeysToProgram));
    EXPECT_EQ(boxes->Captions[0], "Error");
}

} // namespace
} // namespace irt::test

namespace irt::test {
namespace {

TEST_F(DeviceWindowTest, AStaleReplyDuringAReadAppliesNothingWrong) {
    plugRemote(false);
    PutSampleKeys();
    window->Form().actProgram->trigger();
    const auto programmed = Slots();
    // The same remote, plugged in again, answers the read with an old reply first.
    sim->Unplug(dev);
    sim::RemoteOptions o = sim::Product(4);
    o.Faults = {{sim::Fault::StaleReply, 3}, {sim::Fault::LoseReply, 8}};
    auto again = sim->Plug(o);
    again->Memory() = dev->Memory();
    again->SetModelWordHighFirst(sim::kIrModel);
    HidUsbManager->SelectDeviceSet(0);
    CurrCodeInfo.ClearAllPages();
    const bool read = window->TransferRoad().Read(false);
    // Either the read recovers and gives back exactly what was programmed, or nothing is applied.
    if (read) {
        EXPECT_EQ(Slots(), programmed);
    } else {
        for (const auto& s : Slots()) EXPECT_EQ(s.first, -1);
    }
}

TEST_F(DeviceWindowTest, TransferDialogMidTransferScreenshot) {
    sim::RemoteOptions o = sim::Product(4);
    o.PollInterval = std::chrono::milliseconds(20);
    UsbMode = false;
    dev = sim->Plug(o);
    sim::PrepareIrRemote(*dev);
    ASSERT_TRUE(window->SelectModelById(sim::kIrModel, false));
    HidUsbManager->SelectDeviceSet(0);
    PutSampleKeys();
    TfrmDownProc& dialog = window->TransferRoad().Dialog();
    int shots = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (dialog.Form().ProgressBar1->value() > 0 && shots++ == 0) SaveScreenshot(dialog, "transfer-dialog");
    });
    poll.start(10);
    EXPECT_TRUE(window->TransferRoad().Program());
    EXPECT_GT(shots, 0) << "the progress moved while the window kept painting";
}

} // namespace
} // namespace irt::test
