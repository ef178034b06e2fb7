#include "ui/dialogs/AboutDialog.h"

#include <QEvent>
#include <QImage>
#include <QMouseEvent>

#include "codedata/ConfigIni.h"
#include "codedata/FactoryDatabase.h"
#include "codedata/ProgramGlobals.h"
#include "codedata/SharedRoutines.h"
#include "platform/AppPaths.h"
#include "platform/ProgramInfo.h"
#include "protocol/DurationText.h"
#include "ui/FormTranslator.h"
#include "ui/QtText.h"
#include "ui/SafeLinks.h"

namespace irt {

namespace {
constexpr int32_t TxtVersionDate = 90;
constexpr int32_t TxtModelCount = 91;

void ShowIfText(QLabel* Label, const std::string& Text) {
    std::string t = TrimBlanks(Text);
    Label->setText(FromCp936(t));
    Label->setVisible(!t.empty());
}
} // namespace

TFrmAbout::TFrmAbout(std::function<void(const QString&)> OpenUrl, QWidget* Parent)
    : QDialog(Parent), openUrl_(std::move(OpenUrl)) {
    ui.setupUi(this);
    ApplyLanguage(this);
    ui.labUpdate->setText(FromCp936(DashDateToSlashDate(ReadSetting(CfgKeysDataDate)) + GetLangText(TxtModelCount) +
                                    std::to_string(FactoryDb.GetModelCount())));
    QImage picture(QString::fromStdString(ResolveAppPath("help\\images\\about.jpg")), "JPEG");
    if (!picture.isNull()) {
        setFixedSize(picture.size());
        ui.imglogin->setGeometry(0, 0, picture.width(), picture.height());
        ui.imglogin->setPixmap(QPixmap::fromImage(picture));
    } else {
        setFixedSize(size());
    }
    ShowIfText(ui.Label3, InstallInfo.OwnerLine);
    ShowIfText(ui.labNetAddress, InstallInfo.WebAddress);
    ShowIfText(ui.labemail, InstallInfo.EMail);
    ui.labVersions->setText(FromCp936(GetFileVersionText(ProgramFile()) + GetLangText(TxtVersionDate) +
                                      ReadSetting(CfgAppDate)));
    for (QLabel* l : {ui.Label1, ui.Label2, ui.Label3, ui.labNetAddress, ui.labemail, ui.labVersions, ui.labUpdate}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    ui.labNetAddress->installEventFilter(this);
    ui.labemail->installEventFilter(this);
}

void TFrmAbout::labNetAddressClick() {
    if (auto link = WebLink(ToCp936(ui.labNetAddress->text()))) openUrl_(QString::fromStdString(*link));
}

void TFrmAbout::labemailClick() {
    if (auto link = MailLink(ToCp936(ui.labemail->text()))) openUrl_(QString::fromStdString(*link));
}

bool TFrmAbout::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
        if (Watched == ui.labNetAddress) labNetAddressClick();
        if (Watched == ui.labemail) labemailClick();
    }
    return QDialog::eventFilter(Watched, Event);
}

} // namespace irt
