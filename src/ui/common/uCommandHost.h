#pragma once

#include <functional>
#include <string>

class QWidget;

// What a command of a subsystem (an import, an export, printing, the update check) may ask of
// the main window. The commands live in their subsystem's folder; the main window only binds
// them to its actions.
class TCommandHost
{
public:
    virtual ~TCommandHost() = default;

    // The window the command's dialogs belong to.
    virtual QWidget* CommandParent() = 0;
    // Asks about unsaved changes; false when the command must stop.
    virtual bool CheckSaved() = 0;
    // Runs work that may replace the open project (an import, the designer). The project window
    // goes away while it runs only if the work closes the project; what is open afterwards is
    // shown.
    virtual void ReplaceProject(const std::function<void()>& work) = 0;
    // Takes the project window away while the open project stays (a command that rebuilds the
    // project in place); ReplaceProject shows a new one afterwards.
    virtual void RemoveProjectWindow() = 0;
    // Reports the outcome on the status bar.
    virtual void ShowStatus(const std::string& text) = 0;
    virtual void UpdateActions() = 0;
};

// A command's body; empty while its window is not built (its action then stays hidden, so no
// visible command does nothing).
using TCommandBody = std::function<void(TCommandHost& host)>;

// The frame of a command that makes a new project (an import, the designer): the unsaved-changes
// question, then its window; the old project is closed only when the window makes a new one, so
// a cancelled window leaves it open.
inline TCommandBody ProjectReplacingCommand(std::function<void(QWidget* parent)> runWindow)
{
    return [runWindow = std::move(runWindow)](TCommandHost& host) {
        if (!host.CheckSaved())
            return;
        host.ReplaceProject([&] { runWindow(host.CommandParent()); });
    };
}
