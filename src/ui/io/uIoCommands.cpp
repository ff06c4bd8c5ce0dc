#include "ui/io/uIoCommands.h"

TIoCommands IoCommands()
{
    // The CSV, spreadsheet, web-order and backup windows are not built yet; the interchangeable
    // core and lock roll imports have no function at all and stay hidden for good.
    return {};
}
