#include "ui/reports/uReportCommands.h"

TReportCommands ReportCommands()
{
    // The print window is not built yet.
    return {};
}
