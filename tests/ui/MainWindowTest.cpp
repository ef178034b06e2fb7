#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "codedata/ConfigIni.h"
#include "codedata/ProgramGlobals.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "server/ShareServer.h"
#include "codedata/UiTexts.h"
#include "controls/ControlPalette.h"
#include "ui/main/MainWindow.h"
#include "ui/dialogs/ModelSelector.h"
#include "ui/main/ProgramStart.h"
#include "ui/UiFixtures.h"
#include "support/TempDir.h"

namespace irt::test {
namespace {


class ScriptedDialogs : public IMainDialogs {
public:
    std::optional<int32_t> NextModel;
    std::vector<QString> Opened;
    std::optional<int32_t> ChooseModel(QWidget*, int32_t) override { return NextModel; }
    std::optional<TConfigureValues> Configure(QWidget*) override { return std::nullopt; }
    void About(QWidget*) override {}
    int32_t AdminLogins = 0;
    int32_t Updates = 0;
    bool ProgramStarted = false;
    bool AdminLogin(QWidget*) override { return ++AdminLogins, true; }
    bool Update(QWidget*) override { return ++Updates, ProgramStarted; }
    bool OpenUrl(const QString& Url) override { return Opened.push_back(Url), true; }
};

// The program started on a copy of the shipped data, with a second language.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        window = StartOnShippedCopy(folder.root(), dialogs, boxes, error);
        ASSERT_TRUE(window) << error;
    }
    void TearDown() override {
        window.reset();
        SetMessageBoxes(nullptr);
        ReleaseLangTexts();
    }
    void typeInto(int32_t Row, int32_t Col, const QString& Text) { TypeIntoCell(*window, Row, Col, Text); }
    uint8_t markOfKey(int32_t KeyNumber) {
        THotImage* image = window->Form().Image1;
        int32_t i = image->HotSpots.IndexOfKey(KeyNumber);
        return i < 0 ? 255 : image->HotSpots.GetSpot(i)->Marks[0];
    }

    ProgramFolder folder;
    std::shared_ptr<ScriptedBoxes> boxes = std::make_shared<ScriptedBoxes>();
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    std::unique_ptr<TfrmCat> window;
};

TEST_F(MainWindowTest, EveryShippedModelTypedKeyMarkPagesLanguageAndClose) {
    TMyModelRecords records;
    LoadModelRecords(records, true);
    ASSERT_FALSE(records.empty());
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].UsbFamily != 0) continue; // the window lists the IR family without "usb"
        dialogs->NextModel = int32_t(i);
        window->menuSetDesModelClick();
        EXPECT_EQ(CurrCodeInfo.ModelId, records[i].ModelId);
        EXPECT_EQ(window->Form().IRDeviceTab1->GetPageCount(), records[i].PageCount);
        EXPECT_EQ(window->Form().MyGrid->rowCount(), window->Table().RowCount());
        EXPECT_TRUE(window->Form().Image1->isVisible() || window->Form().labModelName->isVisible());
    }

    // A protocol and a value typed into row 1: the slot, the tick and the table follow.
    EXPECT_EQ(markOfKey(1), 0);
    typeInto(1, ColPid, "0051");
    EXPECT_EQ(window->Form().MyGrid->item(0, ColProtocolName)->text(), "NECext");
    EXPECT_FALSE(window->Form().MyGrid->isColumnHidden(ColParam1));
    typeInto(1, ColParam1, "1F");
    EXPECT_EQ(CurrCodeInfo.KeySlots[0][0].Params[0], 0x1F);
    EXPECT_EQ(markOfKey(1), 1);
    // Nine digits: refused with the message, the old value stays.
    typeInto(1, ColParam1, "123456789");
    QApplication::processEvents();
    ASSERT_FALSE(boxes->Shown.empty());
    EXPECT_NE(boxes->Shown.back().find(GetLangText(TxtValueTooLarge, "8")), std::string::npos);
    EXPECT_EQ(window->Form().MyGrid->item(0, ColParam1)->text(), "1F");

    // Another page of the strip shows its own, empty keys.
    window->Form().IRDeviceTab1->SetTabActive(1);
    EXPECT_EQ(window->CurrentPage(), 1);
    EXPECT_TRUE(window->Form().MyGrid->item(0, ColPid)->text().isEmpty());
    EXPECT_EQ(markOfKey(1), 0);
    window->Form().IRDeviceTab1->SetTabActive(0);
    EXPECT_EQ(markOfKey(1), 1);

    // The screenshot a person looks at.
    window->resize(1100, 760);
    QApplication::processEvents();
    window->grab().save(QString(IRT_BUILD_DIR) + "/main-window.png");

    // The second language.
    QAction* german = window->findChild<QAction*>("LanguageItem1");
    ASSERT_TRUE(german);
    german->trigger();
    QApplication::processEvents();
    EXPECT_EQ(LanguageNumber, 2);
    EXPECT_EQ(window->Form().About1->text(), QString::fromUtf8("关于"));
    EXPECT_EQ(window->Form().MyGrid->horizontalHeaderItem(ColNumber)->text(), FromCp936(GetLangText(36)));
    EXPECT_NE(window->Form().MyGrid->horizontalHeaderItem(ColNumber)->text(), "No.");
    EXPECT_EQ(ReadSetting(CfgLang), 2);

    // Closing asks about the edited page: Cancel keeps the window, Discard closes.
    window->show();
    boxes->Shown.clear();
    boxes->Answers = {TMsgAnswer::Cancel};
    EXPECT_FALSE(window->close());
    EXPECT_EQ(boxes->Shown.size(), 1u);
    boxes->Answers = {TMsgAnswer::Discard};
    EXPECT_TRUE(window->close());
}

