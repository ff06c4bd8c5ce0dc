#pragma once

#include "ui/common/uCommandHost.h"

#include <string>

class TFileFormat;
struct TFileDialogRequest;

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
    TCommandBody ExportXML;
    TCommandBody ExportHTML;
    TCommandBody ExportSpreadsheet;
};

TIoCommands IoCommands();

// The export of the registered format whose action has this name: the save dialog with the
// format's types and the suggested name, the format's questions, then the file. Empty when no
// registered format has the action.
TCommandBody FormatExportCommand(const std::string& actionName);

// The web order import: the unsaved-changes question, the file, then the order's project (none
// is open after a failed import).
TCommandBody WebOrderImportCommand();

// The save dialog of an export in the format.
TFileDialogRequest ExportDialogRequest(const TFileFormat& format, const std::string& suggestedName);
