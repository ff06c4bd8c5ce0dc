// Commands on workbooks (xlsx, ods, xls): what the import wizard finds in a sheet, the import
// itself, and the workbook export of a project or a job.
#include "cli.h"
#include "core/common/uPlatform.h"
#include "core/common/uTumbralException.h"
#include "core/io/uSheetExport.h"
#include "core/io/uSheetImport.h"
#include "core/io/uWorkbook.h"
#include "core/jobs/uTumbralJob.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// The sheet of that name, or the last one (the wizard's choice on opening).
const TWorksheet& ChooseSheet(const TWorkbook& book, const std::string& name, bool named)
{
    // With --sheet, the first sheet with exactly that name wins, and no match throws
    // Error_SheetNotFound. Without it, the last sheet is used, and an empty workbook throws the
    // same error with the empty name.
    if (named) {
        for (const TWorksheet& s : book.Sheets)
            if (s.Name == name)
                return s;
        throw TTumbralException("Error_SheetNotFound", {name});
    }
    if (book.Sheets.empty())
        throw TTumbralException("Error_SheetNotFound", {name});
    return book.Sheets.back();
}

std::string CornerRef(int32_t row, int32_t col)
{
    // A negative row or column means that corner was not found, and the reference is printed as an
    // empty cell.
    return row < 0 || col < 0 ? std::string() : CellRef(row, col);
}

struct TSheetArgs
{
    std::string workbook, sheet, letter;
    CLI::Option* sheetOption = nullptr;

    void Add(CLI::App& c)
    {
        c.add_option("WORKBOOK", workbook, "the workbook (xlsx, ods or xls)")->required();
        // The option pointer is kept so that callers can tell an absent --sheet from an explicit
        // empty name.
        sheetOption = c.add_option("--sheet", sheet, "the worksheet (default: the last)")
                          ->option_text("NAME");
        c.add_option("--letter", letter, "the mark (default: found in the sheet)")
            ->option_text("L");
    }
};

TCliRun SheetInfo(CLI::App& c)
{
    struct TArgs : TSheetArgs
    {
        bool cells = false;
    };

    auto a = std::make_shared<TArgs>();
    a->Add(c);
    c.add_flag("--cells", a->cells, "also every filled cell, row by row");
    return [a] {
        auto book = ReadWorkbook(a->workbook);
        // All sheet names are printed before a sheet is chosen, so even a wrong --sheet lists them
        // before the error.
        for (const TWorksheet& s : book->Sheets)
            CliPrintRow({"sheet", s.Name});
        const TWorksheet& sheet = ChooseSheet(*book, a->sheet, a->sheetOption->count() > 0);
        // An empty --letter leaves it to AnalyseSheet to find the mark in the sheet.
        const RSheetMatrix m = AnalyseSheet(sheet, a->letter, a->workbook);
        CliPrintRow({"letter", m.Letter});
        CliPrintRow({"top-left", CornerRef(m.FirstRow, m.FirstCol)});
        CliPrintRow({"bottom-right", CornerRef(m.LastRow, m.LastCol)});
        if (a->cells)
            for (const RCell& cell : sheet.Cells())
                CliPrintRow({CellRef(cell.Row, cell.Col), cell.Text});
        return 0;
    };
}

// Splits the list on commas, and each piece must parse as a role. For example,
// "number,-,description" gives three roles, while an empty list gives none.
std::vector<TSheetRole> ParseRoles(const std::string& list, bool locks)
{
    std::vector<TSheetRole> roles;
    if (list.empty())
        return roles;
    size_t pos = 0;
    // The <= bound means a trailing comma yields a final empty piece, which is handed to
    // ParseSheetRole. The loop ends once pos moves past the last comma's piece.
    while (pos <= list.size()) {
        size_t end = list.find(',', pos);
        if (end == std::string::npos)
            end = list.size();
        TSheetRole role;
        if (!ParseSheetRole(list.substr(pos, end - pos), locks, role))
            throw TUsageError("unknown role \"" + list.substr(pos, end - pos) + "\"");
        roles.push_back(role);
        pos = end + 1;
    }
    return roles;
}

void ParseCorner(const std::string& text, const char* option, int32_t& row, int32_t& col)
{
    // A bad reference throws TUsageError that names the option and the text.
    if (!ParseCellRef(text, row, col))
        throw TUsageError(std::string(option) + ": not a cell reference: " + text);
}

