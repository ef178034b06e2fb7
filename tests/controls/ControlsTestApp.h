#pragma once
// One application object for the widget tests, on Qt's offscreen platform.

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QWidget>
#include <cstdlib>

namespace irt::test {

inline QApplication& TestApp() {
    static int argc = 1;
    static char name[] = "test_controls";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Never destroyed: Qt's own globals (input devices of simulated clicks) go at
    // exit in an order of their own, which a static application would race.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// A fixture base that makes the application before the fixture's widgets.
struct WithApp {
    WithApp() { TestApp(); }
};

// What the widget shows, at its own size.
inline QImage Grab(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }

inline QColor PixelAt(const QImage& img, int x, int y) { return QColor(img.pixel(x, y)); }

} // namespace irt::test
