#pragma once

#include "ui/common/uCommandHost.h"

// The main window's printing and its HTML and XML exports of the open project. A body stays
// empty until its window is built, and the main window keeps its action hidden meanwhile.
struct TReportCommands
{
    TCommandBody Print;
    TCommandBody ExportHTML;
    TCommandBody ExportXML;
};

TReportCommands ReportCommands();
