// The remote's memory through the window's roads: macro keys of the shipped
// macro model, reads in sequence, images too long for a product, and a read
// that leaves the key data on the remote.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "codedata/CodedataFixtures.h"
#include "codedata/DeviceText.h"
#include "codedata/FactoryDatabase.h"
#include "codedata/InstallInfo.h"
#include "codedata/UserDatabase.h"
#include "online/ShareFileCtrl.h"
#include "ui/browser/ApplyChoice.h"
#include "ui/editors/PageFill.h"
#include "ui/editors/KeyChoice.h"
#include "ui/editors/MacroSteps.h"
#include "codedata/HiddenCodes.h"
#include "codedata/History.h"
#include "ui/BrowserFixture.h"
#include "support/Screenshots.h"
#include "device/DeviceRecords.h"
#include "device/ProgramImage.h"
#include "device/UsbImageLayout.h"
#include "platform/AtomicFile.h"
#include "protocol/ProtocolLibrary.h"
#include "ui/DeviceWindowFixture.h"
#include "ui/QtText.h"
#include "ui/editors/MacroKeys.h"
#include "ui/editors/PageFillRoad.h"
#include "ui/main/FileRoad.h"
#include "ui/main/TransferRoad.h"

namespace irt::test {
namespace {


// The remote's own device header names Model (a programming keeps its words).
void SetUsbRemoteModel(sim::SimulatedRemote& Dev, uint16_t Model) {
    uint8_t* h = Dev.UsbMemory().data() + Dev.UsbHeaderAddress();
    h[0] = uint8_t(Model), h[1] = uint8_t(Model >> 8);
    h[6] = uint8_t(~h[0]), h[7] = uint8_t(~h[1]);
    SetTrailerSum(std::span<uint8_t>(h, 16));
}

void PutKeyIn(TCurrCodeInfo& Info, int32_t Page, int32_t Slot, int32_t LibIndex, int64_t A, int64_t B) {
    TSrcKeyInfo& s = Info.KeySlots[size_t(Page)][size_t(Slot)];
    s.ProtocolIndex = LibIndex;
    s.PID = ProtocolLibrary[size_t(LibIndex)].View->RootRec()->PID.view();
    s.Params = {};
    s.Params[0] = A;
    s.Params[1] = B;
}

void PutKey(int32_t Page, int32_t Slot, int32_t LibIndex, int64_t A, int64_t B) {
    PutKeyIn(CurrCodeInfo, Page, Slot, LibIndex, A, B);
}

std::vector<int32_t> MacroDefinitions() {
    std::vector<int32_t> out;
    for (size_t d = 0; d < CurrCodeInfo.NetKeys.size(); ++d)
        if (CurrCodeInfo.NetKeys[d].KeyType == MacroKeyType) out.push_back(int32_t(d));
    return out;
}

struct SlotState {
    int32_t ProtocolIndex;
    TKeyParams Params;
    bool IsMacro;
    uint16_t MacroDelay;
    bool operator==(const SlotState&) const = default;
};

std::vector<SlotState> SlotStates() {
    std::vector<SlotState> out;
    for (int32_t p = 0; p < CurrCodeInfo.PageCount; ++p)
        for (const TSrcKeyInfo& s : CurrCodeInfo.KeySlots[size_t(p)])
            out.push_back({s.ProtocolIndex, s.ProtocolIndex >= 0 ? s.Params : TKeyParams{}, s.IsMacro, s.MacroDelay});
    return out;
}

// After a read, every slot holds what was programmed, its macro flag and delay
// too, and the image rebuilt from the read is the one programmed.
void ExpectSlotsAsProgrammed(const std::vector<SlotState>& Programmed, const TSSByteArray& Image) {
    const auto read = SlotStates();
    ASSERT_EQ(read.size(), Programmed.size());
    for (size_t i = 0; i < read.size(); ++i) {
        const size_t keys = CurrCodeInfo.KeySlots[0].size();
        const std::string where = "page " + std::to_string(i / keys) + " slot " + std::to_string(i % keys);
        EXPECT_EQ(read[i].ProtocolIndex, Programmed[i].ProtocolIndex) << where;
        EXPECT_EQ(read[i].Params, Programmed[i].Params) << where;
        EXPECT_EQ(read[i].IsMacro, Programmed[i].IsMacro) << where;
        EXPECT_EQ(read[i].MacroDelay, Programmed[i].MacroDelay) << where;
    }
    TProgramBuild again = BuildProgramImage(CurrCodeInfo, ProtocolLibrary);
    ASSERT_TRUE(again.ok()) << again.Reason;
    EXPECT_EQ(CurrCodeInfo.Image, Image) << "the read rebuilds the image programmed";
}

// The owner database with one entry, share id 77, of Keys.
bool InstallOwnerDatabase(const _TPX_Keys& Keys) {
    std::string text;
    WriteDeviceText(text, Keys, "TV", "O", "Acme");
    InstallInfo.OwnerName = "acme";
    std::vector<TShareFileCtrlEntry> entries(1);
    entries[0].Item.ShareId = 77;
    entries[0].Payload = Bytes(text.begin(), text.end());
    return SaveTeleShareFile(BuildTeleShareContent("acme", false, entries), 0, "acme", false);
}

// The owner database with one key on KeyId.
bool InstallOwnerKey(int32_t KeyId) {
    _TPX_Keys owner(1);
    owner[0].ProtocolIndex = FindProtocolIndex("PID0003");
    owner[0].Params = {0x5A, 0xA5, 0x3C, 0xC3};
    owner[0].KeyId = KeyId;
    return InstallOwnerDatabase(owner);
}

bool OwnerFill(int32_t Page) { return ApplyBrowserChoice(CurrCodeInfo, FactoryDb, {2, 77, "TV", "Acme", "O"}, Page); }

class RemoteMemory : public DeviceWindowTest {
protected:
    // A USB remote of Product that names the macro model, the model shown.
    void plugMacroRemote(int Product) {
        UsbMode = true;
        dev = sim->Plug(sim::Product(Product));
        sim::PrepareUsbRemote(*dev);
        SetUsbRemoteModel(*dev, MacroModel);
        ASSERT_TRUE(window->SelectModelById(MacroModel, false));
        ASSERT_TRUE(CurrCodeInfo.HasMacroKeys);
        HidUsbManager->SelectDeviceSet(1);
        ASSERT_TRUE(HidUsbManager->IsOpen());
    }
};

// Plain keys on every page and both macro keys switched on, with their steps:
// after Program and Read every slot holds what was programmed, its macro flag
// and delay too, and the image rebuilt from the read is the one programmed.
// (A model with one key set has no second-set pages, whose records alone carry
// the delays: the steps keep the delays of the code set.)
TEST_F(RemoteMemory, TheShippedMacroModelsMacrosSurviveProgramAndRead) {
    plugMacroRemote(3);
    const int32_t nec = FindProtocolIndex("PID0051");
    ASSERT_GE(nec, 0);
    const std::vector<int32_t> macros = MacroDefinitions();
    ASSERT_EQ(macros.size(), 2u);
    for (int32_t p = 0; p < CurrCodeInfo.PageCount; ++p) {
        for (int32_t k = 0; k < CurrCodeInfo.PageKeyCount; ++k)
            if (CurrCodeInfo.NetKeys[size_t(k)].KeyType != MacroKeyType) PutKey(p, k, nec, p + 1, k);
        CurrCodeInfo.Source[size_t(p)] = 2;
    }
    // F1 sends a key of every page, F2 of the first two; the steps keep their delays.
    for (int32_t p = 0; p < CurrCodeInfo.PageCount; ++p) PutKey(p, macros[0], nec, p + 1, 0);
    for (int32_t p = 0; p < 2; ++p) PutKey(p, macros[1], nec, p + 1, 1);
    CurrCodeInfo.KeySlots[0][size_t(macros[0])].IsMacro = true;
    CurrCodeInfo.KeySlots[0][size_t(macros[1])].IsMacro = true;
    window->ShowCodeSet();
    const auto programmed = SlotStates();

    ASSERT_TRUE(window->TransferRoad().Program());
    EXPECT_TRUE(boxes->Shown.empty()) << boxes->Shown.front();
    const TSSByteArray image = CurrCodeInfo.Image;

    CurrCodeInfo.ClearAllPages();
    window->ShowCodeSet();
    ASSERT_TRUE(window->TransferRoad().Read());
    EXPECT_TRUE(boxes->Shown.empty()) << boxes->Shown.front();
    EXPECT_EQ(CurrCodeInfo.ModelId, MacroModel);
    ExpectSlotsAsProgrammed(programmed, image);
}

// The macro model with its keys in two sets: F1 and F2 among the first set's
// keys and every key again in the second set, whose pages keep macro delays.
// Without SecondSetMacros the second set's F1 and F2 are plain keys.
TMyModelRecord TwoSetMacroModel(int32_t& Index, bool SecondSetMacros = true) {
    TMyModelRecords records;
    LoadModelRecords(records, true);
    const std::vector<TModelRow> rows = ModelListRows(records, true, {MacroModel});
    Index = rows.empty() ? -1 : rows.front().Index;
    if (Index < 0) return {};
    TMyModelRecord m = records[size_t(Index)];
    std::vector<TModelKey> first(m.Keys.begin(), m.Keys.begin() + 25);
    for (size_t k = 25; k < m.KeyCount; ++k)
        if (m.Keys[k].KeyType == MacroKeyType) first.push_back(m.Keys[k]);
    for (size_t k = 0; k < first.size(); ++k) {
        m.Keys[k] = m.Keys[first.size() + k] = first[k];
        if (!SecondSetMacros && first[k].KeyType == MacroKeyType) m.Keys[first.size() + k].KeyType = OwnKeyType;
    }
    m.KeyCount = uint8_t(2 * first.size());
    m.DoublePages = true;
    return m;
}

// Shows the two-set macro model in Window; false when the model is missing.
bool ShowTwoSetMacroModel(TfrmCat& Window, bool SecondSetMacros = true) {
    int32_t index = -1;
    const TMyModelRecord twoSets = TwoSetMacroModel(index, SecondSetMacros);
    return index >= 0 && Window.ApplyModelAndShow(twoSets, index);
}

// Types Text into the delay cell of Row as a user does; false when the cell
// opens no editor.
bool TypeDelay(QTableWidget& Grid, int Row, const QString& Text) {
    auto openEditor = [&Grid]() -> QLineEdit* {
        for (QLineEdit* e : Grid.viewport()->findChildren<QLineEdit*>())
            if (e->isVisible()) return e;
        return nullptr;
    };
    // Moving to the cell opens its editor (every edit trigger is on); a click would too.
    Grid.setCurrentCell(Row, 2);
    QApplication::processEvents();
    if (!openEditor()) Grid.editItem(Grid.item(Row, 2));
    QLineEdit* editor = openEditor();
    if (!editor) return false;
    editor->selectAll();
    QTest::keyClicks(editor, Text);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    return true;
}

// Each step of Macro takes the key of its page on the key list's row of that
// page, and its delay typed into the dialog.
void DefineMacro(TfrmReKeySet& Dialog, const std::vector<QString>& Delays) {
    Ui::TfrmReKeySet& f = Dialog.Form();
    f.CheckBox1->setChecked(true);
    f.SpeedButton5->click();
    for (int step = 0; step < int(Delays.size()); ++step) {
        f.TabControl1->setCurrentIndex(step);
        f.ListBox2->setCurrentRow(step);
        f.tsGrid1->setCurrentCell(step, 1);
        Dialog.AddSelected();
        if (Delays[size_t(step)] != "500") {
            EXPECT_TRUE(TypeDelay(*f.tsGrid1, step, Delays[size_t(step)])) << step;
        }
    }
}

// On a model whose image keeps macro delays, the delays typed into the macro
// dialog reach the remote: after Program and a Read into a fresh code set every
// slot holds what was programmed, and the image rebuilt from the read is the one
// programmed. A delay the remote cannot keep exactly is refused with a sentence.
TEST_F(RemoteMemory, MacroDelaysSetInTheDialogComeBackFromTheRemote) {
    plugMacroRemote(3);
    ASSERT_TRUE(ShowTwoSetMacroModel(*window));
    ASSERT_TRUE(CurrCodeInfo.DoublePages);
    const int32_t nec = FindProtocolIndex("PID0051");
    std::vector<int32_t> macros;
    for (int32_t d : MacroDefinitions())
        if (d < CurrCodeInfo.PageKeyCount) macros.push_back(d);
    ASSERT_EQ(macros.size(), 2u);
    for (int32_t p = 0; p < CurrCodeInfo.PageCount; ++p) {
        for (int32_t k = 0; k < CurrCodeInfo.PageKeyCount; ++k)
            if (!CurrCodeInfo.IsMacroDefinition(k)) PutKey(p, k, nec, p + 1, k);
        CurrCodeInfo.Source[size_t(p)] = 2;
    }
    window->ShowCodeSet();

    {
        TfrmReKeySet f1(CurrCodeInfo, macros[0], window.get());
        f1.show();
        EXPECT_EQ(f1.Form().DelayNote->text(), LangText(TxtMacroDelayRange));
        DefineMacro(f1, {"250", "1000", "50", "12750"});
        EXPECT_TRUE(boxes->Shown.empty()) << boxes->Shown.front();
        // 260 ms would reach the remote as 250: refused, the cell keeps 1000.
        EXPECT_TRUE(TypeDelay(*f1.Form().tsGrid1, 1, "260"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes->Shown.empty(); }, GenerousWaitMs));
        ASSERT_EQ(boxes->Shown.size(), 1u);
        EXPECT_EQ(boxes->Shown[0], GetLangText(TxtMacroBadDelay));
        EXPECT_EQ(f1.Form().tsGrid1->item(1, 2)->text(), "1000");
        EXPECT_EQ(f1.Form().tsGrid1->item(1, 2)->toolTip(), LangText(TxtMacroDelayRange));
        boxes->Shown.clear();
        SaveScreenshot(f1, "macro-keys-delays");
        f1.Button3Click();
        ASSERT_EQ(f1.result(), QDialog::Accepted);
    }
    {
        TfrmReKeySet f2(CurrCodeInfo, macros[1], window.get());
        f2.show();
        DefineMacro(f2, {"300", "500"});
        f2.Button3Click();
        ASSERT_EQ(f2.result(), QDialog::Accepted);
    }
    window->RefreshTable();
    for (int32_t p = 0; p < 4; ++p)
        EXPECT_EQ(CurrCodeInfo.KeySlots[size_t(p)][size_t(CurrCodeInfo.PageKeyCount + macros[0])].MacroDelay,
                  (std::array<uint16_t, 4>{250, 1000, 50, 12750}[size_t(p)]));
    const auto programmed = SlotStates();