TCliRun ImportSheetCommand(CLI::App& c)
{
    struct TArgs : TSheetArgs
    {
        std::string path, topLeft, bottomRight, keyRoles, lockRoles;
        int64_t preset = 0;
        bool swap = false;
    };

    auto a = std::make_shared<TArgs>();
    a->Add(c);
    c.add_option("FILE", a->path, "the new project file")->required();
    c.add_option("--preset", a->preset, "the preset's id (see presets)")
        ->option_text("ID")
        ->required();
    c.add_option("--top-left", a->topLeft, "the matrix's first cell (default: found)")
        ->option_text("REF");
    c.add_option("--bottom-right", a->bottomRight, "the matrix's last cell (default: found)")
        ->option_text("REF");
    c.add_flag("--swap", a->swap, "keys along the rows, locks along the columns");
    c.add_option("--key-roles",
                 a->keyRoles,
                 "the key header lines' roles in line order: -, number, description, quantity")
        ->option_text("LIST");
    c.add_option("--lock-roles",
                 a->lockRoles,
                 "the lock header lines' roles: -, number, description, quantity, part")
        ->option_text("LIST");
    return [a] {
        RSheetImport options;
        options.PresetId = a->preset;
        options.Swapped = a->swap;
        options.KeyRoles = ParseRoles(a->keyRoles, false);
        options.LockRoles = ParseRoles(a->lockRoles, true);
        // -1 means "not given", so the corner that AnalyseSheet finds is kept.
        int32_t r0 = -1, c0 = -1, r1 = -1, c1 = -1;
        // Corner references are parsed before any file checks or workbook reading, so malformed
        // options fail first.
        if (!a->topLeft.empty())
            ParseCorner(a->topLeft, "--top-left", r0, c0);
        if (!a->bottomRight.empty())
            ParseCorner(a->bottomRight, "--bottom-right", r1, c1);
        CliCheckNewFile(a->path);
        // An existing target throws Cli_FileExists, so no file is ever overwritten.
        if (FileExists(a->path))
            throw TTumbralException("Cli_FileExists", {a->path});

        auto book = ReadWorkbook(a->workbook);
        const TWorksheet& sheet = ChooseSheet(*book, a->sheet, a->sheetOption->count() > 0);
        options.Matrix = AnalyseSheet(sheet, a->letter, a->workbook);
        // Each corner given replaces both row and column of the found corner, independently of the
        // other corner.
        if (r0 >= 0) {
            options.Matrix.FirstRow = r0;
            options.Matrix.FirstCol = c0;
        }
        if (r1 >= 0) {
            options.Matrix.LastRow = r1;
            options.Matrix.LastCol = c1;
        }
        // The matrix is checked after the overrides, so a bad pair of corners is rejected here.
        if (!SheetMatrixUsable(options.Matrix))
            throw TTumbralException("Error_SheetMatrixUnusable");
        const TSheetLayout layout(sheet, options.Matrix, options.Swapped);
        // Fewer roles than header lines are allowed, and the rest are unused. More roles than
        // lines throws TUsageError with both line counts.
        if (options.KeyRoles.size() > static_cast<size_t>(layout.HeaderLineCount(false))
            || options.LockRoles.size() > static_cast<size_t>(layout.HeaderLineCount(true)))
            throw TUsageError("more roles than header lines (keys "
                              + std::to_string(layout.HeaderLineCount(false)) + ", locks "
                              + std::to_string(layout.HeaderLineCount(true)) + ")");
        // The import fills the global project object, and CliSaveNewProject writes it to FILE and
        // supplies the exit code.
        TTumbralFile& file = Global().ProjectFile();
        ImportSheet(sheet, options, file);
        return CliSaveNewProject(file, a->path);
    };
}

TCliRun ExportSheet(CLI::App& c)
{
    struct TArgs
    {
        std::string path, out;
        int64_t job = 0;
        CLI::Option* jobOption = nullptr;
    };

    auto a = std::make_shared<TArgs>();
    CliProjectFile(c, a->path);
    c.add_option("OUT", a->out, "the xlsx file to write")->required();
    a->jobOption = c.add_option("--job", a->job, "a job's id: its lines with their quantities")
                       ->option_text("JOB");
    return [a] {
        CliCheckNewFile(a->out);
        CliCheckOutput(a->path, a->out);
        // Captures by reference because CliWithProject runs the lambda before returning rc.
        const int rc = CliWithProject(a->path, TCliAccess::Read, [&](TTumbralFile& f) {
            // With --job, the job with that id is loaded and its lines are exported; otherwise
            // nullptr exports the whole project.
            if (a->jobOption->count() > 0) {
                TTumbralJob job(f);
                job.Load(a->job);
                ExportSpreadsheet(f, &job, a->out);
            } else {
                ExportSpreadsheet(f, nullptr, a->out);
            }
            return 0;
        });
        // The output path is printed only when the export returned 0.
        if (rc == 0)
            CliPrint(a->out);
        return rc;
    };
}

const TCliRegistrar regSheetInfo(
    "sheet-info",
    "List the worksheets of a workbook (\"sheet\" and the name), then for the chosen one the "
    "mark (\"letter\") and the matrix corners (\"top-left\", \"bottom-right\") as the import "
    "wizard finds them; with --cells every filled cell as reference and text.",
    SheetInfo);
const TCliRegistrar regImportSheet(
    "import-sheet",
    "Make a new project from the key-lock matrix of a worksheet, as the spreadsheet import does, "
    "and save it as FILE (never overwrites). LIST names each header line's role in line order, "
    "separated by commas (\"number,-,description\"); lines not named are not used.",
    ImportSheetCommand);
const TCliRegistrar regExportSheet(
    "export-sheet",
    "Write the project (or with --job a job's lines and quantities) as an xlsx workbook of three "
    "sheets: general details, keys and locks.",
    ExportSheet);

} // namespace
