#pragma once
// The settings dialog: connection, language, reading, print header and search
// options. OK stores them (config.ini and the print settings) before closing.

#include <QDialog>

#include "ui/dialogs/ConfigureValues.h"
#include "ui_ConfigureDialog.h"

namespace irt {

class TFrmConfigure : public QDialog {
    Q_OBJECT
public:
    explicit TFrmConfigure(QWidget* Parent = nullptr);
    TConfigureValues Values() const;
    Ui::TFrmConfigure& Form() { return ui; }

private:
    void showValues(const TConfigureValues& V);
    void proxyChoiceChanged();
    void okClick();

    Ui::TFrmConfigure ui;
};

} // namespace irt
