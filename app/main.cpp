// tumbral: the desktop program.
#include "core/common/TumbralTranslate.h"
#include "core/common/uPlatform.h"
#include "core/engine/uRegistration.h"
#include "core/shell/uGlobal.h"
#include "ui/common/uErrorHandler.h"
#include "ui/common/uQtPlatform.h"
#include "ui/common/ufrmProgress.h"
#include "ui/engine/uSettingsPanels.h"
#include "ui/manufacturers/ufrmSelectHardware_MCH_Matrix.h"
#include "ui/shell/ufrmTumbralMain.h"
#include "ui/storage/udlgNewHardware.h"

#include <QApplication>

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
        bool result = false;
        Guarded([&] { result = QApplication::notify(receiver, event); });
        return result;
    }
};

void WriteMissingCodes()
{
    Guarded([] { TumbralTranslator().WriteMissingCodes(GetConfigDir(true)); });
}

} // namespace

int main(int argc, char** argv)
{
    // The application object and the message boxes come first, so that even a failed start can
    // show its error.
    TTumbralApplication app(argc, argv);
    QApplication::setApplicationName("Tumbral");
    InstallQtPlatform();
    // Until the main window installs its own: the terminal and the error box.
    SetErrorHandler([](const std::string& message) {
        std::fprintf(stderr, "%s\n", message.c_str());
        ShowErrorBox(message);
    });
    int rc = 1;
    Guarded([&] {
        TumbralTranslator();
        RegisterBuiltIns();
        RegisterBuiltInSettingsPanels();
        InstallHardwareEditor();
        InstallMatrixHardwareEditor();
        TGlobal& global = TGlobal::Create();
        TumbralTranslator().SetLanguage(global.GetSetting("Language"));
        {
            TfrmTumbralMain main(QApplication::arguments().mid(1));
            // Made after the main window: it keeps itself centred on it and disables it while
            // it shows. Destroyed first, as it points at the main window.
            TfrmProgress progress(&main);
            main.show();
            main.activateWindow();
            rc = app.exec();
        }
    });
    WriteMissingCodes();
    Guarded([] {
        if (TGlobal::Exists())
            TGlobal::Destroy();
    });
    return rc;
}
