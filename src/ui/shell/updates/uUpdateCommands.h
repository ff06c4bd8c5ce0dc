#pragma once

#include "ui/common/uCommandHost.h"

class TUpdates;

// The update check: its window, installing a downloaded update, and the background work the
// main window's timer drives once a minute.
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

// The program's one update state, configured from the settings; made on first use. Its worker
// is stopped and waited for when the application quits, before the global object it writes
// settings to goes away.
TUpdates& ProgramUpdates();
// Ends the state now (stopping its worker); the next ProgramUpdates makes a fresh one.
void EndProgramUpdates();
