#pragma once
// "Remote control Info.": the device type, brand and model of a user record, for
// renaming and copying. OK refuses an empty field (after trimming) with its note;
// the texts are kept as typed.

#include <QDialog>

#include "ui/browser/MyRecordActions.h"
#include "ui_InputBrand.h"

namespace irt {

// The first empty field's note (UI texts 11 to 13), 0 when all are filled.
int32_t MissingDeviceInfoText(const TDeviceInfo& Info);

class TfrmInputBrand : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInputBrand(const TDeviceInfo& Info, QWidget* Parent = nullptr);
    TDeviceInfo Info() const;
    Ui::TfrmInputBrand& Form() { return ui; }
    void btnOkClick();

private:
    Ui::TfrmInputBrand ui;
};

} // namespace irt
