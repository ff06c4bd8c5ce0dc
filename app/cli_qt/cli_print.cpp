// tumbral-cli print: the printed report of the project, a release or a job as a PDF file, drawn
// by the same report engine as the print window.
#include "cli.h"
#include "core/common/uFileNames.h"
#include "core/common/uTumbralException.h"
#include "core/jobs/uTumbralJob.h"
#include "core/reports/uPrintReport.h"
#include "core/reports/uReleaseReader.h"
#include "core/storage/uTumbralFile.h"
#include "ui/reports/uQtPrintDevice.h"

#include <QApplication>
#include <QPageSize>
#include <QPrinter>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <system_error>

#include <unistd.h>

namespace {

// paper defaults to "A4". release and job stay 0 unless given; whether they are used is decided by
// the option counts, not by their values.
struct TPrintArgs
{
    std::string path, pdf, sections, firstKey, lastKey, firstLock, lastLock, paper = "A4";
    int32_t release = 0;
    int64_t job = 0;
};

// The sections named in a comma-separated list; a wrong name or notes without the title page
// is wrong usage.
TPrintSections ParseSections(const std::string& list)
{
    TPrintSections s;
    // TitlePage, Keys and Locks are cleared, so only the listed ones print. The other sections
    // keep the defaults of TPrintSections until named.
    s.TitlePage = s.Keys = s.Locks = false;
    std::stringstream in(list);
    std::string name;
    // The list is split on ',' with no trimming. "title,,keys" yields an empty name and " keys"
    // keeps its space; both are refused as unknown sections.
    while (std::getline(in, name, ',')) {
        if (name == "title")
            s.TitlePage = true;
        else if (name == "notes")
            s.SystemNotes = true;
        else if (name == "keys")
            s.Keys = true;
        else if (name == "locks")
            s.Locks = true;
        else if (name == "totals")
            s.HardwareTotals = true;
        else if (name == "matrix")
            s.KeyingMatrix = true;
        else
            throw TUsageError("--sections: unknown section \"" + name
                              + "\" (title, notes, keys, locks, totals, matrix)");
    }
    if (s.SystemNotes && !s.TitlePage)
        throw TUsageError("--sections: notes print on the title page; add title");
    return s;
}

// The position of a number box's text among the numbers to print; a number that is not there
// is refused rather than read as "from the first" or "to the last".
int Position(const std::vector<std::string>& numbers, const std::string& text, const char* code)
{
    // An empty box means no bound and gives -1.
    if (text.empty())
        return -1;
    const int at = TPrintReport::FindNumber(numbers, text);
    if (at < 0)
        throw TTumbralException(code, {text});
    return at;
}

// Renders into a file beside the target and hands back its bytes; the file is removed.
std::string RenderPdf(TTumbralFile& f, const TPrintArgs& a, bool release, bool job, int& pages)
{
    namespace fs = std::filesystem;
    // The temporary file sits in the target's folder, or in "." for a bare name such as "out.pdf".
    fs::path dir = fs::path(a.pdf).parent_path();
    if (dir.empty())
        dir = ".";
    std::string pattern = (dir / ".tumbral-print-XXXXXX").string();
    // mkstemp replaces XXXXXX and creates the file. The descriptor is closed at once because
    // QPrinter writes to the file by name.
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        throw TTumbralException("Cli_CannotWrite", {a.pdf, std::strerror(errno)});
    close(fd);
    const std::string temp = pattern;

    // The destructor removes the temporary file on every exit from this function, including thrown
    // errors.
    struct TRemove
    {
        std::string name;

        ~TRemove() { std::remove(name.c_str()); }
    } remove{temp};

    QPrinter printer(QPrinter::HighResolution);
    printer.setResolution(1200);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(temp));
    // Any paper other than "Letter" prints as A4; the option check admits only these two values.
    printer.setPageSize(QPageSize(a.paper == "Letter" ? QPageSize::Letter : QPageSize::A4));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    printer.setFullPage(true);