TEST_F(MainWindowTest, DeletingARowStillAsksOnClose) {
    typeInto(1, ColPid, "0051");
    typeInto(2, ColPid, "0051");
    CurrCodeInfo.Source[0] = 0; // as if the codes came from a database
    window->Form().actRight->trigger(); // the row commands are on the expanded tool bar
    window->Form().MyGrid->setCurrentCell(0, ColPid);
    ASSERT_TRUE(CurrCodeInfo.IsSlotAssigned(0, 0));
    ASSERT_EQ(window->Form().MyGrid->currentRow(), 0);
    ASSERT_TRUE(window->Form().actMoveDel->isEnabled());
    window->Form().actMoveDel->trigger();
    boxes->Shown.clear();
    boxes->Answers = {TMsgAnswer::Cancel};
    window->show();
    EXPECT_FALSE(window->close());
    EXPECT_EQ(boxes->Shown.size(), 1u);
    boxes->Answers = {TMsgAnswer::Discard};
    EXPECT_TRUE(window->close());
}

TEST_F(MainWindowTest, SelectorOkNeedsARowAndLaterCommandsWait) {
    TfrmModelEdit selector(window.get());
    selector.ModelFilter = {0x7FFF};
    selector.Prepare(0);
    EXPECT_EQ(selector.Rows().size(), 0u);
    EXPECT_FALSE(selector.Form().btnOk->isEnabled());
    TfrmModelEdit all(window.get());
    all.Prepare(CurrCodeInfo.ModelId);
    EXPECT_TRUE(all.Form().btnOk->isEnabled());
    EXPECT_GE(all.ChosenIndex(), 0);
    EXPECT_TRUE(window->Form().actSelect->isEnabled()) << "the code-database browser is there";
    // Reading and programming are connected.
    for (QAction* a : {window->Form().actRead, window->Form().actProgram}) EXPECT_TRUE(a->isEnabled());
    // Help opens only a document inside the help folder: this copy has none, and says so.
    window->Help2Click();
    EXPECT_TRUE(dialogs->Opened.empty());
    EXPECT_EQ(boxes->Shown.back(), GetLangText(252, "index.html"));
}

TEST_F(MainWindowTest, UpdateAndAdminLoginOpenTheirDialogs) {
    Ui::TfrmCat& f = window->Form();
    ASSERT_TRUE(f.UpdateCatlogure1->isEnabled());
    ASSERT_TRUE(f.mnuAdminLogin->isEnabled());
    EXPECT_TRUE(f.actUpload->isEnabled()); // the upload is connected
    f.mnuAdminLogin->trigger();
    EXPECT_EQ(dialogs->AdminLogins, 1);
    // An update that did not start a program keeps the window.
    f.UpdateCatlogure1->trigger();
    QApplication::processEvents();
    EXPECT_EQ(dialogs->Updates, 1);
    EXPECT_TRUE(window->isVisible());
    // A started program update closes it (through the usual close question).
    dialogs->ProgramStarted = true;
    f.UpdateCatlogure1->trigger();
    QApplication::processEvents();
    EXPECT_EQ(dialogs->Updates, 2);
    EXPECT_FALSE(window->isVisible());
}

// The edition items show only when RestartApp.ini says [option] VersionChanged;
// a missing file, key or section leaves them hidden.
TEST(EditionItems, StayHiddenWithoutVersionChanged) {
    struct Case {
        const char* what;
        const char* ini; // nullptr: no file
        bool shown;
    } cases[] = {
        {"no RestartApp.ini", nullptr, false},
        {"no VersionChanged", "[option]\nbVersion=1\nUSB=0\n", false},
        {"VersionChanged off", "[option]\nVersionChanged=0\n", false},
        {"VersionChanged in another section", "[restart]\nVersionChanged=1\n", false},
        {"VersionChanged on", "[option]\nVersionChanged=1\n", true},
    };
    for (const Case& c : cases) {
        ProgramFolder folder;
        if (c.ini) std::ofstream(folder.root() + "RestartApp.ini") << c.ini;
        std::string error;
        std::unique_ptr<TfrmCat> window =
            StartOnShippedCopy(folder.root(), std::make_shared<ScriptedDialogs>(), std::make_shared<ScriptedBoxes>(), error);
        ASSERT_TRUE(window) << error;
        EXPECT_EQ(window->Form().Professional1->isVisible(), c.shown) << c.what;
        EXPECT_EQ(window->Form().Lite1->isVisible(), c.shown) << c.what;
        window.reset();
        SetMessageBoxes(nullptr);
        ReleaseLangTexts();
    }
}

