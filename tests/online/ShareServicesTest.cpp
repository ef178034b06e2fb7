/*
 * Runs the share account, upload, administrator and delete calls against the online fixture's test
 * server. Each test checks both what a call returns and the login state it leaves in the share
 * globals. Server faults, a short time-out and an unreachable address show how each failure is
 * reported, and proxy settings show when a connection goes direct. Tests set the fault back to
 * None before they expect success again.
 */
#include <gtest/gtest.h>

#include "online/HttpFailure.h"

#include "support/OnlineFixture.h"
#include "codedata/ConfigIni.h"
#include "codedata/UiTexts.h"
#include "online/ShareDatabase.h"
#include "online/TeleShare.h"

using namespace irt;
using namespace irt::test;
using server::TFault;

TEST_F(OnlineTest, AccountCheck) {
    std::string message;
    // A refusal passes on the server's own words and leaves the user logged out.
    EXPECT_EQ(CheckShareUser("alice", "wrong", message), TCheckResult::Refused);
    EXPECT_EQ(message, "Wrong user name or password");
    EXPECT_FALSE(ShareLoggedIn);

    // A password that would break up an unencoded query still logs in.
    server->Store().AddScore(aliceId, 4);
    EXPECT_EQ(CheckShareUser("alice", HostilePassword, message), TCheckResult::Accepted);
    EXPECT_TRUE(ShareLoggedIn);
    EXPECT_EQ(ShareUserName, "alice");
    EXPECT_EQ(ShareUserPassword, HostilePassword);
    EXPECT_EQ(ShareUserId, uint32_t(aliceId));
    EXPECT_EQ(ShareUserScore, 4);

    // Logging out forgets the password but keeps the name.
    ShareLogOut();
    EXPECT_EQ(ShareUserName, "alice");
    EXPECT_TRUE(ShareUserPassword.empty());
    EXPECT_FALSE(ShareLoggedIn);
}

TEST_F(OnlineTest, AccountCheckFaults) {
    std::string message;
    server->SetFault(TFault::ShortReply);
    // A reply too short to read counts as a refusal with a text of our own, not as a transport
    // error.
    EXPECT_EQ(CheckShareUser("alice", HostilePassword, message), TCheckResult::Refused);
    EXPECT_EQ(message, GetLangText(31));
    server->SetFault(TFault::NotFound);
    // An HTTP error status is a transport error, and its message carries the status code.
    EXPECT_EQ(CheckShareUser("alice", HostilePassword, message), TCheckResult::TransportError);
    EXPECT_NE(message.find("404"), std::string::npos);
    server->SetFault(TFault::SlowBody);
    // A 400 ms limit against a body that comes slowly ends as a time-out.
    RequestTimeoutMs = 400;
    EXPECT_EQ(CheckShareUser("alice", HostilePassword, message), TCheckResult::TransportError);
    EXPECT_EQ(message, HttpFailureText(THttpFailure::TimedOut));
    RequestTimeoutMs = GenerousWaitMs; // a refused connection is told by its refusal, not a time-out
    PointAtNothing();
    EXPECT_EQ(CheckShareUser("alice", HostilePassword, message), TCheckResult::TransportError);
    // One sentence of ours first, the library's words only behind it.
    EXPECT_EQ(message.rfind(GetLangText(266), 0), 0u) << message;
    EXPECT_FALSE(ShareLoggedIn);
}

TEST_F(OnlineTest, ErrorTextsNeverCarryThePassword) {
    ShareUserName = "alice";
    ShareUserPassword = HostilePassword;
    PointAtNothing();
    std::string message;
    EXPECT_EQ(CheckShareUser("alice", HostilePassword, message), TCheckResult::TransportError);
    // Neither the raw password fragment nor its hex form, as it would travel in the query, may
    // appear in the error text.
    EXPECT_EQ(message.find("p&aid"), std::string::npos);
    EXPECT_EQ(message.find(HexEncodeText("p&aid")), std::string::npos);
}

