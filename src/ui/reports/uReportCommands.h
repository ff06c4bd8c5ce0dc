#pragma once

#include "ui/common/uCommandHost.h"

// The main window's printing of the open project (the HTML and XML exports are export formats,
// see uIoCommands). A body stays empty until its window is built, and the main window keeps its
// action hidden meanwhile.
struct TReportCommands
{
    TCommandBody Print;
};

TReportCommands ReportCommands();
