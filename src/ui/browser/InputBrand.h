#pragma once
// "Remote control Info.": the device type, brand and model of a user record, for
// renaming and copying. OK refuses an empty field (after trimming) with its note;
// the texts are kept as typed. Each field takes no more bytes than where its text
// is stored holds, and its tool tip says how many.

#include <QDialog>

#include "ui/browser/MyRecordActions.h"
#include "ui_InputBrand.h"

namespace irt {

class TfrmInputBrand : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInputBrand(const TDeviceInfo& Info, const TDeviceInfoLimits& Limits = {}, QWidget* Parent = nullptr);
    TDeviceInfo Info() const;
    Ui::TfrmInputBrand& Form() { return ui; }
    void btnOkClick();

private:
    Ui::TfrmInputBrand ui;
};

} // namespace irt