TEST_F(OnlineTest, UploadToServiceA) {
    LogInAlice();
    std::string message;
    EXPECT_TRUE(UploadShareFile(B("device text"), "TV", "Sony", "RM-1", 12, "", "0", message));
    EXPECT_EQ(message, GetLangText(24));
    // The score follows the server's answer to each stored upload: 1 after the first, 2 after the
    // second.
    EXPECT_EQ(ShareUserScore, 1);
    EXPECT_TRUE(UploadShareFile(B("device text 2"), "TV", "Sony", "RM-2", 12, "", "0", message));
    EXPECT_EQ(ShareUserScore, 2);

    // "ok:" alone is a success that keeps the score.
    server->SetFault(TFault::OkColonAlone);
    EXPECT_TRUE(UploadShareFile(B("x"), "TV", "Sony", "RM-3", 1, "", "0", message));
    EXPECT_EQ(ShareUserScore, 2);

    server->SetFault(TFault::None);
    ShareUserPassword = "wrong";
    // A wrong password fails with the server's text and stores nothing, so only the three earlier
    // uploads are listed.
    EXPECT_FALSE(UploadShareFile(B("x"), "TV", "Sony", "RM-4", 1, "", "0", message));
    EXPECT_EQ(message, "Wrong user name or password");
    EXPECT_EQ(server->Store().ListShares('A', std::nullopt).size(), 3u);
}

TEST_F(OnlineTest, AdministratorCheckUploadAndDelete) {
    std::string message;
    // Logging in needs an administrator account whose owner matches InstallInfo.GuestType: the
    // same credentials are refused under 8 and accepted under 7.
    EXPECT_FALSE(CheckTeleUser("admin7", "wrong", message));
    EXPECT_EQ(message, "Wrong user name or password");
    EXPECT_FALSE(CheckTeleUser("alice", HostilePassword, message)); // no administrator
    InstallInfo.GuestType = 8;
    EXPECT_FALSE(CheckTeleUser("admin7", "s3cret&gtype=0", message)); // another owner's
    InstallInfo.GuestType = 7;
    EXPECT_TRUE(CheckTeleUser("admin7", "s3cret&gtype=0", message)) << message;
    EXPECT_EQ(TeleAdminName, "admin7");

    EXPECT_TRUE(UploadTeleShareFile(B("code"), TeleAdminName, TeleAdminPassword, 3, "", "RM-1", "Sony", "TV", message));
    EXPECT_EQ(message, GetLangText(24));
    // "ok" with a line break is the same answer: the file was stored.
    server->SetFault(TFault::OkWithLineBreak);
    EXPECT_TRUE(UploadTeleShareFile(B("code2"), TeleAdminName, TeleAdminPassword, 3, "", "RM-2", "Sony", "TV", message));
    server->SetFault(TFault::None);
    // A non-administrator's upload fails, so the newest id is 2, from the two stored files.
    EXPECT_FALSE(UploadTeleShareFile(B("code3"), "alice", HostilePassword, 3, "", "RM-3", "Sony", "TV", message));
    EXPECT_EQ(GetShareLastId(), 2);

    TeleAdminPassword = "wrong";
    // Deleting needs the administrator password. A second delete of the same id finds nothing, and
    // one of guest 7's two B shares remains.
    EXPECT_FALSE(DeleteTeleShare(1, message));
    TeleAdminPassword = "s3cret&gtype=0";
    EXPECT_TRUE(DeleteTeleShare(1, message)) << message;
    EXPECT_FALSE(DeleteTeleShare(1, message));
    EXPECT_EQ(message, "No such shared file");
    EXPECT_EQ(server->Store().ListShares('B', 7).size(), 1u);
}

TEST_F(OnlineTest, NewestShareId) {
    // The newest id is 0 with no shares; a non-integer answer, an HTTP error or no server all give
    // -1.
    EXPECT_EQ(GetShareLastId(), 0);
    server->SetFault(TFault::NonIntegerId);
    EXPECT_EQ(GetShareLastId(), -1);
    server->SetFault(TFault::NotFound);
    EXPECT_EQ(GetShareLastId(), -1);
    PointAtNothing();
    EXPECT_EQ(GetShareLastId(), -1);
}

TEST_F(OnlineTest, DirectConnectionUsesNoProxy) {
    // Port 1 has no listener, so an answer proves the proxy was bypassed and a -1 proves it was
    // used.
    WriteSetting(CfgProxyServer, "127.0.0.1");
    WriteSetting(CfgProxyPort, 1); // nothing listens there
    WriteSetting(CfgDirect, true);
    EXPECT_TRUE(ProxyFromSettings().Host.empty());
    EXPECT_EQ(GetShareLastId(), 0);
    WriteSetting(CfgDirect, false);
    EXPECT_EQ(ProxyFromSettings().Host, "127.0.0.1");
    EXPECT_EQ(ProxyFromSettings().Port, 1);
    EXPECT_EQ(GetShareLastId(), -1); // through the dead proxy
    WriteSetting(CfgProxyServer, "");
    EXPECT_TRUE(ProxyFromSettings().Host.empty());
}
