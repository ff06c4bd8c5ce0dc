#include "ui/shell/uLocksmithCommands.h"

TCommandBody SetupLocksmithCommand()
{
    return {};
}
