#pragma once
// The one QApplication of the window tests, whichever test file asks first.

#include <QApplication>
#include <cstdlib>

namespace irt::test {

inline QApplication& TestApp() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
    static int argc = 1;
    static char name[] = "test_ui";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return *new QApplication(argc, argv);
}

} // namespace irt::test
