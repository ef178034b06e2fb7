#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>

#include "online/HttpClient.h"
#include "online/HttpFailure.h"
#include "online/LoginLogic.h"
#include "online/OnlineSettings.h"
#include "online/RemoteCall.h"
#include "server/ShareServer.h"
#include "support/TrickleServer.h"
#include "ui/BrowserFixture.h"
#include "ui/dialogs/RemoteCallWindow.h"
#include "ui/online/DownloadDialog.h"

namespace irt::test {
namespace {

using Clock = std::chrono::steady_clock;

TRemoteCallWindow* OpenCallWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* r = qobject_cast<TRemoteCallWindow*>(w); r && r->isVisible()) return r;
    return nullptr;
}

class RemoteCallTest : public BrowserTest {
protected:
    void SetUp() override {
        BrowserTest::SetUp();
        InstallRemoteCallWindow();
        savedWeb = WebServerURL;
        savedService = WebServiceURL;
    }
    void TearDown() override {
        SetRemoteCallRunner(nullptr);
        WebServerURL = savedWeb;
        WebServiceURL = savedService;
        BrowserTest::TearDown();
    }
    // Runs a share download to its end: what it brought, none when it failed. A
    // failed download leaves its dialog open for the user to read why.
    std::optional<Bytes> downloadShare(ShareDownload::Mode Mode, const std::string& ShareId) {
        TfrmDownShare d(Mode, ShareId, browser);
        d.show();
        if (!QTest::qWaitFor([&] { return !d.isVisible(); }, GenerousWaitMs)) {
            ADD_FAILURE() << "the download did not end: " << d.Form().labStatus->text().toStdString();
            return std::nullopt;
        }
        if (d.result() != QDialog::Accepted) return std::nullopt;
        return d.Result();
    }
    std::string savedWeb, savedService;
};

// A server that sends one byte a second never trips a stall time-out: the user's
// Cancel ends the log-in within a second, and the window paints meanwhile.
TEST_F(RemoteCallTest, ALogInToAStalledServerIsCancelledWithinASecond) {
    TrickleServer slow;
    ASSERT_GT(slow.Port(), 0);
    WebServerURL = slow.Base();
    WebServiceURL = slow.Base() + "/WebService.asmx";
    int ticks = 0;
    QTimer painter;
    QObject::connect(&painter, &QTimer::timeout, [&] {
        ++ticks;
        window->update();
    });
    painter.start(20);
    Clock::time_point cancelledAt{};
    QString shownText;
    QObject scope; // the cancel never outlives the test's variables
    // The user cancels once the call window shows, the server has begun to trickle
    // and the window has painted a while, however long a loaded machine takes.
    WhenShown<TRemoteCallWindow>(&scope, [&] { return slow.BytesSent() >= 1 && ticks > 30 ? OpenCallWindow() : nullptr; },
                                 [&](TRemoteCallWindow* w) {
                                     shownText = w->Form().Label1->text();
                                     cancelledAt = Clock::now();
                                     w->Form().buttons->button(QDialogButtonBox::Cancel)->click();
                                 });
    boxes->Shown.clear();
    TLoginOutcome outcome = SubmitUserLogin("alice", "pa55-word", false);
    const auto ended = Clock::now();
    ASSERT_NE(cancelledAt, Clock::time_point{}) << "the log-in ended before the cancel";
    EXPECT_EQ(outcome, TLoginOutcome::Failed);
    EXPECT_LT(ended - cancelledAt, PromptBound);
    EXPECT_GE(slow.BytesSent(), 1) << "the server was trickling";
    EXPECT_GT(ticks, 30) << "the window kept painting";
    EXPECT_FALSE(ShareLoggedIn);
    EXPECT_TRUE(boxes->Shown.empty()) << "a cancel needs no box";
    EXPECT_EQ(shownText.indexOf("pa55-word"), -1);
}

// The whole request has one deadline, however the bytes trickle in.
TEST_F(RemoteCallTest, TheOverallDeadlineEndsATricklingRequest) {
    SetRemoteCallRunner(nullptr);
    TrickleServer slow;
    THttpReply reply;
    const auto started = Clock::now();
    RunRemoteCall("", [&] {
        THttpRequest r;
        r.Url = slow.Base() + "/x";
        r.StallTimeoutMs = int(WaitedOut.count());
        reply = HttpRequest(r);
    }, 1500);
    const auto took = Clock::now() - started;
    EXPECT_FALSE(reply.Ok);
    EXPECT_EQ(reply.Error, HttpFailureText(THttpFailure::TimedOut));
    EXPECT_GE(took, std::chrono::milliseconds(1400));
    EXPECT_LT(took, std::chrono::milliseconds(1500) + PromptBound) << "not the stall time-out";
}

// Upload a user record to share service A and bring it back through the share
// list and a single download, on our server at loopback.
TEST_F(RemoteCallTest, UploadAndDownloadThroughTheServer) {
    server::ShareServer site(server::TServerOptions{folder.root() + "server", server::THashCost::Minimal});
    const int port = site.Start("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    ASSERT_TRUE(site.Store().AddAccount("alice", "pa55-word", false, 0));
    WebServerURL = "http://127.0.0.1:" + std::to_string(port);
    WebServiceURL = WebServerURL + "/WebService.asmx";
    std::string message;
    ASSERT_EQ(CheckShareUser("alice", "pa55-word", message), TCheckResult::Accepted) << message;

    const int32_t model = firstUsableModel();
    TFileMyDataItems items{recordOf(model, "1", "Acme", "A-1")};
    items[0].DeviceType = "TV";
    ASSERT_EQ(SaveMyDatabase(items), TMyDbSave::Saved);
    browser->RefreshMyPage(items);
    browser->UpdateLoginLabel();
    auto& f = browser->Form();
    f.PageControl1->setCurrentIndex(PageMy);
    ASSERT_TRUE(selectRecord(0));
    ASSERT_TRUE(browser->Action("actonUpLoad")->isEnabled());
    boxes->Shown.clear();
    browser->Action("actonUpLoad")->trigger();
    ASSERT_EQ(boxes->Shown.size(), 1u);
    EXPECT_EQ(boxes->Shown[0], GetLangText(362, "Acme A-1")) << "what went up and where it is now";

    // The share list and the file come back through the download dialogs.
    const std::optional<Bytes> list = downloadShare(ShareDownload::Mode::ShareList, "");
    ASSERT_TRUE(list);
    ASSERT_TRUE(browser->LoadSharedPage(&*list));
    f.PageControl1->setCurrentIndex(PageShared);
    ASSERT_EQ(browser->Rows(PageShared)->rowCount(), 1);
    f.tsGrid4->setCurrentIndex(browser->Rows(PageShared)->index(0, 0));
    const int32_t shareId = browser->Rows(PageShared)->IdAt(0);
    dialogs->ShareFile = downloadShare(ShareDownload::Mode::OneFile, std::to_string(shareId));
    ASSERT_TRUE(dialogs->ShareFile);
    boxes->Shown.clear();
    boxes->Answers = {TMsgAnswer::Yes};
    browser->Action("actAddToMydata")->trigger();
    LoadMyDatabase(items);
    ASSERT_EQ(items.size(), 1u) << "the same brand, type and model: replaced after the question";
    EXPECT_EQ(boxes->Shown.back(), GetLangText(25));
    EXPECT_FALSE(items[0].Keys.empty());
}

} // namespace
} // namespace irt::test
