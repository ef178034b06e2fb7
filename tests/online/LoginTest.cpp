/*
 * Tests for user and administrator log-in: remembering the account, checks on the typed fields,
 * and throttling after failures. The Login fixture captures message boxes with Boxes and gives the
 * throttle a clock that reads the fixture's now field, so tests move time forward by hand.
 * TearDown puts back the default throttle and removes the message boxes, so later tests are not
 * affected.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "support/OnlineFixture.h"
#include "codedata/MessageBoxes.h"
#include "codedata/UiTexts.h"
#include "online/LoginLogic.h"

using namespace irt;
using namespace irt::test;
using namespace std::chrono_literals;

namespace {

// Records each message text and always answers Ok, so no dialog blocks a test.
struct Boxes : IMessageBoxes {
    std::vector<std::string> texts;
    TMsgAnswer Show(const std::string& Text, const std::string&, TMsgButtons) override {
        texts.push_back(Text);
        return TMsgAnswer::Ok;
    }
};

class Login : public OnlineTest {
protected:
    void SetUp() override {
        OnlineTest::SetUp();
        boxes = std::make_shared<Boxes>();
        SetMessageBoxes(boxes);
        // The throttle reads time only from now, which starts at the clock's epoch and changes
        // only when a test adds to it.
        ShareLoginThrottle = TLoginThrottle([this] { return now; });
    }
    void TearDown() override {
        SetMessageBoxes(nullptr);
        ShareLoginThrottle = TLoginThrottle();
        OnlineTest::TearDown();
    }
    std::string registryText() { return dir.read("config/registry.ini"); }
    std::shared_ptr<Boxes> boxes;
    TLoginThrottle::Clock::time_point now{};
};

} // namespace

TEST_F(Login, RememberedAccount) {
    TRememberedLogin r = LoadRememberedLogin(TLoginKind::User);
    EXPECT_TRUE(r.Remember);
    EXPECT_TRUE(r.User.empty());
    EXPECT_TRUE(r.Password.empty());

    EXPECT_EQ(SubmitUserLogin(" alice ", HostilePassword, true), TLoginOutcome::LoggedIn);
    r = LoadRememberedLogin(TLoginKind::User);
    // The user name is stored exactly as typed, spaces included.
    EXPECT_EQ(r.User, " alice "); // as typed
    EXPECT_EQ(r.Password, HostilePassword);
    // The password is in the secret store only; the file is the user's alone.
    EXPECT_EQ(registryText().find("p&aid"), std::string::npos);
    EXPECT_EQ(FileMode(dir.file("config/registry.ini")), 0600u);

    // A failed log-in changes nothing.
    EXPECT_EQ(SubmitUserLogin("bob", "x", false), TLoginOutcome::Failed);
    // The failed log-in left the remembered user unchanged.
    EXPECT_EQ(LoadRememberedLogin(TLoginKind::User).User, " alice ");

    // Unchecked: both are forgotten.
    EXPECT_EQ(SubmitUserLogin("alice", HostilePassword, false), TLoginOutcome::LoggedIn);
    r = LoadRememberedLogin(TLoginKind::User);
    EXPECT_FALSE(r.Remember);
    EXPECT_TRUE(secrets->secrets.empty());
    EXPECT_EQ(registryText().find("alice"), std::string::npos);
}

TEST_F(Login, WithoutASecretStoreNoPasswordIsRemembered) {
    SetNoSecretStore();
    // With no secret store, the user name is still remembered but the password is not, and it is
    // not written to the file instead.
    EXPECT_EQ(SubmitUserLogin("alice", HostilePassword, true), TLoginOutcome::LoggedIn);
    TRememberedLogin r = LoadRememberedLogin(TLoginKind::User);
    EXPECT_EQ(r.User, "alice");
    EXPECT_TRUE(r.Password.empty());
    EXPECT_EQ(registryText().find("p&aid"), std::string::npos);
}

TEST_F(Login, TypedFieldsAreChecked) {
    // A name or password that is only spaces is refused before any request. Texts 57 and 58 are
    // shown in that order.
    EXPECT_EQ(SubmitUserLogin("  ", "x", true), TLoginOutcome::NoUser);
    EXPECT_EQ(SubmitUserLogin("alice", " ", true), TLoginOutcome::NoPassword);
    ASSERT_EQ(boxes->texts.size(), 2u);
    EXPECT_EQ(boxes->texts[0], GetLangText(57));
    EXPECT_EQ(boxes->texts[1], GetLangText(58));
}

TEST_F(Login, OnlyFailuresAreThrottled) {
    // Successes never count.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(SubmitUserLogin("alice", HostilePassword, true), TLoginOutcome::LoggedIn);
    // The first two failures are never throttled; a third try within 15 minutes
    // of the second is refused without asking the server.
    EXPECT_EQ(SubmitUserLogin("alice", "bad", true), TLoginOutcome::Failed);
    // The second failure is at t = 1 s and the next attempt at 14 min 1 s, within 15 minutes. The
    // NotFound fault shows that the attempt is refused without using the server's reply.
    now += 1s;
    EXPECT_EQ(SubmitUserLogin("alice", "bad", true), TLoginOutcome::Failed);
    now += 14min;
    server->SetFault(server::TFault::NotFound);
    EXPECT_EQ(SubmitUserLogin("alice", HostilePassword, true), TLoginOutcome::Throttled);
    EXPECT_EQ(boxes->texts.back(), GetLangText(70));
    // By now it is 15 min 1 s after the second failure, so the attempt reaches the server again.
    now += 61s;
    server->SetFault(server::TFault::None);
    EXPECT_EQ(SubmitUserLogin("alice", HostilePassword, true), TLoginOutcome::LoggedIn);
    // A transport error is no answer and does not count.
    PointAtNothing();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(SubmitUserLogin("alice", "bad", true), TLoginOutcome::Failed);
}

TEST_F(Login, AdministratorGetsFourTriesPerDialog) {
    AdminLoginLogic dialog;
    // After four failures in one dialog, even the right password is refused; a new AdminLoginLogic
    // starts with a fresh count.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(dialog.Submit("admin7", "bad", true), TLoginOutcome::Failed);
    EXPECT_EQ(dialog.Submit("admin7", "s3cret&gtype=0", true), TLoginOutcome::Throttled);
    EXPECT_FALSE(AdminLoggedIn);
    AdminLoginLogic again;
    EXPECT_EQ(again.Submit("admin7", "s3cret&gtype=0", true), TLoginOutcome::LoggedIn);
    EXPECT_TRUE(AdminLoggedIn);
    EXPECT_EQ(TeleAdminName, "admin7");
    TRememberedLogin r = LoadRememberedLogin(TLoginKind::Admin);
    EXPECT_EQ(r.User, "admin7");
    EXPECT_EQ(r.Password, "s3cret&gtype=0");
    // The administrator's remembered log-in is kept apart from the user's, which stays empty.
    EXPECT_TRUE(LoadRememberedLogin(TLoginKind::User).User.empty());
}

TEST_F(Login, RegistrationPage) { EXPECT_EQ(RegisterPageUrl(), base + "/reg.aspx"); }
