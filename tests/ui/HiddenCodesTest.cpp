// Owner-database codes never leave the program: one table over every road that
// writes or copies codes. Page 0 holds owner codes (shown as "****") and a key
// learned on top; page 1 is the user's own. Whatever a road does, the owner codes
// appear in no file, upload, clipboard, image hand-over or other page, and the
// road is either disabled with its reason in the tool tip or refused with it.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QTest>

#include "codedata/DeviceText.h"
#include "codedata/HiddenCodes.h"
#include "codedata/KeyPlacement.h"
#include "codedata/UserDatabase.h"
#include "device/ProgramImage.h"
#include "online/ShareDatabase.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "ui/BrowserFixture.h"
#include "ui/DeviceWindowFixture.h"
#include "ui/ScriptedWindowDialogs.h"
#include "ui/browser/ApplyChoice.h"
#include "ui/browser/CodeListPages.h"
#include "ui/editors/KeyChoice.h"
#include "ui/editors/KeysSelector.h"
#include "ui/editors/MacroKeys.h"
#include "ui/editors/MacroSteps.h"
#include "ui/editors/PageFill.h"
#include "ui/editors/PageFillRoad.h"
#include "ui/main/BatchRoad.h"
#include "ui/main/FileRoad.h"
#include "ui/main/TransferRoad.h"

namespace irt::test {
namespace {

constexpr int32_t OwnerSlot = 0;
constexpr int32_t LearnedSlot = 2;

class HiddenCodesTest : public DeviceWindowTest {
protected:
    void SetUp() override {
        DeviceWindowTest::SetUp();
        if (HasFatalFailure()) return;
        window->FileRoad().SetDialogs(files);
        window->PageFill()->SetDialogs(editors);
        plugRemote(false);
        ownerProtocol = FindProtocolIndex("PID0003");
        ownProtocol = FindProtocolIndex("PID0051");
        ASSERT_GE(ownerProtocol, 0);
        ASSERT_GE(ownProtocol, 0);
        // What a device text of the owner key would carry: the road must never write it.
        _TPX_Keys one(1);
        one[0].ProtocolIndex = ownerProtocol;
        one[0].Params = {0x5A, 0xA5, 0x3C, 0xC3};
        std::string text;
        WriteDeviceText(text, one, "", "", "");
        const size_t at = text.find("0003 ");
        ASSERT_NE(at, std::string::npos);
        ownerLine = text.substr(at, text.find('\r', at) - at);
    }
    void TearDown() override {
        ShareLogOut();
        DeviceWindowTest::TearDown();
    }

    // Page 0 as the owner database fills it, with one key learned on top; page 1 the user's.
    void fillPages() {
        CurrCodeInfo.ClearAllPages();
        for (int32_t slot : {OwnerSlot, 1}) {
            TSrcKeyInfo& s = CurrCodeInfo.KeySlots[0][size_t(slot)];
            s.ProtocolIndex = ownerProtocol;
            s.PID = "PID0003";
            s.KeyName = "OwnerKey";
            s.Params = {0x5A, 0xA5, 0x3C, 0xC3};
        }
        CurrCodeInfo.CodeText[0] = "88123";
        CurrCodeInfo.Brand[0] = "OwnerBrand";
        CurrCodeInfo.Model[0] = "OwnerModel";
        CurrCodeInfo.Source[0] = 3;
        MarkPageOwnerCodes(CurrCodeInfo, 0);
        // A key learned on top makes the page an edited one, as learning does.
        TSrcKeyInfo& learned = CurrCodeInfo.KeySlots[0][LearnedSlot];
        learned.ProtocolIndex = ownProtocol;
        learned.PID = "PID0051";
        learned.Params[0] = 7;
        CurrCodeInfo.Source[0] = 2;
        CurrCodeInfo.HistoryIndex = -1;
        TSrcKeyInfo& own = CurrCodeInfo.KeySlots[1][0];
        own.ProtocolIndex = ownProtocol;
        own.PID = "PID0051";
        own.Params[0] = 1;
        CurrCodeInfo.Source[1] = 2;
        CurrCodeInfo.Brand[1] = "Mine";
        showPage(0);
    }
    void showPage(int Page) {
        window->Form().IRDeviceTab1->SetTabActive(Page);
        window->ShowCodeSet();
        QApplication::processEvents();
    }
    // Nothing of the owner codes on any page but their own.
    bool onOtherPages() const {
        for (int32_t p = 1; p < CurrCodeInfo.PageCount; ++p)
            for (const TSrcKeyInfo& s : CurrCodeInfo.KeySlots[size_t(p)])
                if (s.ProtocolIndex == ownerProtocol) return true;
        return false;
    }
    bool inFile(const std::string& File) const {
        std::string text;
        return ReadWholeFile(File, text, size_t(1) << 24) && text.find(ownerLine) != std::string::npos;
    }
    bool refusedWith(int32_t Why) const {
        return std::find(boxes->Shown.begin(), boxes->Shown.end(), GetLangText(Why)) != boxes->Shown.end();
    }
    // A disabled action triggered anyway (a shortcut that raced the enable state).
    static void force(QAction* Action) {
        Action->setEnabled(true);
        Action->trigger();
        QApplication::processEvents();
    }

