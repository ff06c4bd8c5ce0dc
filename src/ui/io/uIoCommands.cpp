/*
 * Builds the main window's import and export command bodies. Each is a function on a TCommandHost
 * that first checks that a project is open, or that changes are saved. It then runs a window or
 * file dialog and reports the written or imported file's name on the status line.
 * ExportDialogRequest builds the shared save-dialog request from a registered file format.
 * FormatExportCommand and WebOrderImportCommand produce bodies that skip the export or import on
 * any cancelled step.
 */
#include "ui/io/uIoCommands.h"

#include "core/common/TumbralTranslate.h"
#include "core/common/uPrompts.h"
#include "core/common/uTumbralException.h"
#include "core/io/uFileFormats.h"
#include "core/io/uWebOrderImport.h"
#include "core/shell/uGlobal.h"
#include "core/shell/uRecentProjects.h"
#include "core/storage/uTumbralFile.h"
#include "ui/common/uFileDialogs.h"
#include "ui/io/ufrmExportCSV.h"
#include "ui/io/ufrmExportSpreadsheet.h"
#include "ui/io/ufrmImportCutwise.h"
#include "ui/io/ufrmImportSpreadsheet.h"

#include <filesystem>

TIoCommands IoCommands()
{
    // The interchangeable core and lock roll imports have no function at all and stay hidden for
    // good.
    TIoCommands commands;
    // The status line is set only when the window was accepted and recorded a file. Closing with
    // Abort shows nothing.
    commands.ExportCSV = [](TCommandHost& host) {
        if (!Global().ProjectFile().IsOpen())
            return;
        TfrmExportCSV form(host.CommandParent());
        if (form.exec() == QDialog::Accepted && !form.Written().empty())
            host.ShowStatus(
                TumbralFormat(Translate("Status_Exported"),
                              {std::filesystem::path(form.Written()).filename().string()}));
    };
    commands.ImportCutwise = ProjectReplacingCommand(
        [](QWidget* parent) { TfrmTumbralBase::Execute<TfrmImportCutwise>(parent); });
    commands.ImportJson = WebOrderImportCommand();
    // An action with no writable format yields an empty body here, which leaves that export
    // hidden.
    commands.ExportXML = FormatExportCommand("actExportXML");
    commands.ExportHTML = FormatExportCommand("actExportHTML");
    commands.ImportSpreadsheet = ProjectReplacingCommand([](QWidget* parent) {
        TfrmImportSpreadsheet form(parent);
        form.exec();
    });
    commands.ExportSpreadsheet = [](TCommandHost& host) {
        if (!Global().ProjectFile().IsOpen())
            return;
        // A null job asks the window for the whole project's keys and locks, not one job's lines.
        TfrmExportSpreadsheet form(nullptr, host.CommandParent());
        if (form.exec() == QDialog::Accepted)
            host.ShowStatus(
                TumbralFormat(Translate("Status_Exported"),
                              {std::filesystem::path(form.Written()).filename().string()}));
    };
    // ImportIC and ImportLockroll are never assigned and stay empty bodies.
    return commands;
}

TFileDialogRequest ExportDialogRequest(const TFileFormat& format, const std::string& suggestedName)
{
    TFileDialogRequest request;
    request.Name = format.DialogName();
    request.Save = true;
    // Filters are joined in Qt's ";;" form; two filters give e.g. "CSV (*.csv);;Text (*.txt)".
    for (const RFileFilter& filter : format.Filters()) {
        if (!request.Filter.empty())
            request.Filter += ";;";
        request.Filter += filter.Name + " (" + filter.Patterns + ")";
    }
    request.DefaultSuffix = format.DefaultExtension();
    request.Directory = OpenDialogFolder(Global());
    request.SuggestedName = suggestedName;
    return request;
}

TCommandBody FormatExportCommand(const std::string& actionName)
{
    // The format is looked up once, when the body is built, and the body keeps that pointer, so
    // the registered format must outlive the command.
    const TFileFormat* format = FindFormatByAction(actionName);
    if (!format || !format->CanWrite())
        return {};
    return [format](TCommandHost& host) {
        TTumbralFile& file = Global().ProjectFile();
        if (!file.IsOpen())
            return;
        const std::string chosen = GlobalFileDialogs().Choose(
            host.CommandParent(),
            ExportDialogRequest(*format, ExportFileSuggestion(file, format->DefaultExtension())));
        if (chosen.empty())
            return;
        RFormatOptions options;
        // The path is chosen before the format's own questions. Cancelling either step returns
        // without writing and without a status message.
        if (!format->AskOptions(GlobalPrompts(), options))
            return;
        ExportToFile(*format, file, chosen, options);
        host.ShowStatus(TumbralFormat(Translate("Status_Exported"),
                                      {std::filesystem::path(chosen).filename().string()}));
    };
}

TCommandBody WebOrderImportCommand()
{
    return [](TCommandHost& host) {
        // The unsaved-changes question comes before any file dialog, so declining it leaves the
        // open project untouched.
        if (!host.CheckSaved())
            return;
        const TFileFormat& format = WebOrderFileFormat();
        // An open dialog: Save and DefaultSuffix are left unset, unlike the export requests.
        TFileDialogRequest request;
        request.Name = format.DialogName();
        for (const RFileFilter& filter : format.Filters()) {
            if (!request.Filter.empty())
                request.Filter += ";;";
            request.Filter += filter.Name + " (" + filter.Patterns + ")";
        }
        request.Directory = OpenDialogFolder(Global());
        // A cancelled choice leaves the open project as it is.
        const std::string chosen = GlobalFileDialogs().Choose(host.CommandParent(), request);
        if (chosen.empty())
            return;
        // The reference capture is only sound as long as ReplaceProject runs the lambda before
        // this body returns and chosen goes out of scope.
        host.ReplaceProject([&] { ImportWebOrder(chosen); });
        host.ShowStatus(TumbralFormat(Translate("Status_ImportedOrder"),
                                      {std::filesystem::path(chosen).filename().string()}));
    };
}
