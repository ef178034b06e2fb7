/*
 * Builds the log-in form shared by both account kinds. The constructor fills the form from the
 * remembered account of its TLoginKind. The OK button converts the typed name and password with
 * ToCp936 and hands them, with the remember box, to the subclass's submit; only the outcome
 * LoggedIn accepts the dialog, and any other outcome leaves it open for another try.
 * TfrmInputWebInfo turns Label3 into a clickable link to the registration page through an event
 * filter, while TfrmTeleInputWebInfo hides that label and submits through its AdminLoginLogic
 * member.
 */
#include "ui/online/LoginDialog.h"

#include <algorithm>

#include <QEvent>
#include <QMouseEvent>

#include "ui/FormTranslator.h"
#include "ui/QtText.h"
#include "ui/SafeLinks.h"

namespace irt {

// The window shows only a title and a close button, and closing it rejects the dialog just as
// Cancel does.
TLoginDialog::TLoginDialog(TLoginKind Kind, const char* FormName, QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    ui.setupUi(this);
    setObjectName(FormName);
    ApplyLanguage(this);
    // The title bar shows the whole title, whatever the language.
    setMinimumWidth(std::max(minimumWidth(), fontMetrics().horizontalAdvance(windowTitle()) + 160));
    // The remembered strings go through FromCp936, the inverse of the ToCp936 that btnOkClick
    // applies to what was typed.
    TRememberedLogin remembered = LoadRememberedLogin(Kind);
    ui.CheckBox1->setChecked(remembered.Remember);
    ui.edtUserName->setText(FromCp936(remembered.User));
    ui.edtPasswd->setText(FromCp936(remembered.Password));
    connect(ui.btnOk, &QPushButton::clicked, this, &TLoginDialog::btnOkClick);
    connect(ui.btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TLoginDialog::btnOkClick() {
    // Any outcome other than LoggedIn leaves the dialog open with what was typed.
    if (submit(ToCp936(ui.edtUserName->text()), ToCp936(ui.edtPasswd->text()), ui.CheckBox1->isChecked()) ==
        TLoginOutcome::LoggedIn)
        accept();
}

TfrmInputWebInfo::TfrmInputWebInfo(std::function<bool(const QString&)> OpenUrl, QWidget* Parent)
    : TLoginDialog(TLoginKind::User, "frmInputWebInfo", Parent), openUrl_(std::move(OpenUrl)) {
    // Label3 has no click signal, so the dialog watches its mouse events through eventFilter.
    ui.Label3->installEventFilter(this);
}

void TfrmInputWebInfo::Label3Click() {
    const std::string address = RegisterPageUrl();
    // A missing OpenUrl counts as not opened; OpenLinkOrSay is also given the address and
    // NoBrowserForLinkText.
    OpenLinkOrSay(WebLink(address), address, NoBrowserForLinkText,
                  [this](const std::string& Link) { return openUrl_ && openUrl_(QString::fromStdString(Link)); });
}

TLoginOutcome TfrmInputWebInfo::submit(const std::string& User, const std::string& Password, bool Remember) {
    return SubmitUserLogin(User, Password, Remember);
}

bool TfrmInputWebInfo::eventFilter(QObject* Watched, QEvent* Event) {
    // Only a left-button release on Label3 counts as a click, and the event is still passed on to
    // the base filter.
    if (Watched == ui.Label3 && Event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton)
        Label3Click();
    return TLoginDialog::eventFilter(Watched, Event);
}

TfrmTeleInputWebInfo::TfrmTeleInputWebInfo(QWidget* Parent)
    : TLoginDialog(TLoginKind::Admin, "frmTeleInputWebInfo", Parent) {
    // The administrator form shows no registration link.
    ui.Label3->hide();
}

TLoginOutcome TfrmTeleInputWebInfo::submit(const std::string& User, const std::string& Password, bool Remember) {
    // logic_ lives as long as the dialog, so its count of tries carries over between presses of
    // OK.
    return logic_.Submit(User, Password, Remember);
}

} // namespace irt
