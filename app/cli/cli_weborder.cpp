// Web orders and key-machine files from the command line: a new project from an order, the
// machine cards of a project's type, and the SSI file of a job.
#include "cli.h"
#include "core/common/uPlatform.h"
#include "core/common/uTumbralException.h"
#include "core/engine/uSystemType.h"
#include "core/io/uSSIExport.h"
#include "core/io/uWebOrderImport.h"
#include "core/jobs/uTumbralJob.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"

#include <filesystem>
#include <memory>
#include <string>

namespace {

// ORDER and FILE are both required positionals. The run checks the target before it reads the
// order.
TCliRun ImportOrder(CLI::App& c)
{
    struct TArgs
    {
        std::string order, path;
    };

    auto a = std::make_shared<TArgs>();
    c.add_option("ORDER", a->order, "the web order (a JSON file)")->required();
    c.add_option("FILE", a->path, "the new project file")->required();
    return [a] {
        // CliCheckNewFile runs first, then the explicit existence test, so an existing FILE is
        // refused with Cli_FileExists and never overwritten. Both checks run before the order is
        // imported, so a bad target fails without touching the project.
        CliCheckNewFile(a->path);
        if (FileExists(a->path))
            throw TTumbralException("Cli_FileExists", {a->path});
        // The order is imported into the global project file, and that same file object is then
        // saved under the new path.
        ImportWebOrder(a->order);
        TTumbralFile& file = Global().ProjectFile();
        return CliSaveNewProject(file, a->path);
    };
}

TCliRun SSICards(CLI::App& c)
{
    // The project argument is registered through CliProjectFile, and the path it returns is
    // captured by value for the run.
    auto path = CliProjectFile(c);
    return [path] {
        // The project is opened read-only. One row is printed per machine card of its system type,
        // so a type without cards prints nothing and still exits 0.
        return CliWithProject(*path, TCliAccess::Read, [](TTumbralFile& f) {
            for (const RSSICard& card : SSICardsOf(CliSystemType(f)))
                CliPrintRow({card.Name, card.CardNumber, card.AxisInfo, card.AxisOrder});
            return 0;
        });
    };
}

TCliRun ExportSSI(CLI::App& c)
{
    struct TArgs
    {
        std::string path, out, card;
        int64_t job = 0;
    };

    auto a = std::make_shared<TArgs>();
    // This overload binds the project path straight into a->path, next to the other arguments.
    CliProjectFile(c, a->path);
    c.add_option("JOB", a->job, "the job's id (see jobs)")->required();
    c.add_option("OUT", a->out, "the file to write, or a folder for the proposed name")->required();
    c.add_option("--card", a->card, "a card's name or the start of it, or a card number")
        ->option_text("TEXT");
    return [a] {
        // The written path is held outside the project callback so it can be printed after the
        // project is closed, and only when the callback returned 0.
        std::string written;
        const int rc = CliWithProject(a->path, TCliAccess::Read, [&](TTumbralFile& f) {
            const std::vector<RSSICard> cards = SSICardsOf(CliSystemType(f));
            // A system type without cards is refused before the job is loaded or any file is
            // touched.
            if (cards.empty())
                throw TTumbralException("Error_SSINoCards");
            TTumbralJob job(f);
            job.Load(a->job);
            const RSSISelection card = SelectSSICard(cards, a->card);
            std::error_code ec;
            // If OUT is an existing folder, the proposed name is appended, e.g. OUT "exports"
            // gives "exports/<suggested name>". Any error from is_directory is swallowed into ec,
            // so a path that cannot be examined is used as a file name.
            written = std::filesystem::is_directory(a->out, ec)
                          ? (std::filesystem::path(a->out) / SSIFileSuggestion(f)).string()
                          : a->out;
            // Both checks run on the final path, after the folder case has been resolved, and
            // before WriteSSIFile creates anything.
            CliCheckNewFile(written);
            CliCheckOutput(a->path, written);
            WriteSSIFile(job, card, written);
            return 0;
        });
        if (rc == 0)
            CliPrint(written);
        return rc;
    };
}

const TCliRegistrar regImportOrder(
    "import-order",
    "Make a new project from a web order (JSON) and save it as FILE (never overwrites): the "
    "preset's system type, the customer's details, hardware, keys, locks and links; no cuts.",
    ImportOrder);

const TCliRegistrar regSSICards("ssi-cards",
                                "List the SSI machine cards of the project's system type: name, "
                                "card number, axis info, axis order (tab-separated).",
                                SSICards);

const TCliRegistrar regExportSSI(
    "export-ssi",
    "Write the SSI key-machine file of job JOB as OUT (a file, or a folder that receives the "
    "proposed name); --card chooses the card as the export window does (default: the first). "
    "Prints the path written.",
    ExportSSI);

} // namespace
