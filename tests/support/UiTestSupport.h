#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>
#include <memory>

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

// Acts on the next shown modal dialog of type T (polling, as modal loops block the test). A
// dialog that never comes fails the test after a few seconds instead of hanging it.
template <class T>
void WhenShown(std::function<void(T*)> act)
{
    auto* timer = new QTimer(&App());
    auto started = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act, started]() {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
            dialog && dialog->isVisible()) {
            timer->stop();
            timer->deleteLater();
            act(dialog);
            return;
        }
        if (++*started > 500) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "expected dialog " << T::staticMetaObject.className();
            if (auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                other->reject();
        }
    });
    timer->start(10);
}