    std::shared_ptr<ScriptedFiles> files = std::make_shared<ScriptedFiles>();
    std::shared_ptr<ScriptedKeyEditors> editors = std::make_shared<ScriptedKeyEditors>();
    int32_t ownerProtocol = -1;
    int32_t ownProtocol = -1;
    std::string ownerLine;
};

class HiddenRoads : public HiddenCodesTest {
public:
    bool deviceFile() {
        const std::string file = folder.root() + "page.txt";
        files->Next = QString::fromStdString(file);
        browserDialogs->Infos = {TDeviceInfo{"TV", "Owner", "M"}};
        force(window->Form().actSaveIrFile);
        EXPECT_TRUE(refusedWith(TxtPageCodesHidden));
        EXPECT_EQ(browserDialogs->Infos.size(), 1u) << "refused before the page's texts were asked";
        return std::filesystem::exists(file);
    }
    bool projectFile() {
        const std::string file = folder.root() + "all.irp";
        files->Next = QString::fromStdString(file);
        force(window->Form().actSaveProject);
        EXPECT_TRUE(refusedWith(TxtProjectCodesHidden));
        // The writer itself keeps a hidden page's keys out, whoever calls it.
        const std::string direct = folder.root() + "direct.irp";
        EXPECT_TRUE(SaveProjectFile(CurrCodeInfo, direct));
        return std::filesystem::exists(file) || inFile(direct);
    }
    // The history is the program's own record of what went into the remote: it
    // keeps the hidden page's keys with its mark, and a restored page stays
    // hidden, programs the same image again and leaves by no other road.
    bool history() {
        EXPECT_TRUE(window->TransferRoad().Program());
        WaitForHistorySaves();
        const TSSByteArray programmed = CurrCodeInfo.Image;
        THistoryEntry entry;
        EXPECT_TRUE(ReadHistoryEntry(ResolveUserReadPath(GetHistoryFileName(0)), 0, entry));
        EXPECT_EQ(entry.Flags[0], 1);
        EXPECT_NE(entry.Text.find("OwnerBrand"), std::string::npos) << "the page's texts are kept";
        EXPECT_NE(entry.Text.find(ownerLine), std::string::npos) << "and its keys";
        CurrCodeInfo.ClearAllPages();
        EXPECT_TRUE(window->FileRoad().OpenHistoryEntry(0));
        EXPECT_TRUE(PageCodesHidden(CurrCodeInfo, 0));
        EXPECT_EQ(CurrCodeInfo.KeySlots[0][OwnerSlot].ProtocolIndex, ownerProtocol);
        EXPECT_EQ(CurrCodeInfo.KeySlots[1][0].ProtocolIndex, ownProtocol) << "the other pages are kept whole";
        showPage(0);
        EXPECT_EQ(window->Table().Cell(1, ColPid), "****");
        EXPECT_TRUE(window->TransferRoad().Program());
        WaitForHistorySaves();
        EXPECT_EQ(CurrCodeInfo.Image, programmed) << "the restored set programs what the first did";
        // The roads out stay shut for the restored page.
        const std::string file = folder.root() + "restored.irp";
        const bool saved = SaveProjectFile(CurrCodeInfo, file) && inFile(file);
        return saved || onOtherPages();
    }
    bool userDatabase() {
        TFileMyDataItems before;
        LoadMyDatabase(before);
        browserDialogs->Infos = {TDeviceInfo{"TV", "Owner", "M"}};
        force(window->Form().actAddToMyDb);
        EXPECT_TRUE(refusedWith(TxtPageCodesHidden));
        TFileMyDataItems items = before;
        const bool stored = StorePageInMyDatabase(CurrCodeInfo, 0, -1, items).ok();
        TFileMyDataItems after;
        LoadMyDatabase(after);
        return stored || after.size() != before.size();
    }
    bool upload() {
        browserDialogs->Infos = {TDeviceInfo{"TV", "Owner", "M"}};
        force(window->Form().actUpload);
        EXPECT_TRUE(refusedWith(TxtPageCodesHidden));
        // Nothing went on towards a service: no question, no log-in.
        return browserDialogs->Infos.size() != 1u || browserDialogs->Logins != 0;
    }
    bool keySelector() {
        EXPECT_TRUE(PageKeyRows(CurrCodeInfo, 0).empty()) << "the selector offers no key of a hidden page";
        EXPECT_FALSE(ApplyPageKey(CurrCodeInfo, 1, 3, 0, OwnerSlot));
        showPage(1);
        editors->PageKey = TPageKeyChoice{0, OwnerSlot};
        window->PageFill()->CellClicked(2, ColKeySelect);
        EXPECT_TRUE(refusedWith(TxtPageCodesHidden));
        // Within the hidden page a key may still move: it stays hidden there.
        EXPECT_TRUE(ApplyPageKey(CurrCodeInfo, 0, 3, 0, OwnerSlot));
        return onOtherPages();
    }
    bool macroSteps() {
        TMacroEdit edit(CurrCodeInfo, 4);
        EXPECT_TRUE(edit.Sources(0).empty());
        EXPECT_FALSE(edit.Sources(1).empty());
        const bool took = edit.SetStep(0, 0, OwnerSlot);
        edit.SetStep(1, 1, 0);
        edit.Apply(CurrCodeInfo);
        return took || onOtherPages();
    }
    bool batchHandOver() {
        window->BatchRoad().Launch = [](const QString&, const QStringList&) { return true; };
        EXPECT_TRUE(window->BatchRoad().Start());
        const QByteArray reply = AskBatchCompanion(window->BatchRoad().ServerName(), window->BatchRoad().Token());
        EXPECT_FALSE(reply.isEmpty());
        // The companion gets the device's own image, never a readable code text.
        return reply.contains(QByteArray::fromStdString(ownerLine)) || reply.contains("PID0003") || onOtherPages();
    }
    bool clipboard() {
        QTableWidget* grid = window->Form().MyGrid;
        grid->setRangeSelected(QTableWidgetSelectionRange(0, 0, 2, GridColCount - 1), true);
        window->Form().Copy1->trigger();
        const QString copied = QGuiApplication::clipboard()->text();
        EXPECT_TRUE(copied.contains("****"));
        return copied.contains("5A") || copied.contains("PID0003");
    }
    bool linkedKeys() {
        // Key 5 of every page takes the code of key 1 (POWER), which page 0 has from the owner.
        CurrCodeInfo.NetKeys[4].KeyType = CurrCodeInfo.NetKeys[OwnerSlot].KeyCode;
        CurrCodeInfo.EnabledKeyCount = uint8_t(CurrCodeInfo.PageKeyCount - 1);
        ApplyLinkedKeys(CurrCodeInfo);
        return onOtherPages();
    }
};

// One road: the action the window offers for it (none for roads without one),
// the reason its tool tip must give, and the road walked as a user would.
// Walk returns true when owner codes came out somewhere.
struct HiddenRoad {
    const char* Name;
    QAction* Ui::TfrmCat::*Action;
    int32_t Why;
    std::function<bool(HiddenRoads&)> Walk;
};

TEST_F(HiddenRoads, NothingFromAHiddenPageLeavesIt) {
    const std::vector<HiddenRoad> roads{
        {"device file", &Ui::TfrmCat::actSaveIrFile, TxtPageCodesHidden, &HiddenRoads::deviceFile},
        {"project file", &Ui::TfrmCat::actSaveProject, TxtProjectCodesHidden, &HiddenRoads::projectFile},
        {"history", nullptr, 0, &HiddenRoads::history},
        {"user database", &Ui::TfrmCat::actAddToMyDb, TxtPageCodesHidden, &HiddenRoads::userDatabase},
        {"upload", &Ui::TfrmCat::actUpload, TxtPageCodesHidden, &HiddenRoads::upload},
        {"key selector", nullptr, 0, &HiddenRoads::keySelector},
        {"macro steps", nullptr, 0, &HiddenRoads::macroSteps},
        {"batch hand-over", nullptr, 0, &HiddenRoads::batchHandOver},
        {"clipboard", nullptr, 0, &HiddenRoads::clipboard},
        {"linked keys", nullptr, 0, &HiddenRoads::linkedKeys},
    };
    for (const HiddenRoad& road : roads) {
        SCOPED_TRACE(road.Name);
        fillPages();
        ASSERT_EQ(CurrCodeInfo.Source[0], 2) << "the learned key made the page an edited one";
        ASSERT_TRUE(PageCodesHidden(CurrCodeInfo, 0)) << "and it stays hidden";
        boxes->Shown.clear();
        browserDialogs->Logins = 0;
        if (road.Action) {
            QAction* a = window->Form().*road.Action;
            EXPECT_FALSE(a->isEnabled());
            EXPECT_TRUE(a->toolTip().contains(LangText(road.Why))) << a->toolTip().toStdString();
        }
        EXPECT_FALSE(road.Walk(*this)) << "owner codes came out";
        EXPECT_TRUE(PageCodesHidden(CurrCodeInfo, 0));
    }
    fillPages();
    SaveScreenshot(*window, "MainWindowHiddenPage");
    // The same page without owner codes offers every command again.
    fillPages();
    for (TSrcKeyInfo& s : CurrCodeInfo.KeySlots[0]) s.Origin = TKeyOrigin::Fill;
    showPage(0);
    for (QAction* a : {window->Form().actSaveIrFile, window->Form().actSaveProject, window->Form().actAddToMyDb,
                       window->Form().actUpload})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
}

// A device file of the user's own replaces every key of the page: no owner code
// is left, so the page shows its codes and can be saved again.
TEST_F(HiddenCodesTest, AnOwnDeviceFileLiftsThePagesMark) {
    fillPages();
    _TPX_Keys own(2);
    for (size_t i = 0; i < own.size(); ++i) {
        own[i].KeyId = int32_t(i);
        own[i].KeyName = "Mine";
        own[i].ProtocolIndex = ownProtocol;
        own[i].Params[0] = int64_t(i + 1);
    }
    const std::string file = folder.root() + "own.txt";
    ASSERT_TRUE(SaveDeviceFile(own, file, "TV", "M", "Mine"));
    ASSERT_TRUE(window->FileRoad().OpenDeviceFile(file));
    showPage(0);
    EXPECT_FALSE(PageCodesHidden(CurrCodeInfo, 0));
    for (const TSrcKeyInfo& s : CurrCodeInfo.KeySlots[0]) EXPECT_NE(s.ProtocolIndex, ownerProtocol);
    EXPECT_EQ(window->Table().Cell(1, ColPid), "PID0051");
    EXPECT_TRUE(window->Form().actSaveIrFile->isEnabled());
    EXPECT_TRUE(window->Form().actSaveProject->isEnabled());
}

// The owner database places keys by key id and into the first free slot, macro
// slots included. Whatever fills such a page next (an own device file, the
// factory database, a browser choice, a typed code that finds nothing), no owner
// code is left behind in a macro slot of a page that shows its codes, and no file
// written afterwards holds one. The shipped macro model, pages 0 and 1.
TEST_F(HiddenCodesTest, AnOwnerCodeInAMacroSlotDoesNotOutliveThePagesMark) {
    const int32_t macro = showMacroModel(*window);
    ASSERT_GE(macro, 0);
    const std::string ownFile = folder.root() + "own.txt";
    const _TPX_Keys own = OwnKeys(ownProtocol);
    ASSERT_TRUE(SaveDeviceFile(own, ownFile, "TV", "M", "Mine"));
    const int32_t factory = FirstUsableFactoryModel();
    ASSERT_GE(factory, 0);

    struct Road {
        const char* Name;
        std::function<bool(int32_t)> Fill;
    };
    const std::vector<Road> roads{
        {"own device file", [&](int32_t) { return window->FileRoad().OpenDeviceFile(ownFile); }},
        {"factory database", [&](int32_t p) { return ApplyFactoryModel(CurrCodeInfo, FactoryDb, factory, p); }},
        {"browser choice",
         [&](int32_t p) { return ApplyBrowserChoice(CurrCodeInfo, FactoryDb, {PageFactory, factory, "", "", ""}, p); }},
        {"typed code found nowhere",
         [&](int32_t p) { return ApplyTypedCode(CurrCodeInfo, FactoryDb, {}, p, "Z9999") == TTypedCode::NotFound; }},
    };
    for (const Road& road : roads)
        for (int32_t page : {0, 1}) {
            SCOPED_TRACE(std::string(road.Name) + ", page " + std::to_string(page));
            CurrCodeInfo.ClearAllPages();
            // What the owner fill does: one key on the macro key's id, one on the first key's.
            _TPX_Keys owner(2);
            for (_TPX_Key& k : owner) {
                k.ProtocolIndex = ownerProtocol;
                k.Params = {0x5A, 0xA5, 0x3C, 0xC3};
            }
            owner[0].KeyId = CurrCodeInfo.NetKeys[size_t(macro)].DefaultKeyId;
            AssignKeysToPage(CurrCodeInfo, owner, page);
            ASSERT_EQ(CurrCodeInfo.KeySlots[size_t(page)][size_t(macro)].ProtocolIndex, ownerProtocol);
            CurrCodeInfo.CodeText[size_t(page)] = "88123";
            CurrCodeInfo.Source[size_t(page)] = 3;
            MarkPageOwnerCodes(CurrCodeInfo, page);
            // The other page holds a key of the user's, so that there is a project to save.
            CurrCodeInfo.StoreKeyInSlot(1 - page, 0, own[0]);
            CurrCodeInfo.Source[size_t(1 - page)] = 2;
            showPage(page);

            ASSERT_TRUE(road.Fill(page));
            showPage(page);
            if (!PageCodesHidden(CurrCodeInfo, page)) {
                for (const TSrcKeyInfo& s : CurrCodeInfo.KeySlots[size_t(page)]) EXPECT_NE(s.ProtocolIndex, ownerProtocol);
            }
            for (int32_t r = 1; r <= window->Table().RowCount(); ++r) EXPECT_NE(window->Table().Cell(r, ColPid), "PID0003") << r;

            CurrCodeInfo.Source[size_t(page)] = 2;
            const std::string project = folder.root() + "after.irp", irFile = folder.root() + "after.txt";
            std::filesystem::remove(project);
            std::filesystem::remove(irFile);
            window->FileRoad().SaveProject(project);
            window->FileRoad().SaveDeviceFile(irFile);
            EXPECT_FALSE(inFile(project)) << "project file";
            EXPECT_FALSE(inFile(irFile)) << "IR file";
        }
}

// A macro step the user picked from an open page is no owner code: refilling the
// hidden page it sits on keeps it, as on an open page.
TEST_F(HiddenCodesTest, AMacroStepOnAHiddenPageOutlivesItsRefill) {
    const int32_t macro = showMacroModel(*window);
    ASSERT_GE(macro, 0);
    const int32_t factory = FirstUsableFactoryModel();
    ASSERT_GE(factory, 0);
    CurrCodeInfo.ClearAllPages();
    _TPX_Keys owner(1);
    owner[0].ProtocolIndex = ownerProtocol;
    owner[0].Params = {0x5A, 0xA5, 0x3C, 0xC3};
    AssignKeysToPage(CurrCodeInfo, owner, 1);
    CurrCodeInfo.Source[1] = 3;
    MarkPageOwnerCodes(CurrCodeInfo, 1);
    _TPX_Key mine;
    mine.ProtocolIndex = ownProtocol;
    mine.Params[0] = 9;
    CurrCodeInfo.StoreKeyInSlot(0, 0, mine);

    TMacroEdit edit(CurrCodeInfo, macro);
    ASSERT_TRUE(edit.SetStep(0, 0, 0));
    ASSERT_TRUE(edit.SetStep(1, 0, 0));
    edit.Apply(CurrCodeInfo);
    ASSERT_EQ(CurrCodeInfo.KeySlots[1][size_t(macro)].ProtocolIndex, ownProtocol);
    ASSERT_TRUE(ApplyFactoryModel(CurrCodeInfo, FactoryDb, factory, 1));
    EXPECT_EQ(CurrCodeInfo.KeySlots[1][size_t(macro)].ProtocolIndex, ownProtocol);
    EXPECT_EQ(CurrCodeInfo.KeySlots[1][size_t(macro)].Params[0], 9);
}

// The history file has a hidden mark for pages 0 to 5 only: a hidden page past
// them is kept without its keys. The status bar says so when such an entry is
// saved, and a message when it is restored; a set hidden only where a mark
// keeps it says nothing.
TEST_F(HiddenCodesTest, TheHistorySaysWhichHiddenPagesItKeepsNoKeysOf) {
    auto* hint = window->findChild<QLabel*>("StatusPanel0");
    ASSERT_TRUE(hint);
    plugRemote(true);
    TMyModelRecords records;
    LoadModelRecords(records, true);
    const std::vector<TModelRow> rows = ModelListRows(records, true, {sim::kUsbModel});
    ASSERT_FALSE(rows.empty());
    TMyModelRecord eight = records[size_t(rows.front().Index)];
    eight.PageCount = 8;
    eight.PageNames[6] = "AUX2";
    eight.PageNames[7] = "AIR2";
    for (int32_t hiddenPage : {6, 3}) {
        SCOPED_TRACE(hiddenPage);
        ASSERT_TRUE(window->ApplyModelAndShow(eight, rows.front().Index));
        ASSERT_EQ(CurrCodeInfo.PageCount, 8);
        _TPX_Key k;
        k.ProtocolIndex = ownProtocol;
        for (int32_t p = 0; p < 8; ++p) {
            k.Params[0] = p + 1;
            CurrCodeInfo.StoreKeyInSlot(p, 0, k);
            CurrCodeInfo.Source[size_t(p)] = 2;
        }
        MarkPageOwnerCodes(CurrCodeInfo, hiddenPage);
        window->ShowCodeSet();
        hint->clear();
        boxes->Shown.clear();
        ASSERT_TRUE(window->TransferRoad().Program());
        WaitForHistorySaves();
        QTest::qWait(0);
        QApplication::processEvents();
        const bool lost = hiddenPage >= 6;
        const QString said = lost ? LangText(TxtHistoryHiddenKeysNotKept, "AUX2") : QString();
        EXPECT_EQ(hint->text(), said);
        if (lost) {
            window->resize(1100, 760);
            SaveScreenshot(*window, "main-window-history-hidden-not-kept");
        }

        // Into a fresh code set, as after a restart: no edited page to ask about.
        ASSERT_TRUE(window->ApplyModelAndShow(eight, rows.front().Index));
        boxes->Shown.clear();
        ASSERT_TRUE(window->FileRoad().OpenHistoryEntry(0));
        EXPECT_EQ(CurrCodeInfo.KeySlots[size_t(hiddenPage)][0].ProtocolIndex, lost ? -1 : ownProtocol);
        if (lost) {
            ASSERT_EQ(boxes->Shown.size(), 1u);
            EXPECT_EQ(FromCp936(boxes->Shown[0]), said);
        } else {
            EXPECT_TRUE(boxes->Shown.empty()) << boxes->Shown.front();
        }
    }
}

// The two selectors that copy keys between pages say why a hidden page offers none.
TEST_F(HiddenCodesTest, SelectorsShowWhyAHiddenPageOffersNoKeys) {
    fillPages();
    TfrmKeysSelector selector(window.get());
    selector.ShowPages(CurrCodeInfo);
    auto& keys = *selector.findChild<QTableWidget*>("tsGrid2");
    EXPECT_EQ(keys.rowCount(), 0);
    EXPECT_EQ(selector.findChild<QLabel*>("labRemote")->text(), LangText(TxtPageCodesHidden));
    selector.show();
    SaveScreenshot(selector, "KeysSelectorHiddenPage");
    selector.findChild<QComboBox*>("ComboBox1")->setCurrentIndex(1);
    EXPECT_EQ(keys.rowCount(), 1);

    TfrmReKeySet macro(CurrCodeInfo, 4, window.get());
    auto& list = *macro.findChild<QListWidget*>("ListBox2");
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.item(0)->text(), LangText(TxtPageCodesHidden));
    EXPECT_FALSE(list.item(0)->flags() & Qt::ItemIsSelectable);
    macro.show();
    SaveScreenshot(macro, "MacroKeysHiddenPage");
}

} // namespace
} // namespace irt::test
