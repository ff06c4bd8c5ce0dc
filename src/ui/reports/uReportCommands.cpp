/*
 * Builds the print command. Pending saves are flushed, then a high-resolution printer is chosen in
 * the print dialog, where printing to a file is allowed. The print window is then shown over the
 * project's keys and locks.
 */
#include "ui/reports/uReportCommands.h"

#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"
#include "ui/reports/ufrmPrint.h"

#include <QPrintDialog>
#include <QPrinter>

TReportCommands ReportCommands()
{
    TReportCommands commands;
    commands.Print = [](TCommandHost& host) {
        // The report reads the project's details from the file: pending edits go there first.
        Global().ProjectFile().FlushPendingSaves();
        QPrinter printer(QPrinter::HighResolution);
        QPrintDialog dialog(&printer, host.CommandParent());
        dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
        // Cancelling the dialog ends the command before any print window is built.
        if (dialog.exec() != QDialog::Accepted)
            return;
        TfrmPrint form(&printer, host.CommandParent());
        form.UseProject();
        form.exec();
    };
    return commands;
}
