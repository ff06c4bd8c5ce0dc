/*
 * Runs the desktop benchmarks through RunBenchmarksWrapped, with a QApplication alive while the
 * body it is given runs and the Qt platform services installed before the caller's own set-up.
 */
#include "uBenchSupportUi.h"

#include "ui/common/uQtPlatform.h"

#include <QApplication>

#include <cstdlib>

int RunUiBenchmarks(int argc,
                    char** argv,
                    const std::function<void(const std::string& home)>& setUp,
                    const std::function<void()>& tearDown)
{
    // A platform already named in the environment is kept; otherwise drawing goes offscreen and
    // needs no display.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return RunBenchmarksWrapped(
        argc,
        argv,
        [&](const std::function<void()>& body) {
            QApplication app(argc, argv);
            body();
        },
        [&](const std::string& home) {
            InstallQtPlatform();
            if (setUp)
                setUp(home);
        },
        tearDown);
}
