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
    // The browser's "Search Option": only the search options, without the
    // connection and the presets (the language among them).
    void ShowSearchOptionsOnly();
    Ui::TFrmConfigure& Form() { return ui; }

private:
    void showValues(const TConfigureValues& V);
    void proxyChoiceChanged();
    void okClick();

    Ui::TFrmConfigure ui;
};

} // namespace irt
