/*
 * Keeps the program's single update state, made lazily, and supplies the main window with the
 * check and install command bodies, the timer tick and the ready query. ProgramUpdates configures
 * the state from the settings before storing it and, once an application object exists, hooks
 * aboutToQuit a single time to set the quitting flag and end the state. After that flag is set,
 * the tick and UpdateReady no longer call ProgramUpdates, so the state is not made again while the
 * program shuts down.
 */
#include "ui/shell/updates/uUpdateCommands.h"

#include "core/common/TumbralTranslate.h"
#include "core/common/uPrompts.h"
#include "core/common/uTumbralException.h"
#include "core/shell/uUpdates.h"
#include "ui/shell/updates/ufrmCheckUpdates.h"

#include <QCoreApplication>

#include <memory>

namespace {

std::unique_ptr<TUpdates>& Instance()
{
    static std::unique_ptr<TUpdates> instance;
    return instance;
}

// Set once the application is quitting: nothing starts a run any more.
bool& Quitting()
{
    static bool quitting = false;
    return quitting;
}

void CheckUpdates(TCommandHost& host)
{
    TfrmCheckUpdates window(ProgramUpdates(), host.CommandParent());
    window.exec();
    host.UpdateActions();
}

// Order: an update must be ready and unsaved changes settled, the user confirms, a running worker
// is stopped and waited for, settings are reread, then the archive is installed.
void InstallUpdates(TCommandHost& host)
{
    TUpdates& updates = ProgramUpdates();
    if (!updates.UpdateReady() || !host.CheckSaved()) {
        host.UpdateActions();
        return;
    }
    if (!GlobalPrompts().Question(
            Translate("InstallUpdate_QuestionTitle"),
            TumbralFormat(Translate("InstallUpdate_Question"), {updates.OfferedVersion()}))) {
        return;
    }
    // A background run must not tidy the archive away while it is installed.
    if (updates.Busy()) {
        updates.RequestStop();
        updates.Wait();
    }
    if (updates.ConfigSource)
        updates.Configure(updates.ConfigSource());
    try {
        updates.InstallReady();
    } catch (...) {
        host.UpdateActions();
        throw;
    }
    host.UpdateActions();
    GlobalPrompts().Information(Translate("InstallUpdate_Title"),
                                Translate("InstallUpdate_Restart"));
}

} // namespace

TUpdates& ProgramUpdates()
{
    auto& instance = Instance();
    if (!instance) {
        auto updates = std::make_unique<TUpdates>();
        updates->ConfigSource = UpdateConfigFromSettings;
        updates->Configure(updates->ConfigSource());
        if (auto* app = QCoreApplication::instance()) {
            // The static flag keeps the quit hook to one connection even when EndProgramUpdates
            // lets a fresh state be made.
            static bool connected = false;
            if (!connected) {
                connected = true;
                QObject::connect(app, &QCoreApplication::aboutToQuit, [] {
                    Quitting() = true;
                    EndProgramUpdates();
                });
            }
        }
        instance = std::move(updates);
    }
    return *instance;
}

void EndProgramUpdates()
{
    Instance().reset();
}

TUpdateCommands UpdateCommands()
{
    return {CheckUpdates, InstallUpdates};
}

void UpdateBackgroundWork()
{
    if (!Quitting())
        ProgramUpdates().StartIfDue();
}

bool UpdateReady()
{
    return !Quitting() && ProgramUpdates().UpdateReady();
}