    ASSERT_TRUE(window->TransferRoad().Program());
    EXPECT_TRUE(boxes->Shown.empty()) << boxes->Shown.front();
    const TSSByteArray image = CurrCodeInfo.Image;

    // A fresh code set, as after a restart: every delay is the default again.
    ASSERT_TRUE(ShowTwoSetMacroModel(*window));
    ASSERT_TRUE(window->TransferRoad().Read());
    EXPECT_TRUE(boxes->Shown.empty()) << boxes->Shown.front();
    ASSERT_TRUE(CurrCodeInfo.DoublePages);
    ExpectSlotsAsProgrammed(programmed, image);
}

// On a model with two key sets a macro's switch and delays survive a project
// file: the second set's copy of the key is no second switch that turns it off.
TEST_F(RemoteMemory, ATwoSetMacroSurvivesAProjectFile) {
    ASSERT_TRUE(ShowTwoSetMacroModel(*window));
    ASSERT_TRUE(CurrCodeInfo.DoublePages);
    const int32_t nec = FindProtocolIndex("PID0051"), macro = MacroDefinitions().front();
    ASSERT_LT(macro, int32_t(CurrCodeInfo.PageKeyCount));
    const int32_t copy = CurrCodeInfo.PageKeyCount + macro;
    for (int32_t p = 0; p < 2; ++p) {
        PutKey(p, macro, nec, p + 1, 0);
        PutKey(p, copy, nec, p + 1, 0);
        CurrCodeInfo.KeySlots[size_t(p)][size_t(macro)].MacroDelay = CurrCodeInfo.KeySlots[size_t(p)][size_t(copy)].MacroDelay =
            uint16_t(250 * (p + 1));
        CurrCodeInfo.Source[size_t(p)] = 2;
    }
    CurrCodeInfo.KeySlots[0][size_t(macro)].IsMacro = true;
    const std::string file = folder.root() + "two-sets.irp";
    ASSERT_TRUE(window->FileRoad().SaveProject(file));
    CurrCodeInfo.ClearAllPages();
    CurrCodeInfo.KeySlots[0][size_t(macro)].IsMacro = false;
    ASSERT_TRUE(window->FileRoad().OpenProject(file));
    EXPECT_TRUE(CurrCodeInfo.KeySlots[0][size_t(macro)].IsMacro);
    for (int32_t p = 0; p < 2; ++p) {
        EXPECT_EQ(CurrCodeInfo.KeySlots[size_t(p)][size_t(macro)].MacroDelay, 250 * (p + 1)) << p;
        EXPECT_EQ(CurrCodeInfo.KeySlots[size_t(p)][size_t(copy)].MacroDelay, 250 * (p + 1)) << p;
    }
}

// A two-set model whose sets share key ids keeps both sets through a project
// file and the history: NEC (16,17) on the first set's first key and (32,33) on
// the second set's, and a macro on definition 25 with delays 250 and 1,000,
// mirrored into the second set. The image built after either comes back byte-equal.
TEST_F(RemoteMemory, BothKeySetsSurviveAProjectFileAndTheHistory) {
    plugMacroRemote(3);
    ASSERT_TRUE(ShowTwoSetMacroModel(*window));
    ASSERT_EQ(CurrCodeInfo.PageKeyCount, 27);
    const int32_t nec = FindProtocolIndex("PID0001"), macro = 25, copy = 52;
    ASSERT_TRUE(CurrCodeInfo.IsMacroDefinition(macro));
    ASSERT_EQ(CurrCodeInfo.NetKeys[27].DefaultKeyId, CurrCodeInfo.NetKeys[0].DefaultKeyId);
    PutKey(0, 0, nec, 16, 17);
    PutKey(0, 27, nec, 32, 33);
    for (int32_t p = 0; p < 2; ++p) {
        for (int32_t slot : {macro, copy}) {
            PutKey(p, slot, nec, 16 * (p + 1), 17 * (p + 1));
            CurrCodeInfo.KeySlots[size_t(p)][size_t(slot)].MacroDelay = p == 0 ? 250 : 1000;
        }
        CurrCodeInfo.Source[size_t(p)] = 2;
    }
    CurrCodeInfo.KeySlots[0][size_t(macro)].IsMacro = true;
    window->ShowCodeSet();
    const auto made = SlotStates();
    ASSERT_TRUE(window->TransferRoad().Program());
    EXPECT_TRUE(boxes->Shown.empty()) << boxes->Shown.front();
    WaitForHistorySaves();
    QApplication::processEvents();
    const TSSByteArray image = CurrCodeInfo.Image;
    const std::string file = folder.root() + "two-sets.irp";
    ASSERT_TRUE(window->FileRoad().SaveProject(file));

    struct Road {
        const char* Name;
        std::function<bool()> Open;
    };
    const std::vector<Road> roads{
        {"project file", [&] { return window->FileRoad().OpenProject(file); }},
        {"history", [&] { return window->FileRoad().OpenHistoryEntry(0); }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.Name);
        // Into a fresh code set, as after a restart.
        ASSERT_TRUE(ShowTwoSetMacroModel(*window));
        ASSERT_TRUE(road.Open());
        EXPECT_EQ(CurrCodeInfo.KeySlots[0][0].Params[0], 16);
        EXPECT_EQ(CurrCodeInfo.KeySlots[0][27].Params[0], 32);
        EXPECT_EQ(CurrCodeInfo.KeySlots[1][size_t(copy)].MacroDelay, 1000);
        ExpectSlotsAsProgrammed(made, image);
        EXPECT_TRUE(boxes->Shown.empty()) << boxes->Shown.front();
    }

    // The second set's keys sit among each page's header lines, where a reader
    // that does not know them passes over them: it reads the first set as made.
    std::string text;
    ASSERT_TRUE(ReadWholeFile(file, text, size_t(1) << 20));
    ASSERT_LT(text.find("Slot 27,"), text.find("Button's counts="));
    std::string old;
    for (const std::string& line : SplitTextLines(text))
        if (line.rfind("Slot ", 0) != 0) old += line + "\r\n";
    TCurrCodeInfo oldReader = CurrCodeInfo;
    LoadCodeSetText(oldReader, old);
    EXPECT_EQ(oldReader.KeySlots[0][0].Params[0], 16);
    EXPECT_EQ(oldReader.KeySlots[0][27].ProtocolIndex, -1);
    EXPECT_EQ(oldReader.KeySlots[0][size_t(macro)].MacroDelay, 250);
}

// A device file of a two-set page keeps both sets too: the second set's key,
// which shares the first set's key id, comes back into its own slot.
TEST_F(RemoteMemory, BothKeySetsSurviveADeviceFile) {
    ASSERT_TRUE(ShowTwoSetMacroModel(*window));
    const int32_t nec = FindProtocolIndex("PID0001");
    PutKey(0, 0, nec, 16, 17);
    PutKey(0, 27, nec, 32, 33);
    CurrCodeInfo.Source[0] = 2;
    window->ShowCodeSet();
    const std::string file = folder.root() + "two-sets.txt";
    ASSERT_TRUE(window->FileRoad().SaveDeviceFile(file));
    ASSERT_TRUE(ShowTwoSetMacroModel(*window));
    ASSERT_TRUE(window->FileRoad().OpenDeviceFile(file));
    EXPECT_EQ(CurrCodeInfo.KeySlots[0][0].Params[0], 16);
    EXPECT_EQ(CurrCodeInfo.KeySlots[0][0].Params[1], 17);
    EXPECT_EQ(CurrCodeInfo.KeySlots[0][27].Params[0], 32);
    EXPECT_EQ(CurrCodeInfo.KeySlots[0][27].Params[1], 33);
    EXPECT_TRUE(boxes->Shown.empty()) << boxes->Shown.front();
}

// A two-set model whose second set's F1 and F2 are plain keys: a macro with
// steps that is switched off leaves its second-set copies out of the image too,
// as the question before programming says, so Program, Read, Program writes the
// same image.
TEST_F(RemoteMemory, ASwitchedOffMacroLeavesItsSecondSetCopiesOut) {
    plugMacroRemote(3);
    ASSERT_TRUE(ShowTwoSetMacroModel(*window, false));
    const int32_t nec = FindProtocolIndex("PID0001"), macro = 25, copy = 52;
    ASSERT_TRUE(CurrCodeInfo.IsMacroDefinition(macro));
    ASSERT_FALSE(CurrCodeInfo.IsMacroDefinition(copy));
    PutKey(0, 0, nec, 16, 17);
    for (int32_t p = 0; p < 2; ++p) {
        for (int32_t slot : {macro, copy}) PutKey(p, slot, nec, 16 * (p + 1), 17 * (p + 1));
        CurrCodeInfo.Source[size_t(p)] = 2;
    }
    window->ShowCodeSet();
    ASSERT_EQ(SwitchedOffMacros(CurrCodeInfo).size(), 1u);

    boxes->Answers = {TMsgAnswer::Yes};
    ASSERT_TRUE(window->TransferRoad().Program());
    const TSSByteArray first = CurrCodeInfo.Image;
    ASSERT_TRUE(ShowTwoSetMacroModel(*window, false));
    ASSERT_TRUE(window->TransferRoad().Read());
    EXPECT_EQ(CurrCodeInfo.KeySlots[0][size_t(copy)].ProtocolIndex, -1) << "no copy reached the remote";
    boxes->Shown.clear();
    ASSERT_TRUE(window->TransferRoad().Program());
    EXPECT_TRUE(boxes->Shown.empty()) << boxes->Shown.front();
    EXPECT_EQ(CurrCodeInfo.Image, first);
}

// The shipped macro model has one key set: its image keeps no delays, so the
// dialog's delay column cannot be changed, says why in both languages, and every
// delay stays 500, also one a file brought in.
TEST_F(RemoteMemory, AModelWithoutRoomForDelaysKeepsThemAt500) {
    plugMacroRemote(3);
    const int32_t macro = MacroDefinitions().front();
    const int32_t nec = FindProtocolIndex("PID0051");
    PutKey(0, 0, nec, 1, 0);
    PutKey(0, macro, nec, 1, 0);
    CurrCodeInfo.KeySlots[0][size_t(macro)].IsMacro = true;
    CurrCodeInfo.KeySlots[0][size_t(macro)].MacroDelay = 250;
    window->ShowCodeSet();

    for (uint8_t language : {1, 2}) {
        LanguageNumber = language;
        TfrmReKeySet dialog(CurrCodeInfo, macro, window.get());
        dialog.show();
        QTableWidget& grid = *dialog.Form().tsGrid1;
        EXPECT_EQ(dialog.Form().DelayNote->text(), LangText(TxtMacroDelaysFixed));
        EXPECT_TRUE(dialog.Form().DelayNote->isVisible());
        for (int r = 0; r < grid.rowCount(); ++r) {
            EXPECT_EQ(grid.item(r, 2)->text(), "500") << r;
            EXPECT_FALSE(grid.item(r, 2)->flags() & Qt::ItemIsEditable) << r;
            EXPECT_EQ(grid.item(r, 2)->toolTip(), LangText(TxtMacroDelaysFixed)) << r;
        }
        EXPECT_FALSE(TypeDelay(grid, 0, "1000"));
        EXPECT_EQ(grid.item(0, 2)->text(), "500");
        SaveScreenshot(dialog, language == 1 ? "macro-keys-fixed-delays" : "macro-keys-fixed-delays-zh");
        if (language == 2) continue;
        dialog.Button3Click();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(CurrCodeInfo.KeySlots[0][size_t(macro)].MacroDelay, DefaultMacroDelay);
        EXPECT_TRUE(CurrCodeInfo.KeySlots[0][size_t(macro)].IsMacro);
    }
    LanguageNumber = 1;
    EXPECT_TRUE(boxes->Shown.empty()) << boxes->Shown.front();
}

// A read of a remote that holds the test image after a read that fetched key
// data applies the test image's pages, without a word about damaged data; in
// the USB family a read without key data follows one with them.
TEST_F(RemoteMemory, EachReadStartsFromItsOwnKeyDataPosition) {
    plugRemote(false);
    PutKey(1, 0, FindProtocolIndex("PID0051"), 4, 8);
    CurrCodeInfo.Source[1] = 2;
    window->ShowCodeSet();
    ASSERT_TRUE(window->TransferRoad().Program());
    CurrCodeInfo.ClearAllPages();
    ASSERT_TRUE(window->TransferRoad().Read(false));
    ASSERT_GT(KeyDataOffset.load(), 0u) << "the first read fetches key data";
    // The remote now holds the test image.
    dev->Memory()[16 + 24] = 1;
    SetHeaderSum(std::span<uint8_t>(dev->Memory().data() + 16, 32));
    EXPECT_TRUE(window->TransferRoad().Read(false));
    EXPECT_TRUE(boxes->Shown.empty()) << boxes->Shown.front();

    sim->Unplug(dev);
    plugRemote(true);
    PutKey(0, 0, FindProtocolIndex("PID0051"), 4, 8);
    CurrCodeInfo.Source[0] = 2;
    window->ShowCodeSet();
    ASSERT_TRUE(window->TransferRoad().Program());
    ASSERT_TRUE(window->TransferRoad().Read(false));
    ASSERT_GT(KeyDataOffset.load(), 0u);
    IgnoreKey = true;
    EXPECT_TRUE(window->TransferRoad().Read(false));
    EXPECT_TRUE(boxes->Shown.empty()) << boxes->Shown.front();
    EXPECT_EQ(CurrCodeInfo.KeySlots[0][0].ProtocolIndex, -1);
}

// Copies of a protocol under PIDs of their own: each is a group of the image
// with its own function block.
std::vector<int32_t> DistinctProtocols(size_t Count) {
    const int32_t nec = FindProtocolIndex("PID0051");
    std::vector<int32_t> out;
    for (size_t i = 0; i < Count; ++i) {
        TProtocolEntry e;
        CopyProtocolEntry(ProtocolLibrary[size_t(nec)], e);
        e.View->RootRec()->PID = "PID" + std::to_string(5000 + i);
        out.push_back(ProtocolLibrary.Append(std::move(e)));
    }
    return out;
}

// Every key of every page on a protocol of its own: an image of the macro model
// past 8,176 bytes that still passes the size limit of a model with macro keys.
size_t FillLongImage() {
    size_t n = 0;
    for (int32_t p = 0; p < CurrCodeInfo.PageCount; ++p) n += CurrCodeInfo.KeySlots[size_t(p)].size();
    const std::vector<int32_t> protocols = DistinctProtocols(n);
    size_t next = 0;
    for (int32_t p = 0; p < CurrCodeInfo.PageCount; ++p) {
        for (int32_t k = 0; k < int32_t(CurrCodeInfo.KeySlots[size_t(p)].size()); ++k)
            PutKey(p, k, protocols[next++], p + 1, k);
        CurrCodeInfo.Source[size_t(p)] = 2;
    }
    for (int32_t m : MacroDefinitions()) CurrCodeInfo.KeySlots[0][size_t(m)].IsMacro = true;
    TCurrCodeInfo probe = CurrCodeInfo;
    TProgramBuild build = BuildProgramImage(probe, ProtocolLibrary);
    EXPECT_TRUE(build.ok()) << build.Reason;
    return probe.Image.size();
}

// Where the device header lies at 8,176 a long image is refused before the
// remote is touched; where it lies at 0 the image lands at 768 and a read says
// it cannot take it all back instead of applying a part.
TEST_F(RemoteMemory, AnImagePastTheHeaderAddressOnEachProduct) {
    plugMacroRemote(3);
    const size_t length = FillLongImage();
    ASSERT_GT(length - 8 - 16, 8176u);
    ASSERT_LE(length, 15617u);
    window->ShowCodeSet();
    const auto before = dev->UsbMemory();
    EXPECT_FALSE(window->TransferRoad().Program());
    ASSERT_EQ(boxes->Shown.size(), 1u);
    EXPECT_EQ(boxes->Shown[0], GetLangText(16));
    EXPECT_EQ(dev->UsbMemory(), before) << "the remote keeps its header and its codes";

    boxes->Shown.clear();
    sim->Unplug(dev);
    dev = sim->Plug(sim::Product(5));
    sim::PrepareUsbRemote(*dev);
    SetUsbRemoteModel(*dev, MacroModel);
    HidUsbManager->SelectDeviceSet(1);
    ASSERT_TRUE(HidUsbManager->IsOpen());
    ASSERT_TRUE(window->TransferRoad().Program());
    EXPECT_TRUE(boxes->Shown.empty()) << boxes->Shown.front();
    const TSSByteArray image = CurrCodeInfo.Image;
    EXPECT_TRUE(std::equal(image.begin() + 8, image.end() - 16, dev->UsbMemory().begin() + 768));

    const auto programmed = SlotStates();
    EXPECT_FALSE(window->TransferRoad().Read(false));
    ASSERT_EQ(boxes->Shown.size(), 1u);
    EXPECT_EQ(boxes->Shown[0], GetLangText(390, std::to_string(image.size() - 8 - 16 + 1)));
    EXPECT_EQ(SlotStates(), programmed) << "nothing of the read is applied";
}

// With the key data skipped (the settings' default) a read after a Program
// brings the pages back without their keys: the status bar says why and where
// to change it; a read that fetched the keys says nothing of the kind.
TEST_F(RemoteMemory, AReadWithoutKeyDataSaysSoInTheStatusBar) {
    auto* hint = window->findChild<QLabel*>("StatusPanel0");
    ASSERT_TRUE(hint);
    plugRemote(true);
    PutKey(0, 0, FindProtocolIndex("PID0051"), 4, 8);
    CurrCodeInfo.Source[0] = 2;
    window->ShowCodeSet();
    ASSERT_TRUE(window->TransferRoad().Program()) << (boxes->Shown.empty() ? "" : boxes->Shown.front());

    IgnoreKey = true;
    ASSERT_TRUE(window->TransferRoad().Read(false));
    EXPECT_EQ(CurrCodeInfo.KeySlots[0][0].ProtocolIndex, -1);
    EXPECT_EQ(hint->text(), LangText(391));
    window->resize(1100, 760);
    SaveScreenshot(*window, "main-window-keys-not-read");

    IgnoreKey = false;
    ASSERT_TRUE(window->TransferRoad().Read(false));
    EXPECT_EQ(CurrCodeInfo.KeySlots[0][0].ProtocolIndex, FindProtocolIndex("PID0051"));
    EXPECT_TRUE(hint->text().isEmpty());
    EXPECT_TRUE(boxes->Shown.empty()) << boxes->Shown.front();
}

// A two-set page's text, as Save to IR File and Upload write it, applied to a
// page through the owner database, through a shared download stored in My
// Database and chosen, and through "Add to my database" and the record chosen:
// each key comes back into its own slot, also where only the second set's key
// is filled. The keys share their key id.
TEST_F(RemoteMemory, ATwoSetPageComesBackWholeByEveryRoadThatStoresIt) {
    const int32_t nec = FindProtocolIndex("PID0001");
    const std::vector<std::vector<int32_t>> fillings{{0, 27}, {27}};
    for (const auto& filled : fillings) {
        SCOPED_TRACE(filled.size() == 2 ? "both sets" : "second set only");
        ASSERT_TRUE(ShowTwoSetMacroModel(*window));
        for (int32_t slot : filled) PutKey(0, slot, nec, slot == 0 ? 16 : 32, slot == 0 ? 17 : 33);
        CurrCodeInfo.Source[0] = 2;
        CurrCodeInfo.Brand[0] = "Two";
        CurrCodeInfo.Model[0] = "Sets";
        CurrCodeInfo.DeviceType[0] = "TV";
        const std::string text = WritePageDeviceText(CurrCodeInfo, 0);
        _TPX_Keys shared;
        ASSERT_TRUE(ReadDeviceTextKeys(text, shared));
        TFileMyDataItems items;
        ASSERT_TRUE(AddKeysToMyDatabase(-1, shared, "Two", items, "TV", "Shared").ok());
        ASSERT_TRUE(StorePageInMyDatabase(CurrCodeInfo, 0, -1, items).ok());
        ASSERT_EQ(items.size(), 2u);
        InstallInfo.OwnerName = "acme";
        std::vector<TShareFileCtrlEntry> owner(1);
        owner[0].Item.ShareId = 77;
        owner[0].Payload = Bytes(text.begin(), text.end());
        ASSERT_TRUE(SaveTeleShareFile(BuildTeleShareContent("acme", false, owner), 0, "acme", false));

        struct Road {
            const char* Name;
            std::function<bool()> Apply;
        };
        const std::vector<Road> roads{
            {"owner database", [&] { return ApplyBrowserChoice(CurrCodeInfo, FactoryDb, {2, 77, "TV", "Two", "O"}, 1); }},
            {"shared download in My Database", [&] { return ApplyMyRecord(CurrCodeInfo, items, 0, 1); }},
            {"Add to my database", [&] { return ApplyMyRecord(CurrCodeInfo, items, 1, 1); }},
        };
        for (const Road& road : roads) {
            SCOPED_TRACE(road.Name);
            CurrCodeInfo.ClearPage(1, true);
            ASSERT_TRUE(road.Apply());
            for (int32_t slot : {0, 27}) {
                const TSrcKeyInfo& s = CurrCodeInfo.KeySlots[1][size_t(slot)];
                const bool made = std::find(filled.begin(), filled.end(), slot) != filled.end();
                EXPECT_EQ(s.ProtocolIndex, made ? nec : -1) << "slot " << slot;
                if (made) {
                    EXPECT_EQ(s.Params[0], slot == 0 ? 16 : 32) << "slot " << slot;
                }
            }
        }
    }
}

// A page whose key-id map swaps two ids: its keys stay where they were over
// Save and Open of a project file and of a device file.
TEST_F(RemoteMemory, AKeyIdMapDoesNotSwapKeysOverAFile) {
    UsbMode = true;
    ASSERT_TRUE(window->SelectModelById(MacroModel, false));
    const int32_t nec = FindProtocolIndex("PID0001");
    const int32_t a = 0, b = 1;
    const int16_t idA = int16_t(CurrCodeInfo.NetKeys[a].DefaultKeyId), idB = int16_t(CurrCodeInfo.NetKeys[b].DefaultKeyId);
    CurrCodeInfo.NetKeys[a].KeyIdMaps[0][0] = idB;
    CurrCodeInfo.NetKeys[b].KeyIdMaps[0][0] = idA;
    CurrCodeInfo.PageKeyIdMap[0] = 0;
    PutKey(0, a, nec, 1, 2);
    PutKey(0, b, nec, 3, 4);
    CurrCodeInfo.Source[0] = 2;
    const TCurrCodeInfo made = CurrCodeInfo;
    const std::string project = folder.root() + "mapped.irp", device = folder.root() + "mapped.txt";
    ASSERT_TRUE(SaveProjectFile(CurrCodeInfo, project));
    ASSERT_TRUE(WriteFileAtomic(device, WritePageDeviceText(CurrCodeInfo, 0)));
    for (const std::string& file : {project, device}) {
        SCOPED_TRACE(file);
        CurrCodeInfo = made;
        CurrCodeInfo.ClearAllPages();
        ASSERT_TRUE(file == project ? LoadProjectFile(CurrCodeInfo, file)
                                    : LoadDeviceFile(CurrCodeInfo, file, 0) == DeviceTextOk);
        EXPECT_EQ(CurrCodeInfo.KeySlots[0][a].Params[0], 1);
        EXPECT_EQ(CurrCodeInfo.KeySlots[0][b].Params[0], 3);
    }
}

// Owner codes never reach an open page or a file: every source of them (the
// owner fill on page 0 or 1, of a one-set and a two-set model; a History entry
// restored) against every road that moves keys, then every road that shows or
// writes keys. An owner value may sit only in a slot that carries the mark, on
// the page it was filled onto.
TEST_F(RemoteMemory, NoRoadMovesAnOwnerCodeIntoTheOpen) {
    UsbMode = true;
    const int32_t owner = FindProtocolIndex("PID0003"), own = FindProtocolIndex("PID0051");
    const int32_t factory = FirstUsableFactoryModel();
    ASSERT_GE(owner, 0);
    ASSERT_GE(own, 0);
    ASSERT_GE(factory, 0);
    const TKeyParams ownerValues{0x5A, 0xA5, 0x3C, 0xC3};
    auto isOwnerValue = [&](const TKeyParams& p) { return p[0] == 0x5A && p[1] == 0xA5; };
    const std::string ownFile = folder.root() + "own.txt";
    ASSERT_TRUE(SaveDeviceFile(OwnKeys(own), ownFile, "TV", "M", "Mine"));

    struct Model {
        const char* Name;
        std::function<bool()> Show;
    };
    const std::vector<Model> models{
        {"one set", [&] { return window->SelectModelById(MacroModel, false); }},
        {"two sets", [&] { return ShowTwoSetMacroModel(*window); }},
    };
    // The owner database holds keys on the macro key's id, on the first key's
    // and on a key of its own.
    auto installOwner = [&](int32_t Macro) {
        _TPX_Keys keys(3);
        for (size_t i = 0; i < keys.size(); ++i) {
            keys[i].ProtocolIndex = owner;
            keys[i].Params = ownerValues;
            keys[i].KeyName = "OwnerKey";
        }
        keys[0].KeyId = CurrCodeInfo.NetKeys[size_t(Macro)].DefaultKeyId;
        keys[1].KeyId = CurrCodeInfo.NetKeys[0].DefaultKeyId;
        keys[2].KeyId = CurrCodeInfo.NetKeys[3].DefaultKeyId;
        return InstallOwnerDatabase(keys);
    };
    auto ownerFill = OwnerFill;
    struct Source {
        const char* Name;
        int32_t Page;
        std::function<bool()> Fill;
    };
    const std::vector<Source> sources{
        {"owner fill, page 0", 0, [&] { return ownerFill(0); }},
        {"owner fill, page 1", 1, [&] { return ownerFill(1); }},
        {"History entry", 1,
         [&] {
             CurrCodeInfo.HistoryIndex = -1;
             if (!ownerFill(1) || SaveToHistory(CurrCodeInfo) != THistorySaveResult::Saved) return false;
             CurrCodeInfo.ClearAllPages();
             return LoadHistoryEntry(CurrCodeInfo, 0);
         }},
    };
    struct Move {
        const char* Name;
        std::function<void(int32_t Macro, int32_t Page)> Run;
    };
    auto macroEdit = [&](int32_t Macro, const std::function<void(TMacroEdit&)>& Change) {
        TMacroEdit edit(CurrCodeInfo, Macro);
        edit.Enabled = true;
        Change(edit);
        edit.Apply(CurrCodeInfo);
    };
    const std::vector<Move> moves{
        {"macro Ok", [&](int32_t m, int32_t) { macroEdit(m, [](TMacroEdit&) {}); }},
        {"macro up and down",
         [&](int32_t m, int32_t p) {
             macroEdit(m, [&](TMacroEdit& e) {
                 e.MoveStep(size_t(p), p == 0 ? 1 : -1);
                 e.MoveStep(size_t(p), 1);
             });
         }},
        {"macro step added beside it", [&](int32_t m, int32_t p) { macroEdit(m, [&](TMacroEdit& e) { e.SetStep(size_t(1 - p), 1 - p, 1); }); }},
        {"macro clear", [&](int32_t m, int32_t) { macroEdit(m, [](TMacroEdit& e) { e.ClearSteps(); }); }},
        {"key copied to the other page", [&](int32_t, int32_t p) { ApplyPageKey(CurrCodeInfo, 1 - p, 2, p, 0); }},
        {"key copied on its page", [&](int32_t, int32_t p) { ApplyPageKey(CurrCodeInfo, p, 2, p, 0); }},
        {"key-id map change",
         [&](int32_t, int32_t p) {
             CurrCodeInfo.NetKeys[0].KeyIdMaps[size_t(p)][0] = int16_t(CurrCodeInfo.NetKeys[1].DefaultKeyId);
             CurrCodeInfo.NetKeys[1].KeyIdMaps[size_t(p)][0] = int16_t(CurrCodeInfo.NetKeys[0].DefaultKeyId);
             CurrCodeInfo.PageKeyIdMap[size_t(p)] = 0;
         }},
        {"image built", [&](int32_t, int32_t) { BuildProgramImage(CurrCodeInfo, ProtocolLibrary); }},
        {"factory refill", [&](int32_t, int32_t p) { ApplyFactoryModel(CurrCodeInfo, FactoryDb, factory, p); }},
        {"browser choice", [&](int32_t, int32_t p) { ApplyBrowserChoice(CurrCodeInfo, FactoryDb, {1, factory, "", "", ""}, p); }},
        {"own device file",
         [&](int32_t, int32_t p) {
             CurrCodeInfo.ClearPageKeys(p, false);
             LoadDeviceFile(CurrCodeInfo, ownFile, p);
         }},
        {"TEST typed", [&](int32_t, int32_t p) { ApplyTypedCode(CurrCodeInfo, FactoryDb, {}, p, "TEST"); }},
    };

    for (const Model& model : models)
        for (const Source& source : sources)
            for (const Move& move : moves) {
                SCOPED_TRACE(std::string(model.Name) + ", " + source.Name + ", " + move.Name);
                ASSERT_TRUE(model.Show());
                int32_t macro = -1;
                for (int32_t d = 0; d < int32_t(CurrCodeInfo.NetKeys.size()) && macro < 0; ++d)
                    if (CurrCodeInfo.IsMacroDefinition(d)) macro = d;
                ASSERT_GE(macro, 0);
                ASSERT_TRUE(installOwner(macro));
                CurrCodeInfo.ClearAllPages();
                // A key of the user's on each page, so that the pages have codes to hand on.
                for (int32_t p = 0; p < 2; ++p) PutKey(p, 1, own, 7, p);
                ASSERT_TRUE(source.Fill());
                ASSERT_TRUE(PageCodesHidden(CurrCodeInfo, source.Page));
                move.Run(macro, source.Page);

                // Owner values sit only under the mark, on their own page.
                for (int32_t p = 0; p < CurrCodeInfo.PageCount; ++p)
                    for (int32_t s = 0; s < int32_t(CurrCodeInfo.KeySlots[size_t(p)].size()); ++s) {
                        const TSrcKeyInfo& k = CurrCodeInfo.KeySlots[size_t(p)][size_t(s)];
                        if (!isOwnerValue(k.Params)) continue;
                        EXPECT_TRUE(k.IsOwner() && k.ProtocolIndex == owner && p == source.Page)
                            << "page " << p << " slot " << s;
                    }
                for (int32_t p = 0; p < CurrCodeInfo.PageCount; ++p) {
                    SCOPED_TRACE("shown or written: page " + std::to_string(p));
                    window->Form().IRDeviceTab1->SetTabActive(p);
                    window->ShowCodeSet();
                    QApplication::processEvents();
                    for (int r = 0; r < window->Form().MyGrid->rowCount(); ++r) {
                        const QTableWidgetItem* pid = window->Form().MyGrid->item(r, ColPid);
                        EXPECT_TRUE(!pid || pid->text() != "PID0003") << r;
                    }
                    for (const TKeyChoiceRow& row : PageKeyRows(CurrCodeInfo, p)) EXPECT_FALSE(SlotCodeHidden(CurrCodeInfo, p, row.Index));
                    TMacroEdit edit(CurrCodeInfo, macro);
                    for (const TMacroSource& step : edit.Sources(p)) EXPECT_FALSE(SlotCodeHidden(CurrCodeInfo, p, step.Slot));
                    for (size_t k = 0; k < edit.StepCount(); ++k) EXPECT_EQ(edit.StepName(k).find("OwnerKey"), std::string::npos);
                    _TPX_Keys written;
                    ReadDeviceTextKeys(WritePageDeviceText(CurrCodeInfo, p), written);
                    for (const _TPX_Key& k : written) EXPECT_FALSE(isOwnerValue(k.Params)) << "device text";
                    TFileMyDataItems items;
                    if (StorePageInMyDatabase(CurrCodeInfo, p, -1, items).ok()) {
                        for (const TFileMyKey& k : items[0].Keys) EXPECT_FALSE(isOwnerValue(k.Params)) << "My Database";
                    }
                }
                const std::string project = WriteCodeSetText(CurrCodeInfo);
                EXPECT_EQ(project.find("0003 5A A5"), std::string::npos) << "project text";
            }
}

// A user's macro step on a page the owner database fills next stays through
// that page's refill, also after a project file: the refill takes away only
// what the owner fill wrote.
TEST_F(RemoteMemory, AUsersMacroStepOutlivesTheRefillOfAHiddenPage) {
    UsbMode = true;
    ASSERT_TRUE(window->SelectModelById(MacroModel, false));
    const int32_t own = FindProtocolIndex("PID0051"), macro = MacroDefinitions().front();
    const int32_t factory = FirstUsableFactoryModel();
    ASSERT_GE(factory, 0);
    for (int32_t p = 0; p < 2; ++p) PutKey(p, 0, own, 9, p);
    TMacroEdit edit(CurrCodeInfo, macro);
    edit.Enabled = true;
    ASSERT_TRUE(edit.SetStep(0, 0, 0));
    ASSERT_TRUE(edit.SetStep(1, 1, 0));
    edit.Apply(CurrCodeInfo);
    const std::string file = folder.root() + "steps.irp";
    ASSERT_TRUE(SaveProjectFile(CurrCodeInfo, file));
    CurrCodeInfo.ClearAllPages();
    ASSERT_TRUE(LoadProjectFile(CurrCodeInfo, file));
    _TPX_Keys owner(1);
    owner[0].ProtocolIndex = FindProtocolIndex("PID0003");
    owner[0].Params = {0x5A, 0xA5, 0x3C, 0xC3};
    owner[0].KeyId = CurrCodeInfo.NetKeys[3].DefaultKeyId;
    ASSERT_TRUE(InstallOwnerDatabase(owner));
    ASSERT_TRUE(OwnerFill(1));
    ASSERT_EQ(CurrCodeInfo.KeySlots[1][size_t(macro)].ProtocolIndex, own);
    ASSERT_TRUE(ApplyFactoryModel(CurrCodeInfo, FactoryDb, factory, 1));
    EXPECT_EQ(CurrCodeInfo.KeySlots[1][size_t(macro)].ProtocolIndex, own);
    EXPECT_EQ(CurrCodeInfo.KeySlots[1][size_t(macro)].Params[1], 1);
    EXPECT_TRUE(CurrCodeInfo.KeySlots[0][size_t(macro)].IsMacro);
}

// The macro dialog over an owner step: the step shows no name, and the moves
// that would take it to another page are off with their reason. Ok keeps it on
// its page while the user's step goes to the first free step.
TEST_F(RemoteMemory, TheMacroDialogKeepsAnOwnerStepOnItsPage) {
    UsbMode = true;
    ASSERT_TRUE(window->SelectModelById(MacroModel, false));
    const int32_t macro = MacroDefinitions().front();
    _TPX_Keys owner(1);
    owner[0].ProtocolIndex = FindProtocolIndex("PID0003");
    owner[0].Params = {0x5A, 0xA5, 0x3C, 0xC3};
    owner[0].KeyName = "OwnerKey";
    owner[0].KeyId = CurrCodeInfo.NetKeys[size_t(macro)].DefaultKeyId;
    ASSERT_TRUE(InstallOwnerDatabase(owner));
    ASSERT_TRUE(OwnerFill(1));
    ASSERT_TRUE(CurrCodeInfo.KeySlots[1][size_t(macro)].IsOwner());
    PutKey(2, 0, FindProtocolIndex("PID0051"), 9, 2);
    TfrmReKeySet dialog(CurrCodeInfo, macro, window.get());
    dialog.show();
    auto& f = dialog.Form();
    f.CheckBox1->setChecked(true);
    f.TabControl1->setCurrentIndex(2);
    f.ListBox2->setCurrentRow(0);
    f.tsGrid1->setCurrentCell(2, 1);
    f.SpeedButton1->click();
    f.tsGrid1->setCurrentCell(1, 1);
    QApplication::processEvents();
    EXPECT_EQ(f.tsGrid1->item(1, 1)->text(), "****");
    EXPECT_FALSE(f.SpeedButton3->isEnabled());
    EXPECT_FALSE(f.SpeedButton4->isEnabled());
    EXPECT_EQ(f.SpeedButton3->toolTip(), LangText(TxtPageCodesHidden));
    SaveScreenshot(dialog, "macro-owner-step");
    f.Button3->click();
    EXPECT_EQ(CurrCodeInfo.KeySlots[0][size_t(macro)].ProtocolIndex, FindProtocolIndex("PID0051"));
    EXPECT_TRUE(CurrCodeInfo.KeySlots[1][size_t(macro)].IsOwner());
    EXPECT_EQ(CurrCodeInfo.KeySlots[2][size_t(macro)].ProtocolIndex, -1);
}

// Whose key it is: a key the user made or chose (a macro step picked in the
// dialog, a code typed into a row) stays the user's, and a key a fill put
// somewhere stays the fill's, whatever moves it, and through the files that
// store it.

// Page 0 of the macro model as the user's database stores it: POWER and the
// macro key with codes whose first value is Tag; the record's number.
std::string StoreMacroPage(int32_t Macro, int32_t Tag) {
    const int32_t nec = FindProtocolIndex("PID0051");
    TCurrCodeInfo page = CurrCodeInfo;
    page.ClearAllPages();
    PutKeyIn(page, 0, 0, nec, Tag, 1);
    PutKeyIn(page, 0, Macro, nec, Tag, 2);
    page.Brand[0] = "Rec" + std::to_string(Tag);
    page.Model[0] = "M";
    page.DeviceType[0] = "TV";
    TFileMyDataItems items;
    LoadMyDatabase(items);
    const TMyDbStore stored = StorePageInMyDatabase(page, 0, -1, items);
    return stored.ok() ? items[size_t(stored.Index)].Number.str() : std::string();
}

// The slots of Page whose code has the first value Tag.
std::vector<int32_t> SlotsWithTag(int32_t Page, int64_t Tag) {
    std::vector<int32_t> out;
    const TSrcKeyInfoItems& held = CurrCodeInfo.KeySlots[size_t(Page)];
    for (int32_t s = 0; s < int32_t(held.size()); ++s)
        if (held[size_t(s)].ProtocolIndex >= 0 && held[size_t(s)].Params[0] == Tag) out.push_back(s);
    return out;
}

// A refill from a record with a key on the macro key's id: the key goes to the
// macro key's slot and the earlier fill's key there goes, never to another
// key's slot (MUTE's, the first free one). Where the user's own step holds the
// slot, the record's key of that id is left out and the status bar names it.
TEST_F(RemoteMemory, AFillsKeyGoesToItsOwnKeysSlotOrIsLeftOut) {
    UsbMode = true;
    ASSERT_TRUE(window->SelectModelById(MacroModel, false));
    auto* hint = window->findChild<QLabel*>("StatusPanel0");
    ASSERT_TRUE(hint);
    const int32_t macro = MacroDefinitions().front();
    const std::string first = StoreMacroPage(macro, 0x11), second = StoreMacroPage(macro, 0x22);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    CurrCodeInfo.ClearAllPages();
    window->ShowCodeSet();

    window->PageFill()->CodeChanged(QString::fromStdString("M" + first), 0);
    ASSERT_EQ(SlotsWithTag(0, 0x11), (std::vector<int32_t>{0, macro}));
    window->PageFill()->CodeChanged(QString::fromStdString("M" + second), 0);
    EXPECT_EQ(SlotsWithTag(0, 0x22), (std::vector<int32_t>{0, macro})) << "each key in its own key's slot";
    EXPECT_TRUE(SlotsWithTag(0, 0x11).empty()) << "nothing of the earlier fill stays";

    // The user's own step in the macro key's slot: a refill leaves it, and the
    // record's key of that id goes nowhere else.
    const int32_t nec = FindProtocolIndex("PID0051");
    PutKey(1, 5, nec, 0x33, 5);
    {
        TfrmReKeySet dialog(CurrCodeInfo, macro, window.get());
        dialog.show();
        auto& f = dialog.Form();
        f.CheckBox1->setChecked(true);
        f.SpeedButton5->click();
        f.TabControl1->setCurrentIndex(1);
        f.ListBox2->setCurrentRow(0);
        f.tsGrid1->setCurrentCell(0, 1);
        f.SpeedButton1->click();
        f.Button3->click();
    }
    ASSERT_EQ(CurrCodeInfo.KeySlots[0][size_t(macro)].Params[0], 0x33);
    hint->clear();
    window->PageFill()->CodeChanged(QString::fromStdString("M" + first), 0);
    EXPECT_EQ(SlotsWithTag(0, 0x11), (std::vector<int32_t>{0})) << "the record's macro key is left out";
    EXPECT_EQ(CurrCodeInfo.KeySlots[0][size_t(macro)].Params[0], 0x33) << "the user's step stays";
    EXPECT_TRUE(CurrCodeInfo.KeySlots[0][size_t(macro)].IsMacro);
    EXPECT_TRUE(hint->text().contains(FromCp936(CurrCodeInfo.NetKeys[size_t(macro)].KeyName.view()))) << hint->text().toStdString();
    window->resize(1100, 760);
    SaveScreenshot(*window, "main-window-fill-key-left-out");
}

// The history keeps which keys of a hidden page are the owner's: the user's
// macro step on that page and a code the user typed there come back as the
// user's, shown, kept by the next refill; the owner's key comes back hidden.
// An entry without that record (an earlier build's) marks the whole page, as
// before, and the record sits among the header lines an earlier reader passes over.
TEST_F(RemoteMemory, TheHistoryBringsBackOnlyTheOwnersKeysAsTheOwners) {
    plugMacroRemote(3);
    const int32_t nec = FindProtocolIndex("PID0051"), macro = MacroDefinitions().front();
    const int32_t factory = FirstUsableFactoryModel();
    ASSERT_GE(factory, 0);
    ASSERT_TRUE(InstallOwnerKey(CurrCodeInfo.NetKeys[3].DefaultKeyId));
    PutKey(0, 0, nec, 9, 0);
    ASSERT_TRUE(OwnerFill(1));
    TMacroEdit edit(CurrCodeInfo, macro);
    edit.Enabled = true;
    ASSERT_TRUE(edit.SetStep(0, 0, 0));
    ASSERT_TRUE(edit.SetStep(1, 0, 0));
    edit.Apply(CurrCodeInfo);
    window->Form().IRDeviceTab1->SetTabActive(1);
    window->ShowCodeSet();
    const int32_t typedRow = window->Table().RowOfSlot(6);
    ASSERT_GT(typedRow, 0);
    window->Table().SetCellText(typedRow, ColPid, "PID0051");
    window->Table().SetCellText(typedRow, ColParam1, "44");
    ASSERT_EQ(CurrCodeInfo.KeySlots[1][6].Params[0], 0x44);
    ASSERT_TRUE(PageCodesHidden(CurrCodeInfo, 1));
    ASSERT_TRUE(window->TransferRoad().Program());
    WaitForHistorySaves();

    auto expectRestored = [&](bool OwnersOnly) {
        CurrCodeInfo.ClearAllPages();
        ASSERT_TRUE(window->FileRoad().OpenHistoryEntry(0));
        window->Form().IRDeviceTab1->SetTabActive(1);
        window->ShowCodeSet();
        EXPECT_TRUE(SlotCodeHidden(CurrCodeInfo, 1, 3)) << "the owner's key";
        EXPECT_EQ(window->Table().Cell(window->Table().RowOfSlot(3), ColPid), "****");
        EXPECT_EQ(SlotCodeHidden(CurrCodeInfo, 1, 6), !OwnersOnly) << "the typed code";
        EXPECT_EQ(window->Table().Cell(typedRow, ColPid), OwnersOnly ? "PID0051" : "****");
        TMacroEdit again(CurrCodeInfo, macro);
        EXPECT_EQ(again.StepName(1) == "****", !OwnersOnly) << again.StepName(1);
    };
    expectRestored(true);
    {
        TfrmReKeySet dialog(CurrCodeInfo, macro, window.get());
        dialog.show();
        EXPECT_NE(dialog.Form().tsGrid1->item(1, 1)->text(), "****");
        SaveScreenshot(dialog, "macro-keys-history-users-step");
    }
    ASSERT_TRUE(ApplyFactoryModel(CurrCodeInfo, FactoryDb, factory, 1));
    EXPECT_EQ(CurrCodeInfo.KeySlots[1][size_t(macro)].ProtocolIndex, nec) << "the refill keeps the user's step";
    EXPECT_EQ(CurrCodeInfo.KeySlots[1][size_t(macro)].Params[0], 9);

    // The same entry as an earlier build wrote it: no per-key record.
    const std::string file = ResolveUserReadPath(GetHistoryFileName(1));
    THistoryEntry entry;
    ASSERT_TRUE(ReadHistoryEntry(file, 0, entry));
    TStrArray lines = SplitTextLines(entry.Text);
    const size_t before = lines.size();
    std::erase_if(lines, [](const std::string& l) { return l.rfind("Owner keys=", 0) == 0 || l.rfind("User keys=", 0) == 0; });
    ASSERT_LT(lines.size(), before) << "the new entry keeps the record";
    for (const std::string& l : SplitTextLines(entry.Text)) {
        if (l.rfind("Owner keys=", 0) != 0 && l.rfind("User keys=", 0) != 0) continue;
        const size_t at = entry.Text.find(l);
        EXPECT_LT(entry.Text.find("Button's counts", at), entry.Text.find(DeviceTextEndLine, at)) << "among the header lines";
    }
    std::string old;
    for (const std::string& l : lines) old += l + "\r\n";
    TCurrCodeInfo fromOld = CurrCodeInfo, fromNew = CurrCodeInfo;
    LoadCodeSetText(fromOld, old);
    LoadCodeSetText(fromNew, entry.Text);
    for (int32_t p = 0; p < fromNew.PageCount; ++p)
        for (size_t s = 0; s < fromNew.KeySlots[size_t(p)].size(); ++s) {
            EXPECT_EQ(fromOld.KeySlots[size_t(p)][s].ProtocolIndex, fromNew.KeySlots[size_t(p)][s].ProtocolIndex);
            EXPECT_EQ(fromOld.KeySlots[size_t(p)][s].Params, fromNew.KeySlots[size_t(p)][s].Params);
        }
    entry.Text = old;
    ASSERT_TRUE(WriteFileAtomic(file, WriteHistoryBytes({entry})));
    expectRestored(false);
}

// The macro dialog on a two-set model that keeps delays, over an owner step: a
// delay typed into the owner step's row is kept by Ok; and a macro whose only
// filled step is an owner step stays off, with a sentence that says why.
TEST_F(RemoteMemory, TheMacroDialogKeepsAnOwnerStepsDelayAndNoMacroOfOnlyOwnerSteps) {
    UsbMode = true;
    ASSERT_TRUE(ShowTwoSetMacroModel(*window));
    const int32_t macro = MacroDefinitions().front();
    ASSERT_LT(macro, int32_t(CurrCodeInfo.PageKeyCount));
    ASSERT_TRUE(InstallOwnerKey(CurrCodeInfo.NetKeys[size_t(macro)].DefaultKeyId));
    ASSERT_TRUE(OwnerFill(1));
    ASSERT_TRUE(CurrCodeInfo.KeySlots[1][size_t(macro)].IsOwner());
    {
        TfrmReKeySet dialog(CurrCodeInfo, macro, window.get());
        dialog.show();
        ASSERT_TRUE(dialog.Edit().DelaysKept);
        auto& f = dialog.Form();
        f.CheckBox1->setChecked(true);
        ASSERT_TRUE(TypeDelay(*f.tsGrid1, 1, "1000"));
        EXPECT_EQ(f.tsGrid1->item(1, 2)->text(), "1000");
        SaveScreenshot(dialog, "macro-keys-owner-step-delay");
        boxes->Shown.clear();
        f.Button3->click();
        QApplication::processEvents();
    }
    for (int32_t slot : {macro, int32_t(CurrCodeInfo.PageKeyCount) + macro})
        EXPECT_EQ(CurrCodeInfo.KeySlots[1][size_t(slot)].MacroDelay, 1000) << slot;
    EXPECT_TRUE(CurrCodeInfo.KeySlots[1][size_t(macro)].IsOwner());
    EXPECT_FALSE(CurrCodeInfo.KeySlots[0][size_t(macro)].IsMacro) << "nothing of the user's to send";
    EXPECT_EQ(boxes->Shown.size(), 1u) << "and the user is told";
}

// Programming a model with linked keys empties a linked slot of a page without
// code in every field: a code the user types into that row afterwards is the
// user's, shown, and saved to an IR file. (The first page shows the linked keys'
// rows; the owner's key sits on the linked key's id there, the user's key on
// the second page.)
TEST_F(RemoteMemory, ACodeTypedIntoAnEmptiedLinkedSlotIsTheUsers) {
    plugRemote(true);
    const int32_t nec = FindProtocolIndex("PID0051");
    // Key 5 takes the code of POWER on every page with a code.
    CurrCodeInfo.NetKeys[4].KeyType = CurrCodeInfo.NetKeys[0].KeyCode;
    CurrCodeInfo.EnabledKeyCount = uint8_t(CurrCodeInfo.PageKeyCount - 1);
    ASSERT_TRUE(InstallOwnerKey(CurrCodeInfo.NetKeys[4].DefaultKeyId));
    PutKey(1, 0, nec, 1, 0);
    ASSERT_TRUE(OwnerFill(0));
    ASSERT_TRUE(SlotCodeHidden(CurrCodeInfo, 0, 4));
    window->ShowCodeSet();
    ASSERT_TRUE(window->TransferRoad().Program()) << (boxes->Shown.empty() ? "" : boxes->Shown.back());
    const TSrcKeyInfo& emptied = CurrCodeInfo.KeySlots[0][4];
    EXPECT_EQ(emptied.ProtocolIndex, -1);
    EXPECT_FALSE(emptied.IsOwner());
    EXPECT_NE(emptied.Params[0], 0x5A) << "no value of the owner's stays behind";

    window->ShowCodeSet();
    const int32_t row = window->Table().RowOfSlot(4);
    ASSERT_GT(row, 0);
    window->Table().SetCellText(row, ColPid, "PID0051");
    window->Table().SetCellText(row, ColParam1, "66");
    window->ShowCodeSet();
    EXPECT_EQ(window->Table().Cell(row, ColPid), "PID0051");
    EXPECT_FALSE(PageCodesHidden(CurrCodeInfo, 0));
    const std::string file = folder.root() + "typed.txt";
    ASSERT_TRUE(window->FileRoad().SaveDeviceFile(file));
    _TPX_Keys saved;
    std::string text;
    ASSERT_TRUE(ReadWholeFile(file, text, size_t(1) << 20));
    ASSERT_TRUE(ReadDeviceTextKeys(text, saved));
    EXPECT_TRUE(std::any_of(saved.begin(), saved.end(), [](const _TPX_Key& k) { return k.Params[0] == 0x66; }));
}

} // namespace
} // namespace irt::test
