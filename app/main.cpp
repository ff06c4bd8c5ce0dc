// tumbral: the desktop program.
#include "core/common/TumbralTranslate.h"
#include "core/common/uPlatform.h"
#include "core/common/uTumbralException.h"
#include "core/engine/uRegistration.h"
#include "core/shell/uGlobal.h"
#include "ui/common/uQtPlatform.h"
#include "ui/common/ufrmProgress.h"
#include "ui/engine/uSettingsPanels.h"
#include "ui/shell/uErrorHandler.h"
#include "ui/shell/ufrmTumbralMain.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

namespace {

// The last line of defence: an error thrown from any event handler is shown and the program
// goes on; nothing reaches the toolkit's event loop.
class TTumbralApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const TAbortException&) {
        } catch (const std::exception& e) {
            HandleError(e.what());
        } catch (...) {
            HandleError(Translate("Error_Unknown"));
        }
        return false;
    }
};

void WriteMissingCodes()
{
    try {
        TumbralTranslator().WriteMissingCodes(GetConfigDir(true));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The application object comes first so that even a failed start can show its error.
    TTumbralApplication app(argc, argv);
    QApplication::setApplicationName("Tumbral");
    int rc = 0;
    try {
        TumbralTranslator();
        RegisterBuiltIns();
        RegisterBuiltInSettingsPanels();
        TGlobal& global = TGlobal::Create();
        TumbralTranslator().SetLanguage(global.GetSetting("Language"));
        InstallQtPlatform();
        {
            TfrmTumbralMain main(QApplication::arguments().mid(1));
            // Made after the main window: it keeps itself centred on it and disables it while
            // it shows. Destroyed first, as it points at the main window.
            TfrmProgress progress(&main);
            main.show();
            main.activateWindow();
            rc = app.exec();
        }
        WriteMissingCodes();
        TGlobal::Destroy();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        QMessageBox::critical(nullptr, "Tumbral", QString::fromStdString(e.what()));
        WriteMissingCodes();
        if (TGlobal::Exists())
            TGlobal::Destroy();
        return 1;
    }
    return rc;
}
