/*
 * Tests for the download tasks against the test server from OnlineFixture. ShareDownload fetches
 * either the share list or one shared file, and TeleDownload fetches the owner database. Each task
 * is started, waited on and checked through Done, Result and the status texts it reports through
 * TTaskEvents, which the Seen helper collects. Server faults, a folder that cannot be saved to,
 * and stopping a stalled task check that failures report the right text, finish exactly once and
 * leave saved files untouched.
 */
#include <gtest/gtest.h>

#include "online/HttpFailure.h"

#include <chrono>
#include <mutex>

#include "support/OnlineFixture.h"
#include "codedata/UiTexts.h"
#include "online/ShareDownload.h"
#include "online/ShareFileCtrl.h"
#include "online/TeleDownload.h"
#include "platform/AtomicFile.h"

using namespace irt;
using namespace irt::test;
using server::TFault;

namespace {

// What a dialog would have shown.
struct Seen {
    // Guards status and finished, because the task may call its events from another thread than
    // the test.
    std::mutex m;
    std::vector<std::string> status;
    int finished = 0;
    // The middle event is left null; only status texts and the finish call are recorded.
    TTaskEvents events() {
        return {[this](const std::string& t) {
                    std::lock_guard l(m);
                    status.push_back(t);
                },
                nullptr,
                [this](bool) {
                    std::lock_guard l(m);
                    ++finished;
                }};
    }
    std::string last() {
        std::lock_guard l(m);
        return status.empty() ? "" : status.back();
    }
};

template <class Task>
bool run(Task& task) {
    task.Start();
    task.Wait();
    return task.Done();
}

class Downloads : public OnlineTest {
protected:
    // Every test starts logged in as alice with one share uploaded. Its id is read from the
    // server's store for service 'A'.
    void SetUp() override {
        OnlineTest::SetUp();
        LogInAlice();
        std::string message;
        ASSERT_TRUE(UploadShareFile(B("the code file"), "TV", "Sony", "RM-1", 3, "", "0", message));
        shareId = std::to_string(server->Store().ListShares('A', std::nullopt).front().Id);
    }
    std::string shareId;
};

} // namespace

TEST_F(Downloads, ShareListIsKeptAsTheCache) {
    Seen seen;
    ShareDownload list(ShareDownload::Mode::ShareList, "", seen.events());
    ASSERT_TRUE(run(list)) << seen.last();
    // Text 72 is the success status; the "Sony" that was uploaded comes back as "SONY" in the
    // list.
    EXPECT_EQ(seen.last(), GetLangText(72));
    EXPECT_EQ(seen.finished, 1);
    TShareDataItems items;
    LoadShareIndex(list.Result(), items);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].Brand, "SONY");
    EXPECT_EQ(items[0].Provider, "alice");
    // The overload without a reply reads the saved cache, so the list was written to disk.
    LoadShareIndex(items);
    EXPECT_EQ(items.size(), 1u);
}

TEST_F(Downloads, AShareListThatCannotBeKeptIsAFailure) {
    // A plain file named blocker stands where the data folder should be, so nothing can be saved
    // beneath it.
    WriteFileAtomic(dir.folder() + "blocker", B("x"));
    UserDataPath = dir.folder() + "blocker/";
    Seen seen;
    ShareDownload list(ShareDownload::Mode::ShareList, "", seen.events());
    EXPECT_FALSE(run(list));
    // The success text must never appear, not even before the save fails.
    for (const std::string& s : seen.status) EXPECT_NE(s, GetLangText(72));
    EXPECT_NE(seen.last().find("could not be saved"), std::string::npos) << seen.last();
}

TEST_F(Downloads, OneFileAfterClearance) {
    server->Store().AddScore(aliceId, 10);
    Seen seen;
    ShareDownload one(ShareDownload::Mode::OneFile, shareId, seen.events());
    ASSERT_TRUE(run(one)) << seen.last();
    EXPECT_EQ(one.Result(), B("the code file"));
    // The user's score, set to 10 for alice above, reads 11 after the download.
    EXPECT_EQ(ShareUserScore, 11);
}

TEST_F(Downloads, ClearanceIsTheExactAnswer) {
    // The service refuses an unknown user with a text that holds the letters "ok"
    // ("token"); that is no clearance.
    ShareUserId = 999;
    Seen seen;
    ShareDownload one(ShareDownload::Mode::OneFile, shareId, seen.events());
    EXPECT_FALSE(run(one));
    EXPECT_NE(seen.last().find("token"), std::string::npos);
    EXPECT_TRUE(one.Result().empty());

    server->SetFault(TFault::SoapFault);
    ShareUserId = uint32_t(aliceId);
    ShareDownload faulted(ShareDownload::Mode::OneFile, shareId, seen.events());
    EXPECT_FALSE(run(faulted));
    // The service fault is reported as its own text, not as a wrong password or a transport error.
    EXPECT_EQ(seen.last(), "The service is not available");

    // The edition that needs no clearance does not ask.
    InstallInfo.EditionFlag = 1;
    ShareDownload edition(ShareDownload::Mode::OneFile, shareId, seen.events());
    // SoapFault is still set here, yet the download succeeds.
    EXPECT_TRUE(run(edition)) << seen.last();
}

