// Device files, project files and history entries through the window: a save
// opens again as it was, and a load that fails leaves the pages as they were.

#include <gtest/gtest.h>

#include <QDir>

#include <QApplication>
#include <QMenu>

#include "codedata/DeviceText.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "ui/DeviceWindowFixture.h"
#include "ui/ScriptedWindowDialogs.h"
#include "ui/main/FileRoad.h"
#include "ui/main/TransferRoad.h"
#include "ui/FileFolders.h"

namespace irt::test {
namespace {

class FileRoadTest : public DeviceWindowTest {
protected:
    void SetUp() override {
        DeviceWindowTest::SetUp();
        window->FileRoad().SetDialogs(files);
        plugRemote(false);
        const int32_t nec = FindProtocolIndex("PID0051");
        ASSERT_GE(nec, 0);
        for (int32_t slot : {0, 1, 5}) {
            TSrcKeyInfo& s = CurrCodeInfo.KeySlots[0][size_t(slot)];
            s.ProtocolIndex = nec;
            s.PID = "PID0051";
            s.Params[0] = 0x10 + slot;
            s.Params[1] = 0x20;
        }
        CurrCodeInfo.Brand[0] = "Acme";
        CurrCodeInfo.Model[0] = "T100";
        CurrCodeInfo.DeviceType[0] = "TV";
        CurrCodeInfo.Source[0] = 2;
        window->ShowCodeSet();
    }
    std::vector<int32_t> page0() const {
        std::vector<int32_t> out;
        for (const TSrcKeyInfo& s : CurrCodeInfo.KeySlots[0]) out.push_back(s.ProtocolIndex < 0 ? -1 : int32_t(s.Params[0]));
        return out;
    }
    std::shared_ptr<ScriptedFiles> files = std::make_shared<ScriptedFiles>();
};

// File dialogs start where that kind of file was last taken from, else at home.
TEST(FileFolders, EachKindStartsInItsLastFolder) {
    ProgramFolder folder;
    EXPECT_EQ(StartFolder("DeviceFile"), QDir::homePath());
    std::filesystem::create_directories(folder.root() + "remotes");
    RememberFolder("DeviceFile", QString::fromStdString(folder.root() + "remotes/tv.txt"));
    RememberFolder("Project", QString());
    EXPECT_EQ(StartFolder("DeviceFile"), QString::fromStdString(folder.root() + "remotes"));
    EXPECT_EQ(StartFolder("Project"), QDir::homePath()) << "each kind has its own";
    std::filesystem::remove_all(folder.root() + "remotes");
    EXPECT_EQ(StartFolder("DeviceFile"), QDir::homePath()) << "a folder since removed";
}

TEST_F(FileRoadTest, DeviceFileSavesAndOpensAgainAndAFailedOpenKeepsThePage) {
    const std::string file = folder.root() + "page.txt";
    files->Next = QString::fromStdString(file);
    browserDialogs->Infos = {TDeviceInfo{"TV", "Acme", "T100"}};
    window->Form().actSaveIrFile->trigger();
    ASSERT_TRUE(std::filesystem::exists(file));
    const auto saved = page0();

    CurrCodeInfo.ClearPageKeys(0, false);
    CurrCodeInfo.Source[0] = 0; // nothing learned to ask about
    window->ShowCodeSet();
    window->Form().actOpenIrFile->trigger();
    EXPECT_EQ(page0(), saved);
    EXPECT_EQ(window->Form().MyGrid->item(0, ColPid)->text(), "PID0051") << "the table is filled again";

    // A file that cannot be read: the message, and the page as it was.
    boxes->Shown.clear();
    EXPECT_FALSE(window->FileRoad().OpenDeviceFile(folder.root() + "missing.txt"));
    ASSERT_EQ(boxes->Shown.size(), 1u);
    EXPECT_EQ(page0(), saved);
}

TEST_F(FileRoadTest, ProjectSavesAndOpensAgainAndAFailedOpenKeepsThePages) {
    const std::string file = folder.root() + "all.irp";
    files->Next = QString::fromStdString(file);
    window->Form().actSaveProject->trigger();
    ASSERT_TRUE(std::filesystem::exists(file));
    const auto saved = page0();
    CurrCodeInfo.ClearAllPages();
    window->ShowCodeSet();
    window->Form().actOpenProject->trigger();
    EXPECT_EQ(page0(), saved);
    EXPECT_EQ(std::string(CurrCodeInfo.Brand[0].view()), "Acme");
    EXPECT_FALSE(window->FileRoad().OpenProject(folder.root() + "none.irp"));
    EXPECT_EQ(page0(), saved);
}

TEST_F(FileRoadTest, HistoryEntryAsksFirstAndAFailedLoadKeepsThePages) {
    CurrCodeInfo.Source[0] = 2;
    window->Form().actProgram->trigger();
    WaitForHistorySaves();
    QApplication::processEvents();
    QAction* entry = window->Form().History1->findChild<QAction*>("HistoryItem0");
    ASSERT_TRUE(entry);
    const auto programmed = page0();

    // Edited pages: Cancel keeps them, and nothing is loaded.
    CurrCodeInfo.ClearPageKeys(0, false);
    CurrCodeInfo.KeySlots[0][3].ProtocolIndex = FindProtocolIndex("PID0051");
    CurrCodeInfo.Source[0] = 2;
    const auto edited = page0();
    boxes->Answers = {TMsgAnswer::Cancel};
    entry->trigger();
    EXPECT_EQ(page0(), edited);
    // Discard loads the entry.
    boxes->Answers = {TMsgAnswer::Discard};
    entry->trigger();
    EXPECT_EQ(page0(), programmed);
    // An entry the file does not hold: the message, the pages as they were.
    boxes->Shown.clear();
    EXPECT_FALSE(window->FileRoad().OpenHistoryEntry(7));
    EXPECT_EQ(page0(), programmed);
}

// Each family keeps its own history file: the menu lists the one of the model shown,
// from the first model applied on.
using HistoryMenuTest = DeviceWindowTest;

TEST_F(HistoryMenuTest, ListsTheHistoryOfTheShownModelsFamily) {
    for (uint8_t family : {uint8_t(0), uint8_t(1)}) {
        THistoryEntry e;
        e.Title = family ? "USB entry |" : "IR entry |";
        ASSERT_TRUE(WriteFileAtomic(ResolveUserWritePath(GetHistoryFileName(family)), WriteHistoryBytes({e})));
    }
    auto firstEntry = [this] {
        QAction* a = window->Form().History1->findChild<QAction*>("HistoryItem0");
        return a ? a->text() : QString();
    };
    UsbMode = true;
    ASSERT_TRUE(window->SelectModelById(sim::kUsbModel, false));
    EXPECT_EQ(firstEntry(), "0 USB entry |");
    UsbMode = false;
    ASSERT_TRUE(window->SelectModelById(sim::kIrModel, false));
    EXPECT_EQ(firstEntry(), "0 IR entry |");
}

} // namespace
} // namespace irt::test
