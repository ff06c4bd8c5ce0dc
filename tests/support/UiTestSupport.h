#pragma once

#include <QApplication>

// The one application object of the UI test program, made on first use (offscreen under ctest).
inline QApplication& App()
{
    static int argc = 1;
    static char name[] = "tumbral_ui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = QApplication::instance()
                                   ? static_cast<QApplication*>(QApplication::instance())
                                   : new QApplication(argc, argv); // lives for the process
    return *app;
}
