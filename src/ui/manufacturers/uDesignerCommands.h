#pragma once

#include "ui/common/uCommandHost.h"

// The system designer and the recreate dialog: both make a new project (see
// ProjectReplacingCommand). A body stays empty until its window is built, and the main window
// keeps its action hidden meanwhile.
struct TDesignerCommands
{
    TCommandBody RecreateAs;
    TCommandBody CreateMultiAxisSystem;
};

TDesignerCommands DesignerCommands();
