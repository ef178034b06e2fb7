#pragma once
// The one modeless wait window shown around long work; installed into the core
// as its wait window.

#include <QDialog>
#include <memory>

#include "codedata/WaitWindow.h"
#include "ui_WaitWindowForm.h"

namespace irt {

class Tfrmmsg : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmmsg(QWidget* Parent = nullptr);
    void ShowText(const QString& Text);
    QString Text() const { return ui.Label1->text(); }

private:
    Ui::Tfrmmsg ui;
};

// Creates the window on first use, keeps it to the end of the program. The
// window lives no longer than the application object: one installed past the
// end of the application (a static holder) is left to the system at exit
// rather than destroyed without the GUI it needs.
class QtWaitWindow : public IWaitWindow {
public:
    QtWaitWindow() = default;
    ~QtWaitWindow() override;
    QtWaitWindow(const QtWaitWindow&) = delete;
    QtWaitWindow& operator=(const QtWaitWindow&) = delete;
    void ShowText(const std::string& Text) override;
    void HideWindow() override;
    Tfrmmsg* Window() const { return window_.get(); }

private:
    std::unique_ptr<Tfrmmsg> window_;
};

} // namespace irt
