/*
 * Fills the About box from LoadAboutValues, the language texts and the install info, then fixes
 * the box at the size of the filled layout. Clicks on the web and mail labels are caught by an
 * event filter. They become links opened through the injected OpenUrl, with a message when nothing
 * opens them.
 */
#include "ui/dialogs/AboutDialog.h"

#include <QEvent>
#include <QImage>
#include <QMouseEvent>

#include "codedata/ProgramGlobals.h"
#include "codedata/SharedRoutines.h"
#include "platform/AppPaths.h"
#include "protocol/DurationText.h"
#include "ui/FormTranslator.h"
#include "ui/QtText.h"
#include "ui/SafeLinks.h"
#include "ui/dialogs/AboutValues.h"

namespace irt {

namespace {
constexpr int32_t TxtVersionDate = 90;
constexpr int32_t TxtModelCount = 91;
constexpr int32_t TxtLicence = 251;

void ShowIfText(QLabel* Label, const std::string& Text) {
    // Blank-only text hides the label, so an empty owner line leaves no gap.
    std::string t = TrimBlanks(Text);
    Label->setText(FromCp936(t));
    Label->setVisible(!t.empty());
}
} // namespace

TFrmAbout::TFrmAbout(std::function<bool(const QString&)> OpenUrl, QWidget* Parent)
    : QDialog(Parent), openUrl_(std::move(OpenUrl)) {
    ui.setupUi(this);
    ApplyLanguage(this);
    const TAboutValues v = LoadAboutValues();
    // The texts file trims its values: the blank before each value is ours.
    ui.labVersions->setText(FromCp936(v.Version + GetLangText(TxtVersionDate)) + " " + QString::fromStdString(v.BuildDate));
    ui.labUpdate->setText(QString::fromStdString(v.DataDate) + FromCp936(GetLangText(TxtModelCount)) + " " +
                          QString::number(v.CodeSets));
    // The running Qt version is filled into the licence text.
    ui.labLicence->setText(LangText(TxtLicence, qVersion()));
    // The program's picture; without it the texts take the whole box.
    QImage picture(QString::fromStdString(ResolveAppPath("help\\images\\about.jpg")), "JPEG");
    ui.imglogin->setVisible(!picture.isNull());
    if (!picture.isNull()) ui.imglogin->setPixmap(QPixmap::fromImage(picture));
    ShowIfText(ui.Label3, InstallInfo.OwnerLine);
    ShowIfText(ui.labNetAddress, InstallInfo.WebAddress);
    ShowIfText(ui.labemail, InstallInfo.EMail);
    QFont title = ui.labTitle->font();
    title.setBold(true);
    // The title is 1.4 times the form's font size; e.g. 9 pt becomes 12.6 pt.
    title.setPointSizeF(title.pointSizeF() * 1.4);
    ui.labTitle->setFont(title);
    connect(ui.btnOk, &QPushButton::clicked, this, &QDialog::accept);
    ui.labNetAddress->installEventFilter(this);
    ui.labemail->installEventFilter(this);
    // The size is fixed after every label and the picture are set, so hidden labels shrink the
    // box.
    setFixedSize(sizeHint());
}

// False when no opener was given or it failed.
bool TFrmAbout::open(const std::string& Link) const { return openUrl_ && openUrl_(QString::fromStdString(Link)); }

void TFrmAbout::labNetAddressClick() {
    // The shown text is converted back with ToCp936 before the link is built from it.
    const std::string address = ToCp936(ui.labNetAddress->text());
    OpenLinkOrSay(WebLink(address), address, NoBrowserForLinkText, [this](const std::string& L) { return open(L); });
}

void TFrmAbout::labemailClick() {
    const std::string address = ToCp936(ui.labemail->text());
    OpenLinkOrSay(MailLink(address), address, NoMailProgramText, [this](const std::string& L) { return open(L); });
}

bool TFrmAbout::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
        if (Watched == ui.labNetAddress) labNetAddressClick();
        if (Watched == ui.labemail) labemailClick();
    }
    // The event still goes on to the label; the filter only watches left-button releases.
    return QDialog::eventFilter(Watched, Event);
}

} // namespace irt
