/*
 * A lazily created modeless wait window that stays on top. ShowText sets its text, shows it and
 * paints it before returning.
 */
#include "ui/dialogs/WaitWindowForm.h"

#include <QApplication>

#include "ui/FormTranslator.h"
#include "ui/QtText.h"

namespace irt {

Tfrmmsg::Tfrmmsg(QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
    ui.setupUi(this);
    ApplyLanguage(this);
    setModal(false);
}

void Tfrmmsg::ShowText(const QString& Text) {
    ui.Label1->setText(Text);
    if (isHidden()) show();
    repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QtWaitWindow::~QtWaitWindow() {
    // With no application object left, the window is released rather than deleted, so its
    // destructor never runs without the GUI.
    if (!QCoreApplication::instance()) (void)window_.release();
}

void QtWaitWindow::ShowText(const std::string& Text) {
    if (!window_) window_ = std::make_unique<Tfrmmsg>();
    window_->ShowText(FromCp936(Text));
}

void QtWaitWindow::HideWindow() {
    if (window_ && window_->isVisible()) window_->hide();
}

} // namespace irt
