#include "ui/shell/updates/uUpdateCommands.h"

TUpdateCommands UpdateCommands()
{
    // No update checker yet.
    return {};
}

void UpdateBackgroundWork() {}

bool UpdateReady()
{
    return false;
}
