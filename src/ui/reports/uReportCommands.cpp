#include "ui/reports/uReportCommands.h"

TReportCommands ReportCommands()
{
    // The print window and the HTML and XML writers are not built yet.
    return {};
}
