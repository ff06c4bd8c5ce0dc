#include "ui/manufacturers/uDesignerCommands.h"

#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"
#include "ui/engine/uFrmDesignSystem.h"
#include "ui/engine/uFrmRecreateAs.h"
#include "ui/workspace/ufrmProject.h"

TDesignerCommands DesignerCommands()
{
    TDesignerCommands commands;
    commands.CreateMultiAxisSystem = [](TCommandHost& host) {
        if (!host.CheckSaved())
            return;
        bool made = false;
        // The open project is closed by the designer's OK only.
        host.ReplaceProject([&] {
            TfrmDesignSystem dialog(host.CommandParent());
            made = dialog.exec() == QDialog::Accepted;
        });
        if (!made)
            return;
        if (auto* project = host.CommandParent()->findChild<TfrmProject*>())
            project->ShowPage(TfrmProject::tsKeySystem);
    };
    commands.RecreateAs = [](TCommandHost& host) {
        if (!Global().ProjectFile().IsOpen() || !host.CheckSaved())
            return;
        // The project is rebuilt under the window's records: a new window shows it afterwards.
        host.RemoveProjectWindow();
        host.ReplaceProject([&] {
            TfrmRecreateAs dialog(host.CommandParent());
            dialog.exec();
        });
    };
    return commands;
}
