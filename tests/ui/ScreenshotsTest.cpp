// Pictures of the project window's Key System page for every system type, to look at the
// panels as a user sees them. Written only when TUMBRAL_SCREENSHOT_DIR names a folder.
#include "UiTestSupport.h"
#include "core/engine/uSystemType.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"
#include "ui/common/uQtPlatform.h"
#include "ui/workspace/ufrmProject.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

TEST(Screenshots, KeySystemPageOfEveryType)
{
    const char* dir = std::getenv("TUMBRAL_SCREENSHOT_DIR");
    if (!dir)
        GTEST_SKIP() << "set TUMBRAL_SCREENSHOT_DIR to write the pictures";
    App();
    InstallQtPlatform();
    TTumbralFile& file = Global().ProjectFile();
    for (int i = 0; i < SystemTypeClassCount(); ++i) {
        const std::string id = GetSystemTypeClass(i)->Identifier;
        file.NewFile(":memory:");
        file.SaveAS(":memory:");
        file.SelectSystemType(id);
        {
            TfrmProject window;
            window.resize(1100, 760);
            window.show();
            QApplication::processEvents();
            window.ShowPage(TfrmProject::tsKeySystem);
            QApplication::processEvents();
            window.grab().save(QString(dir) + "/keysystem-" + QString::fromStdString(id) + ".png");
        }
        file.Close();
    }
}