// "Lite" writes the restart settings and hands over to the restart companion;
// without the companion it says so and writes nothing.
TEST_F(MainWindowTest, TheEditionSwitchStartsTheRestartCompanion) {
    Ui::TfrmCat& f = window->Form();
    const std::string ini = ResolveAppPath("RestartApp.ini"), program = ResolveAppPath("RestartApp.exe");
    std::filesystem::remove(program);
    boxes->Shown.clear();
    f.Lite1->trigger();
    ASSERT_EQ(boxes->Shown.size(), 1u);
    EXPECT_EQ(boxes->Shown[0], GetLangText(346, program));
    EXPECT_FALSE(std::filesystem::exists(ini));
    EXPECT_TRUE(window->isVisible());
    f.Professional1->trigger();
    EXPECT_TRUE(f.Professional1->isChecked()) << "the edition in use stays checked";

    std::ofstream(program) << "#!/bin/sh\nexit 0\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    // Edited pages are asked about before the companion starts: keeping them
    // starts nothing.
    _TPX_Key key;
    key.ProtocolIndex = 0;
    CurrCodeInfo.StoreKeyInSlot(0, 0, key);
    CurrCodeInfo.Source[0] = 2;
    ASSERT_TRUE(HasEditedPages(CurrCodeInfo));
    boxes->Shown.clear();
    boxes->Answers = {TMsgAnswer::Cancel};
    f.Lite1->trigger();
    EXPECT_EQ(boxes->Shown.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(ini)) << "nothing was started";
    EXPECT_TRUE(window->isVisible());
    // Discarding them restarts, and the close asks nothing more.
    boxes->Shown.clear();
    boxes->Answers = {TMsgAnswer::Discard};
    f.Lite1->trigger();
    EXPECT_EQ(boxes->Shown.size(), 1u);
    IniFile written(ini);
    EXPECT_EQ(written.ReadInteger("option", "bVersion", 0), 1);
    EXPECT_FALSE(written.ReadBool("option", "USB", true));
    EXPECT_FALSE(window->isVisible()) << "the window closes for the restart";
}

TEST_F(MainWindowTest, TheUpdateCheckAsksInABarThatTypingCannotAnswer) {
    server::ShareServer site(server::TServerOptions{folder.root() + "server", server::THashCost::Minimal});
    int port = site.Start("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    std::string list = "remoteCount=1\nsoftid=75\n";
    ASSERT_TRUE(WriteFileAtomic(site.UpdateFolder() + "up.txt", Bytes(list.begin(), list.end())));
    std::string base = "http://127.0.0.1:" + std::to_string(port);
    ScopedValue<std::string> update{UpdateBaseURL, base + "/update"};
    ScopedValue<std::string> web{WebServerURL, base};
    boxes->Shown.clear();
    boxes->Answers = {TMsgAnswer::Yes, TMsgAnswer::Yes};
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), GenerousWaitMs));
    QTableWidget* grid = window->Form().MyGrid;
    grid->setFocus();
    window->StartUpdateCheck({std::chrono::milliseconds(0), std::chrono::milliseconds(10)});
    QWidget* bar = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (bar = window->findChild<QWidget*>("UpdateBar")) && bar->isVisible(); },
                                GenerousWaitMs));
    EXPECT_TRUE(boxes->Shown.empty());
    EXPECT_EQ(QApplication::focusWidget(), grid);

    // Keys meant for the window go to the window.
    window->resize(1100, 760);
    SaveScreenshot(*window, "main-window-update-bar");
    for (Qt::Key key : {Qt::Key_Y, Qt::Key_Return, Qt::Key_Space, Qt::Key_Enter})
        QTest::keyClick(QApplication::focusWidget(), key);
    QApplication::processEvents();
    EXPECT_EQ(dialogs->Updates, 0);
    EXPECT_TRUE(bar->isVisible());

    // Only a click on Yes opens the update; No just closes the bar.
    auto* yes = bar->findChild<QPushButton*>("UpdateBarYes");
    auto* no = bar->findChild<QPushButton*>("UpdateBarNo");
    ASSERT_TRUE(yes && no);
    EXPECT_EQ(yes->text(), "Yes");
    QTest::mouseClick(no, Qt::LeftButton);
    EXPECT_FALSE(bar->isVisible());
    window->UpdateCheckResult(TAutoUpdateResult{true, "", -1});
    ASSERT_TRUE(bar->isVisible());
    QTest::mouseClick(yes, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs->Updates == 1; }, GenerousWaitMs));
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(boxes->Shown.empty());
}

} // namespace
} // namespace irt::test
