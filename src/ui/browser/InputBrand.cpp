/*
 * Edits a record's device type, brand and model in a dialog. The fields start from the given info
 * and are capped in CP936 bytes, and OK checks that none is missing before accepting.
 */
#include "ui/browser/InputBrand.h"

#include "codedata/MessageBoxes.h"
#include "ui/Cp936Limit.h"
#include "ui/FormTranslator.h"
#include "ui/QtText.h"
#include "ui/editors/CodeEditorTable.h"

namespace irt {

TfrmInputBrand::TfrmInputBrand(const TDeviceInfo& Info, const TDeviceInfoLimits& Limits, QWidget* Parent)
    : QDialog(Parent) {
    ui.setupUi(this);
    ApplyLanguage(this);
    // The texts are stored as bytes: a Chinese character takes two of them.
    const std::pair<QLineEdit*, size_t> fields[] = {
        {ui.iptcmbDev, Limits.DeviceType}, {ui.iptedtBrand, Limits.Brand}, {ui.iptedtModel, Limits.Model}};
    // Each edit is capped by its field's byte limit. For example, the default 16 bytes for the
    // device type allow eight Chinese characters.
    for (const auto& [edit, bytes] : fields) LimitCp936Bytes(edit, bytes);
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
    const TDeviceInfo info = Info();
    // A nonzero result is the text of the missing field: the box shows it and the dialog stays
    // open.
    if (int32_t missing = MissingRecordField(info.DeviceType, info.Brand, info.Model)) {
        ShowMessageBox(GetLangText(missing), GetLangText(10), TMsgButtons::Ok);
        return;
    }
    accept();
}

} // namespace irt
