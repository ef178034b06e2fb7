#pragma once
// The splash picture shown while the program loads its data.

#include <QWidget>

#include "ui_SplashForm.h"

namespace irt {

class TFrmLogin : public QWidget {
    Q_OBJECT
public:
    explicit TFrmLogin(QWidget* Parent = nullptr);
    // Shows the form and lets it paint at once.
    void ShowNow();

private:
    Ui::TFrmLogin ui;
};

} // namespace irt
