#pragma once

#include "ui/common/uCommandHost.h"

// The update check: its window, installing a downloaded update, and the background work the
// main window's timer drives once a minute. A body stays empty until the checker is built, and
// the main window keeps its action hidden meanwhile.
struct TUpdateCommands
{
    TCommandBody CheckUpdates;
    TCommandBody InstallUpdates;
};

TUpdateCommands UpdateCommands();
// One tick of the background check (never blocks the window).
void UpdateBackgroundWork();
// An update is downloaded and checked, ready to install.
bool UpdateReady();
