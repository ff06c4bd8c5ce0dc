#include "ui/shell/uLocksmithCommands.h"

#include "ui/shell/ufrmCfgLocksmith.h"

TCommandBody SetupLocksmithCommand()
{
    return [](TCommandHost& host) {
        TfrmTumbralBase::Execute<TfrmCfgLocksmith>(host.CommandParent());
        // A new language shows on the main window's commands too.
        host.UpdateActions();
    };
}
