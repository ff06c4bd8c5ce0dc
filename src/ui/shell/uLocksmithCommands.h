#pragma once

#include "ui/common/uCommandHost.h"

// The locksmith's own settings (name, address, logo for the reports). Empty until the window is
// built; the main window keeps its action hidden meanwhile.
TCommandBody SetupLocksmithCommand();
