/*
 * These tests drive the share-download dialogs against the in-process server, with Alice logged in
 * and one code file already uploaded. SetUp does that upload first and reads the new share's id
 * back from the server's store, so the one-file tests point at a share that exists. Each test
 * shows a dialog in one mode and waits for it to close or to reach its refusal state. It then
 * checks the gauge, the status text, the downloaded bytes or stored file, and how quickly an abort
 * returns.
 */
#include <gtest/gtest.h>

#include <QProgressBar>
#include <QPushButton>
#include <filesystem>
#include <memory>

#include "FormsFixture.h"
#include "codedata/ConfigIni.h"
#include "codedata/ProgramGlobals.h"
#include "online/ShareFileCtrl.h"
#include "ui/online/DownloadDialog.h"

using namespace irt;
using namespace irt::test;

namespace {

class DownloadDialogs : public FormsTest {
protected:
    void SetUp() override {
        FormsTest::SetUp();
        LogInAlice();
        std::string message;
        ASSERT_TRUE(UploadShareFile(B("the code file"), "TV", "Sony", "RM-1", 3, "", "0", message)) << message;
        // With exactly one upload in this fixture, the first listed share is the one just made;
        // its numeric id becomes the string the one-file dialog asks for.
        shareId = std::to_string(server->Store().ListShares('A', std::nullopt).front().Id);
    }
    std::string shareIndexPath() { return ShareIndexWritePath(); }
    std::string shareId;
};

TEST_F(DownloadDialogs, ShareListArrivesWithTheGaugeMoving) {
    TfrmDownShare dialog(ShareDownload::Mode::ShareList, "");
    dialog.show();
    ASSERT_TRUE(WaitClosed(dialog));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    QProgressBar* gauge = dialog.Form().Gauge_process;
    EXPECT_TRUE(gauge->isVisibleTo(&dialog));
    EXPECT_GT(gauge->maximum(), 0);
    EXPECT_GT(gauge->value(), 0);
    EXPECT_EQ(dialog.Form().labStatus->text(), "Text 72");
    TShareDataItems items;
    // Parsing the dialog's raw result as a share index should yield the single upload, credited to
    // the logged-in user.
    LoadShareIndex(dialog.Result(), items);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].Provider, "alice");
}

TEST_F(DownloadDialogs, OneSharedFile) {
    TfrmDownShare dialog(ShareDownload::Mode::OneFile, shareId);
    dialog.show();
    ASSERT_TRUE(WaitClosed(dialog));
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << dialog.Form().labStatus->text().toStdString();
    EXPECT_EQ(dialog.Result(), B("the code file"));
}

TEST_F(DownloadDialogs, ARefusalStaysOnScreenUntilClosed) {
    // No upload in this fixture has this id, so the server refuses and the dialog must stay up,
    // showing why, instead of closing.
    TfrmDownShare dialog(ShareDownload::Mode::OneFile, "999999");
    dialog.show();
    QPushButton* button = dialog.Form().BitBtn1;
    ASSERT_TRUE(WaitFor([&] { return button->text() == "Text 42"; }));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.Form().labStatus->text(), "No such shared file");
    button->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(DownloadDialogs, AbortDuringASlowBodyReturnsWithinASecond) {
    // AbortAfterFirstBytes returns -1 when the dialog never received bytes or did not close as
    // rejected, so the check against zero catches that as well as timing.
    int64_t ms = AbortAfterFirstBytes(std::make_unique<TfrmDownShare>(ShareDownload::Mode::ShareList, ""));
    EXPECT_GE(ms, 0);
    EXPECT_LT(ms, PromptBound.count());
    // An aborted list download must leave no partial index at the path a finished one writes to.
    EXPECT_FALSE(std::filesystem::exists(shareIndexPath()));
}

TEST_F(DownloadDialogs, OwnerDatabaseIsStored) {
    TfrmTeleDownShare dialog;
    dialog.show();
    ASSERT_TRUE(WaitClosed(dialog));
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << dialog.Form().labStatus->text().toStdString();
    EXPECT_TRUE(std::filesystem::exists(TeleShareWritePath()));
}

// With direct connection off and the proxy at a closed port, the download fails and the dialog
// stays open. The inner scope destroys that dialog before direct connection is switched back on,
// and a fresh dialog then succeeds.
TEST_F(DownloadDialogs, TheConnectionSettingReachesTheDownload) {
    WriteSetting(CfgProxyServer, "127.0.0.1");
    WriteSetting(CfgProxyPort, 1); // nothing listens there
    WriteSetting(CfgDirect, false);
    {
        TfrmTeleDownShare dialog;
        dialog.show();
        ASSERT_TRUE(WaitFor([&] { return dialog.Form().BitBtn1->text() == "Text 42"; }));
        EXPECT_TRUE(dialog.isVisible());
    }
    WriteSetting(CfgDirect, true);
    TfrmTeleDownShare dialog;
    dialog.show();
    ASSERT_TRUE(WaitClosed(dialog));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

} // namespace
