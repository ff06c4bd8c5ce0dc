#pragma once

#include "ui/common/uCommandHost.h"

// The main window's import and export commands. An import makes a new project (see
// ProjectReplacingCommand); an export writes the open one. A body stays empty until its window
// is built, and the main window keeps its action hidden meanwhile.
struct TIoCommands
{
    TCommandBody ImportCutwise;
    TCommandBody ImportJson;
    TCommandBody ImportSpreadsheet;
    TCommandBody ImportIC;
    TCommandBody ImportLockroll;
    TCommandBody ExportCSV;
    TCommandBody ExportSpreadsheet;
};

TIoCommands IoCommands();
