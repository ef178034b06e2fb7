#pragma once
// The two log-in dialogs "Login in Remote Control Database Center": a user of
// share service A (TfrmInputWebInfo) and the administrator of share service B
// (TfrmTeleInputWebInfo). They show the remembered account and hand what was
// typed to LoginLogic, which checks it, asks the server and shows any message;
// Accepted means the log-in succeeded.

#include <QDialog>
#include <functional>

#include "online/LoginLogic.h"
#include "ui_LoginDialog.h"

namespace irt {

class TLoginDialog : public QDialog {
    Q_OBJECT
public:
    Ui::TLoginForm& Form() { return ui; }
    void btnOkClick();

protected:
    TLoginDialog(TLoginKind Kind, const char* FormName, QWidget* Parent);
    virtual TLoginOutcome submit(const std::string& User, const std::string& Password, bool Remember) = 0;

    Ui::TLoginForm ui;
};

class TfrmInputWebInfo : public TLoginDialog {
    Q_OBJECT
public:
    // OpenUrl opens the registration page (a checked address) with the desktop;
    // false when nothing opened it.
    explicit TfrmInputWebInfo(std::function<bool(const QString&)> OpenUrl, QWidget* Parent = nullptr);
    void Label3Click();

protected:
    TLoginOutcome submit(const std::string& User, const std::string& Password, bool Remember) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    std::function<bool(const QString&)> openUrl_;
};

// Accepted sets AdminLoggedIn; four failed tries need the dialog opened again.
class TfrmTeleInputWebInfo : public TLoginDialog {
    Q_OBJECT
public:
    explicit TfrmTeleInputWebInfo(QWidget* Parent = nullptr);

protected:
    TLoginOutcome submit(const std::string& User, const std::string& Password, bool Remember) override;

private:
    AdminLoginLogic logic_;
};

} // namespace irt
