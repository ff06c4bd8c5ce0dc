// CSV files and the other calculator's backups from the command line: the same readers, imports
// and exports as the dialogs.
#include "cli.h"
#include "core/common/uFileNames.h"
#include "core/common/uPlatform.h"
#include "core/common/uTumbralException.h"
#include "core/io/uCsvExport.h"
#include "core/io/uCsvImport.h"
#include "core/io/uCutwiseImport.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"

#include <filesystem>

namespace {

// The column named on the command line: a name of the first line, or with --no-header its
// number from 1.
int Column(const TCsvTable& table, const std::string& name)
{
    // An optional column that was not given arrives as an empty name. It yields -1 without looking
    // at the table.
    if (name.empty())
        return -1;
    const int column = table.FindColumn(name);
    // An unknown column is reported as the user typed it.
    if (column < 0)
        throw TTumbralException("Cli_UnknownColumn", {name});
    return column;
}

TCliRun CsvShow(CLI::App& c)
{
    struct TArgs
    {
        std::string csv;
        bool noHeader = false;
    };

    auto a = std::make_shared<TArgs>();
    c.add_option("CSV", a->csv, "the CSV file")->required();
    c.add_flag("--no-header", a->noHeader, "the first line is a record (columns 1, 2, ...)");
    return [a] {
        // The header flag is the inverse of --no-header. table.Columns is printed as the first row
        // in both cases.
        const TCsvTable table = ReadCsvTable(a->csv, !a->noHeader);
        CliPrintRow(table.Columns);
        for (const auto& record : table.Records)
            CliPrintRow(record);
        return 0;
    };
}

TCliRun ImportCsv(CLI::App& c)
{
    struct TArgs
    {
        std::string path, csv, number, description, cuts, parent;
        bool keys = false, locks = false, noLocks = false, noHeader = false;
    };

    auto a = std::make_shared<TArgs>();
    CliProjectFile(c, a->path);
    c.add_option("CSV", a->csv, "the CSV file")->required();
    auto* keys = c.add_flag("--keys", a->keys, "import keys");
    auto* locks = c.add_flag("--locks", a->locks, "import locks");
    // CLI11 rejects --keys with --locks at parse time. Requiring one of them is checked in the
    // run.
    keys->excludes(locks);
    c.add_option("--number", a->number, "the number column")->option_text("COL")->required();
    c.add_option("--description", a->description, "the description column")->option_text("COL");
    c.add_option("--cuts", a->cuts, "the key cuts column (keys)")->option_text("COL");
    c.add_option("--parent", a->parent, "the parent key number column (keys)")->option_text("COL");
    c.add_flag("--no-locks", a->noLocks, "keys only: no locks and no assignments (keys)");
    c.add_flag("--no-header", a->noHeader, "the first line is a record (columns 1, 2, ...)");
    return [a] {
        // These checks happen after parsing, so they throw TUsageError: the usage is printed and
        // the exit code is 2.
        if (!a->keys && !a->locks)
            throw TUsageError("--keys or --locks is required");
        // For example, --locks with --parent is refused before the CSV is even read.
        if (a->locks && (!a->cuts.empty() || !a->parent.empty() || a->noLocks))
            throw TUsageError("--cuts, --parent and --no-locks belong to --keys");
        // The CSV is read before the project is opened, so a bad CSV never opens the project.
        const TCsvTable table = ReadCsvTable(a->csv, !a->noHeader);
        // The lambda captures table and a by reference. This works because CliWithProject calls it
        // before returning. Any exception from a lookup or an import closes the project without
        // saving.
        return CliWithProject(a->path, TCliAccess::Change, [&](TTumbralFile& file) {
            if (a->keys) {
                RCsvKeyColumns columns;
                // Columns are looked up only now, so an unknown column fails with the project
                // open, and it is closed unsaved.
                columns.Number = Column(table, a->number);
                columns.Description = Column(table, a->description);
                columns.Cuts = Column(table, a->cuts);
                columns.Parent = Column(table, a->parent);
                // The last argument is true unless --no-locks, so the import also makes locks and
                // assignments from the parent column.
                ImportCsvKeys(file, table, columns, !a->noLocks);
            } else {
                ImportCsvLocks(
                    file, table, Column(table, a->number), Column(table, a->description));
            }
            return 0;
        });
    };
}

TCliRun ExportCsvCommand(CLI::App& c)
{
    struct TArgs
    {
        std::string path, kind, out;
    };

    auto a = std::make_shared<TArgs>();
    CliProjectFile(c, a->path);
    c.add_option("KIND", a->kind, "keys | keysets | matrix")
        ->required()
        ->check(CLI::IsMember({"keys", "keysets", "matrix"}));
    c.add_option("OUT", a->out, "the file to write, or a folder for the proposed name")->required();
    return [a] {
        TCsvExportKind kind = TCsvExportKind::Keys;
        // The IsMember check already limited the word to one of the three at parse time.
        CsvExportKindOfWord(a->kind, kind);
        std::string written;
        int rc = CliWithProject(a->path, TCliAccess::Read, [&](TTumbralFile& file) {
            std::error_code ec;
            // A folder as OUT becomes folder/<proposed name>.csv. Through ec, a path that cannot
            // be examined gives false instead of throwing, so it is used as a file name.
            written = a->out;
            if (std::filesystem::is_directory(a->out, ec))
                written = (std::filesystem::path(a->out) / (CsvExportFileName(file, kind) + ".csv"))
                              .string();
            // Both checks run on the final path, so a proposed name that turns out to be the
            // project file is refused as well.
            CliCheckNewFile(written);
            CliCheckOutput(a->path, written);
            ExportCsv(file, kind, written);
            return 0;
        });
        // The path is printed only after the project is closed and the export returned 0.
        if (rc == 0)
            CliPrint(written);
        return rc;
    };
}

TCliRun ImportBackup(CLI::App& c)
{
    struct TArgs
    {
        std::string backup, path;
    };

    auto a = std::make_shared<TArgs>();
    c.add_option("BACKUP", a->backup, "the Cutwise backup file")->required();
    c.add_option("FILE", a->path, "the new project file")->required();
    return [a] {
        CliCheckNewFile(a->path);
        // As with design, an existing FILE is refused, so the import never overwrites.
        if (FileExists(a->path))
            throw TTumbralException("Cli_FileExists", {a->path});
        TTumbralFile& file = Global().ProjectFile();
        // The backup is loaded into the shared project object in memory. CliSaveNewProject then
        // writes FILE, closes the project and prints the path.
        ImportCutwiseBackup(a->backup, file);
        return CliSaveNewProject(file, a->path);
    };
}

// Each registrar below is a namespace-scope constant, so its command is registered during static
// initialization.
const TCliRegistrar regCsvShow("csv-show",
                               "Show a CSV file as the import reads it: the column names, then one "
                               "line per record (tab-separated, escaped).",
                               CsvShow);

const TCliRegistrar regImportCsv(
    "import-csv",
    "Import keys (--keys: with locks and assignments from the parent column unless --no-locks) or "
    "locks (--locks) from a CSV file into FILE. COL is a column name of the first line, or 1, 2, "
    "... with --no-header. All or nothing.",
    ImportCsv);

const TCliRegistrar regExportCsv(
    "export-csv",
    "Write the keys, the key sets (locks with part numbers and pin charts) or the key matrix of "
    "FILE as CSV to OUT; a folder as OUT receives the proposed name. Prints the path written.",
    ExportCsvCommand);

const TCliRegistrar regImportBackup("import-backup",
                                    "Make the new project FILE from a Cutwise backup (never "
                                    "overwrites). Prints the path written.",
                                    ImportBackup);

} // namespace
