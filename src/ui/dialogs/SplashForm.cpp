/*
 * Frameless splash window that shows the Start.JPG picture at its own size. ShowNow centres it on
 * the primary screen and paints it at once.
 */
#include "ui/dialogs/SplashForm.h"

#include <QApplication>
#include <QImage>
#include <QScreen>

#include "platform/AppPaths.h"

namespace irt {

TFrmLogin::TFrmLogin(QWidget* Parent) : QWidget(Parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    ui.setupUi(this);
    QImage picture(QString::fromStdString(ResolveAppPath("help\\images\\Start.JPG")), "JPEG");
    if (!picture.isNull()) {
        setFixedSize(picture.size());
        ui.imglogin->setPixmap(QPixmap::fromImage(picture));
    }
}

void TFrmLogin::ShowNow() {
    if (QScreen* screen = QApplication::primaryScreen()) move(screen->geometry().center() - rect().center());
    show();
    repaint();
    // User input is left queued, so only painting and other events run during loading.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace irt
