// tumbral: the desktop program.
#include "common/uPlatform.h"
#include "engine/uRegistration.h"
#include "shell/TumbralTranslate.h"
#include "shell/uGlobal.h"
#include "shell/ufrmTumbralMain.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int rc = 0;
    try {
        TumbralTranslator();
        RegisterBuiltIns();
        TGlobal& global = TGlobal::Create();
        TumbralTranslator().SetLanguage(global.GetSetting("Language"));
        QApplication::setApplicationName("Tumbral");
        {
            TfrmTumbralMain main;
            main.show();
            rc = app.exec();
        }
        TumbralTranslator().WriteMissingCodes(GetConfigDir(true));
        TGlobal::Destroy();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        QMessageBox::critical(nullptr, "Tumbral", QString::fromStdString(e.what()));
        return 1;
    }
    return rc;
}