    // The job is declared outside the block so that it outlives the report that refers to it.
    std::unique_ptr<TTumbralJob> theJob;
    {
        // The device and the report are destroyed at the end of this block, before the temporary
        // file is read back.
        TQtPrintDevice device(printer);
        TPrintReport report(f, device);
        // Default sections depend on whether a job or a release is printed. --sections replaces
        // them all when given.
        report.Sections = TPrintSections::ForCaller(job, release);
        if (job) {
            theJob = std::make_unique<TTumbralJob>(f);
            theJob->Load(a.job);
            report.UseJob(*theJob);
        } else if (release) {
            // In release mode, the release's number, date, notes, keys and locks replace the
            // project's content in the report.
            RReleaseContent content = ReadReleaseContent(f, a.release);
            report.ReleaseMode = true;
            report.ReleaseNumber = std::to_string(content.Number);
            report.ReleaseDate = content.Date;
            report.ReleaseNotes = content.Notes;
            report.Keys = std::move(content.Keys);
            report.Locks = std::move(content.Locks);
        } else {
            report.UseProject();
        }
        if (!a.sections.empty())
            report.Sections = ParseSections(a.sections);
        // The bounds are looked up after the mode is set, because the report's key and lock
        // numbers depend on the mode. A number that is not found is refused.
        report.FirstKey = Position(report.KeyNumbers(), a.firstKey, "Cli_PrintKeyNotFound");
        report.LastKey = Position(report.KeyNumbers(), a.lastKey, "Cli_PrintKeyNotFound");
        report.FirstLock = Position(report.LockNumbers(), a.firstLock, "Cli_PrintLockNotFound");
        report.LastLock = Position(report.LockNumbers(), a.lastLock, "Cli_PrintLockNotFound");
        pages = report.Print();
        // A report that produced no pages is an error, not an empty PDF.
        if (pages == 0)
            throw TTumbralException("Print.NothingToPrint");
    }
    std::ifstream in(temp, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    // A failed read, or an empty file, is reported as Cli_CannotWrite for the target.
    if (!in || bytes.str().empty())
        throw TTumbralException("Cli_CannotWrite", {a.pdf, "PDF"});
    return bytes.str();
}

int Print(const TPrintArgs& a, bool release, bool job)
{
    // Both checks run before Qt is started and before the project is opened.
    CliCheckNewFile(a.pdf);
    CliCheckOutput(a.path, a.pdf);
    // Fonts but no display.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // argc and argv are static because the application object keeps referring to them while it
    // lives.
    static int argc = 1;
    static char name[] = "tumbral-cli";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<QApplication> app;
    // Any existing application instance is reused.
    if (!QCoreApplication::instance())
        app = std::make_unique<QApplication>(argc, argv);

    std::string pdf;
    int pages = 0;
    // The PDF bytes are kept in memory, and the target is written only after the project callback
    // has returned. A render failure therefore never reaches WriteFileReplacing.
    CliWithProject(a.path, TCliAccess::Read, [&](TTumbralFile& f) {
        pdf = RenderPdf(f, a, release, job, pages);
        return 0;
    });
    try {
        WriteFileReplacing(a.pdf, pdf);
    } catch (const std::system_error& e) {
        throw TTumbralException("Cli_CannotWrite", {a.pdf, e.code().message()});
    }
    // Two lines go to the output: the PDF's path, then the page count.
    CliPrint(a.pdf);
    CliPrint(std::to_string(pages));
    return 0;
}

TCliRun PrintCommand(CLI::App& c)
{
    auto a = std::make_shared<TPrintArgs>();
    CliProjectFile(c, a->path);
    c.add_option("--pdf", a->pdf, "the PDF file to write")->option_text("OUT")->required();
    CLI::Option* release =
        c.add_option("--release", a->release, "print this release")->option_text("N");
    // --job excludes --release. With neither given, the project itself is printed.
    CLI::Option* job =
        c.add_option("--job", a->job, "print this job")->option_text("JOB")->excludes(release);
    c.add_option("--sections",
                 a->sections,
                 "comma-separated: title, notes, keys, locks, totals, matrix (default: title, "
                 "keys and locks; notes without job or release; totals with a job)")
        ->option_text("LIST");
    c.add_option("--first-key", a->firstKey, "the first key to print")->option_text("K");
    c.add_option("--last-key", a->lastKey, "the last key to print")->option_text("K");
    c.add_option("--first-lock", a->firstLock, "the first lock to print")->option_text("L");
    c.add_option("--last-lock", a->lastLock, "the last lock to print")->option_text("L");
    c.add_option("--paper", a->paper, "the paper size (default A4)")
        ->option_text("A4|Letter")
        ->check(CLI::IsMember({"A4", "Letter"}));
    // Release and job modes are chosen by whether their options were given, so "--release 0" still
    // selects release mode.
    return [a, release, job] { return Print(*a, release->count() > 0, job->count() > 0); };
}

const TCliRegistrar regPrint("print",
                             "Print the report of the project, a release or a job to a PDF "
                             "file; prints the file's name and its number of pages.",
                             PrintCommand);

} // namespace
