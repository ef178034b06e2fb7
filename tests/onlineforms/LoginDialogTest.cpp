/*
 * These tests cover the two login dialogs, each driven by typing into its fields and clicking its
 * buttons. The user dialog stores the credentials on success and shows them to the next dialog. It
 * answers each refusal with exactly one scripted message box while staying open. Its register
 * label opens the server's page through the injected opener. The administrator dialog hides that
 * label, and after four failed attempts it refuses even the right password.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "FormsFixture.h"
#include "codedata/ProgramGlobals.h"
#include "ui/online/LoginDialog.h"

using namespace irt;
using namespace irt::test;

namespace {

class LoginDialogs : public FormsTest {
protected:
    void SetUp() override {
        FormsTest::SetUp();
        // Each test starts from a recorded success on the shared login throttle, so its failure
        // counting begins from that state.
        ShareLoginThrottle.RecordSuccess();
    }
    // Both fields are cleared first because keyClicks appends to whatever text is already there,
    // and the dialog may be prefilled or hold a previous case's input.
    static void Type(TLoginDialog& Dialog, const QString& User, const QString& Password) {
        Dialog.Form().edtUserName->clear();
        Dialog.Form().edtPasswd->clear();
        QTest::keyClicks(Dialog.Form().edtUserName, User);
        QTest::keyClicks(Dialog.Form().edtPasswd, Password);
    }
    std::vector<QString> opened;
    std::function<bool(const QString&)> opener() {
        // The comma operator records the URL and then returns true, so tests can read every URL
        // the dialog asked to open.
        return [this](const QString& Url) { return opened.push_back(Url), true; };
    }
};

TEST_F(LoginDialogs, UserLogsInAndIsRemembered) {
    {
        TfrmInputWebInfo dialog(opener());
        dialog.show();
        EXPECT_TRUE(dialog.Form().CheckBox1->isChecked()); // nothing stored yet
        EXPECT_TRUE(dialog.Form().edtUserName->text().isEmpty());
        EXPECT_EQ(dialog.Form().edtPasswd->echoMode(), QLineEdit::Password);
        // The hostile password must survive storage byte for byte; the second dialog compares it
        // exactly.
        Type(dialog, "alice", QString::fromStdString(HostilePassword));
        dialog.Form().btnOk->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(boxes->Shown.empty());
    }
    EXPECT_TRUE(ShareLoggedIn);
    EXPECT_EQ(ShareUserName, "alice");
    TfrmInputWebInfo again(opener());
    EXPECT_EQ(again.Form().edtUserName->text(), "alice");
    EXPECT_EQ(again.Form().edtPasswd->text().toStdString(), HostilePassword);
}

TEST_F(LoginDialogs, RefusalsKeepTheDialogOpen) {
    TfrmInputWebInfo dialog(opener());
    dialog.show();
    struct Case {
        const char* user;
        const char* password;
        const char* shown;
        const char* caption;
    };
    // The cases are a user name of only spaces, a password of only a space, and a wrong password.
    // Each must produce exactly one box with the given text and caption, with the boxes cleared
    // before each case.
    const Case cases[] = {
        {"  ", "x", "Text 57", "Text 10"},
        {"alice", " ", "Text 58", "Text 10"},
        {"alice", "wrong", "Wrong user name or password", "Error"},
    };
    for (const Case& c : cases) {
        boxes->Shown.clear();
        boxes->Captions.clear();
        Type(dialog, c.user, c.password);
        dialog.Form().btnOk->click();
        EXPECT_TRUE(dialog.isVisible()) << c.shown;
        ASSERT_EQ(boxes->Shown.size(), 1u) << c.shown;
        EXPECT_EQ(boxes->Shown[0], c.shown);
        EXPECT_EQ(boxes->Captions[0], c.caption);
    }
    EXPECT_FALSE(ShareLoggedIn);
    dialog.Form().btnCancel->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(LoginDialogs, RegisterNewOpensTheServersPage) {
    TfrmInputWebInfo dialog(opener());
    dialog.show();
    QTest::mouseClick(dialog.Form().Label3, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toStdString(), base + "/reg.aspx");
}

TEST_F(LoginDialogs, AdministratorLogsInAndStopsAfterFourFailures) {
    {
        TfrmTeleInputWebInfo dialog;
        dialog.show();
        EXPECT_FALSE(dialog.Form().Label3->isVisible());
        Type(dialog, "admin7", "s3cret&gtype=0");
        dialog.Form().btnOk->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(AdminLoggedIn);
    }
    // This is reset so the lockout part starts logged out and the final check shows the correct
    // password being refused.
    AdminLoggedIn = false;
    TfrmTeleInputWebInfo dialog;
    dialog.show();
    // Four wrong passwords in a row; the fifth attempt, with the right password, must be blocked
    // with a single message.
    for (int i = 0; i < 4; ++i) {
        Type(dialog, "admin7", "nope");
        dialog.Form().btnOk->click();
    }
    boxes->Shown.clear();
    Type(dialog, "admin7", "s3cret&gtype=0");
    dialog.Form().btnOk->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(AdminLoggedIn);
    ASSERT_EQ(boxes->Shown.size(), 1u);
    EXPECT_EQ(boxes->Shown[0], "Text 70");
}

} // namespace