TEST_F(Downloads, RefusalsAndDamagedReplies) {
    struct Case {
        TFault fault;
        std::string status;
    };
    const Case cases[] = {
        {TFault::ShortReply, "Network transmission error!"},
        {TFault::WrongTotalLength, "Network transmission error!"},
        {TFault::BadZlib, "The reply does not decompress"},
        {TFault::NotFound, HttpFailureText(THttpFailure::NotFound, "HTTP 404")},
        {TFault::SlowBody, HttpFailureText(THttpFailure::TimedOut)},
    };
    // Edition 1 skips clearance, so every fault below hits the download itself.
    InstallInfo.EditionFlag = 1;
    for (const Case& c : cases) {
        server->SetFault(c.fault);
        // Only the stalled body is cut short: a reply that is merely slow in coming
        // must still be judged by what it holds.
        RequestTimeoutMs = c.fault == TFault::SlowBody ? 400 : GenerousWaitMs;
        for (auto mode : {ShareDownload::Mode::ShareList, ShareDownload::Mode::OneFile}) {
            Seen seen;
            ShareDownload task(mode, shareId, seen.events());
            // Both the list and the single-file download must fail with the same text and call the
            // finish event exactly once.
            EXPECT_FALSE(run(task)) << c.status;
            EXPECT_EQ(seen.last(), c.status);
            EXPECT_EQ(seen.finished, 1);
        }
    }
    // No fault may leave a share-list cache behind.
    EXPECT_FALSE(IsRegularFile(ShareIndexWritePath()));
    server->SetFault(TFault::None);
    RequestTimeoutMs = GenerousWaitMs;
    ShareUserPassword = "wrong";
    Seen seen;
    ShareDownload refused(ShareDownload::Mode::OneFile, shareId, seen.events());
    EXPECT_FALSE(run(refused));
    EXPECT_EQ(seen.last(), "Wrong user name or password");
}

TEST_F(Downloads, StopReturnsAtOnceFromAStalledServer) {
    // The timeout is set long enough that only Stop can end the task within the test.
    RequestTimeoutMs = int(WaitedOut.count());
    server->SetFault(TFault::SlowBody);
    Seen seen;
    ShareDownload task(ShareDownload::Mode::ShareList, "", seen.events());
    const uint64_t before = server->RequestsTaken();
    task.Start();
    // Stop is timed only once the server has received the request, so it interrupts a transfer
    // that is under way.
    ASSERT_TRUE(WaitUntil([&] { return server->RequestsTaken() > before; })) << "the request reached the server";
    auto start = std::chrono::steady_clock::now();
    task.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, PromptBound);
    EXPECT_FALSE(task.Done());
    EXPECT_FALSE(IsRegularFile(ShareIndexWritePath()));
}

TEST_F(OnlineTest, OwnerDatabaseDownload) {
    std::string message;
    // The password contains characters that are special in query strings; the log-in must still
    // succeed.
    ASSERT_TRUE(CheckTeleUser("admin7", "s3cret&gtype=0", message));
    ASSERT_TRUE(UploadTeleShareFile(B("code"), TeleAdminName, TeleAdminPassword, 3, "", "RM-1", "Sony", "TV", message));
    for (bool browse : {false, true}) {
        server->Store().SetBrowseAll(7, browse);
        Seen seen;
        TeleDownload task(seen.events());
        ASSERT_TRUE(run(task)) << seen.last();
        EXPECT_EQ(seen.last(), GetLangText(72));
        TShareFileCtrlListArr list;
        // The list comes back in both cases; the return value only reports whether browse-all is
        // on for the account.
        EXPECT_EQ(ListTeleShareFile("acme", list), browse);
        ASSERT_EQ(list.size(), 1u);
        Bytes code;
        ExtractTeleShare(code, list[0].ShareId);
        EXPECT_EQ(code, B("code"));
    }
    // A failed download leaves the file as it was.
    Bytes before;
    // The reads are capped at 1 MiB (1 << 20 bytes).
    ASSERT_TRUE(ReadWholeFile(TeleShareWritePath(), before, 1 << 20));
    for (TFault f : {TFault::BadZlib, TFault::WrongTotalLength, TFault::ShortReply, TFault::NotFound}) {
        server->SetFault(f);
        Seen seen;
        TeleDownload task(seen.events());
        EXPECT_FALSE(run(task));
        EXPECT_NE(seen.last(), GetLangText(72));
        Bytes after;
        ASSERT_TRUE(ReadWholeFile(TeleShareWritePath(), after, 1 << 20));
        // Each failed download must leave the saved owner database byte for byte as it was.
        EXPECT_EQ(after, before);
    }
}

// The owner database must not report success until it has actually been saved.
TEST_F(OnlineTest, OwnerDatabaseSuccessShowsOnlyOnceSaved) {
    // The data folder cannot be made: the save fails.
    WriteFileAtomic(dir.folder() + "blocker", B("x"));
    UserDataPath = dir.folder() + "blocker/";
    Seen seen;
    TeleDownload task(seen.events());
    EXPECT_FALSE(run(task));
    for (const std::string& s : seen.status) EXPECT_NE(s, GetLangText(72));
    EXPECT_EQ(seen.last(), "The owner database could not be saved");
}
