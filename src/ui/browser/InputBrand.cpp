#include "ui/browser/InputBrand.h"

#include "codedata/MessageBoxes.h"
#include "protocol/DurationText.h"
#include "ui/FormTranslator.h"
#include "ui/QtText.h"

namespace irt {

int32_t MissingDeviceInfoText(const TDeviceInfo& Info) {
    if (TrimBlanks(Info.DeviceType).empty()) return 11;
    if (TrimBlanks(Info.Brand).empty()) return 12;
    if (TrimBlanks(Info.Model).empty()) return 13;
    return 0;
}

TfrmInputBrand::TfrmInputBrand(const TDeviceInfo& Info, QWidget* Parent) : QDialog(Parent) {
    ui.setupUi(this);
    ApplyLanguage(this);
    ui.iptcmbDev->setText(FromCp936(Info.DeviceType));
    ui.iptedtBrand->setText(FromCp936(Info.Brand));
    ui.iptedtModel->setText(FromCp936(Info.Model));
    connect(ui.btnOk, &QPushButton::clicked, this, &TfrmInputBrand::btnOkClick);
    connect(ui.btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TDeviceInfo TfrmInputBrand::Info() const {
    return {ToCp936(ui.iptcmbDev->text()), ToCp936(ui.iptedtBrand->text()), ToCp936(ui.iptedtModel->text())};
}

void TfrmInputBrand::btnOkClick() {
    if (int32_t missing = MissingDeviceInfoText(Info())) {
        ShowMessageBox(GetLangText(missing), GetLangText(10), TMsgButtons::Ok);
        return;
    }
    accept();
}

} // namespace irt
