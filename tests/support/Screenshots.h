#pragma once
// Screenshots of the forms: each form's test leaves one in build/screenshots/
// for a person to look at after a build.

#include <QApplication>
#include <QDir>
#include <QString>
#include <QWidget>

namespace irt::test {

inline QString ScreenshotPath(const QString& Name) {
    const QString folder = QString(IRT_BUILD_DIR) + "/screenshots";
    QDir().mkpath(folder);
    return folder + "/" + Name + ".png";
}

// Saves what the widget shows once its pending paints are done.
inline void SaveScreenshot(QWidget& Widget, const QString& Name) {
    QApplication::processEvents();
    Widget.grab().save(ScreenshotPath(Name));
}

} // namespace irt::test
