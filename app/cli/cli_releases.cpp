// Commands on releases: what a release would take, making one, the list, what one froze, the
// differences between two states, its CSV, its notes, rolling back, and the key matrix's unlock
// and revert of a cylinder.
#include "cli.h"
#include "core/common/uTumbralException.h"
#include "core/engine/uSystemType.h"
#include "core/io/uReleaseExport.h"
#include "core/storage/uTumbralFile.h"

#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A release number that names a release of the file.
void CheckRelease(TTumbralFile& f, int32_t release)
{
    // The release record is read only to test whether it exists; a false result becomes
    // Error_NoSuchRelease carrying the number.
    RRelease r;
    if (!f.ReadRelease(release, r))
        throw TTumbralException("Error_NoSuchRelease", {std::to_string(release)});
}

// Holds the arguments shared by show, notes and rollback: the project path and the required
// release number N.
struct TReleaseArgs
{
    std::string path;
    int32_t release = 0;
};

// Registers the project file and N on the subcommand and returns the object the closure will read
// after parsing.
std::shared_ptr<TReleaseArgs> ReleaseArgs(CLI::App& c)
{
    auto a = std::make_shared<TReleaseArgs>();
    CliProjectFile(c, a->path);
    c.add_option("N", a->release, "the release's number (see release list)")->required();
    return a;
}

TCliRun Status(CLI::App& c)
{
    auto path = CliProjectFile(c);
    return [path] {
        return CliWithProject(*path, TCliAccess::Read, [](TTumbralFile& f) {
            const RReleaseCounts n = f.CountReleaseChanges();
            // Prints the six counters as name=value lines in this fixed order, one line each.
            for (const auto& [name, value] : std::vector<std::pair<const char*, int64_t>>{
                     {"NewKeys", n.NewKeys},
                     {"AlteredKeys", n.AlteredKeys},
                     {"NewLocks", n.NewLocks},
                     {"RePinLocks", n.RePinLocks},
                     {"BadKeys", n.BadKeys},
                     {"BadLocks", n.BadLocks},
                 })
                CliPrint(std::string(name) + "=" + std::to_string(value));
            return 0;
        });
    };
}

TCliRun Create(CLI::App& c)
{
    struct TArgs
    {
        std::string path, notes;
    };

    auto a = std::make_shared<TArgs>();
    CliProjectFile(c, a->path);
    c.add_option("--notes", a->notes, "the release's notes")->option_text("TEXT");
    return [a] {
        return CliWithProject(a->path, TCliAccess::Change, [a](TTumbralFile& f) {
            // The create dialog's rule.
            const RReleaseCounts n = f.CountReleaseChanges();
            // Bad keys or locks are checked before CanRelease, so a project with bad records and
            // nothing new reports the bad-record counts rather than "nothing to release".
            if (n.BadKeys > 0 || n.BadLocks > 0)
                throw TTumbralException("Cli_ReleaseBadRecords",
                                        {std::to_string(n.BadKeys), std::to_string(n.BadLocks)});
            if (!n.CanRelease())
                throw TTumbralException("Cli_ReleaseNothingToRelease");
            f.CreateRelease(a->notes);
            // After CreateRelease, the current release is read back and printed as the new
            // release's number.
            CliPrint(std::to_string(f.CurrentRelease()));
            return 0;
        });
    };
}

TCliRun List(CLI::App& c)
{
    auto path = CliProjectFile(c);
    return [path] {
        return CliWithProject(*path, TCliAccess::Read, [](TTumbralFile& f) {
            // One tab-separated row per release, in the order ReadReleases returns them, with the
            // date printed as stored.
            for (const RRelease& r : f.ReadReleases())
                CliPrintRow({std::to_string(r.release_id),
                             r.release_date,
                             std::to_string(r.key_count),
                             std::to_string(r.lock_count),
                             r.release_notes});
            return 0;
        });
    };
}

TCliRun Show(CLI::App& c)
{
    auto a = ReleaseArgs(c);
    return [a] {
        return CliWithProject(a->path, TCliAccess::Read, [a](TTumbralFile& f) {
            // The release number is validated before anything is printed, so an unknown N produces
            // no partial output.
            CheckRelease(f, a->release);
            TSystemType& type = CliSystemType(f);
            // Cuts are shown through the system type's KeyCutsDisplayText rather than in their
            // stored form.
            for (const RKey& k : f.ReadReleaseKeys(a->release))
                CliPrintRow(
                    {"key", k.key_number, k.key_description, type.KeyCutsDisplayText(k.key_cuts)});
            for (const RLock& l : f.ReadReleaseLocks(a->release)) {
                // A hardware_id of 0 skips the lookup. When there is no hardware record, the
                // part-number column is printed empty.
                const PHardware hw = l.hardware_id != 0 ? f.FindHardware(l.hardware_id) : nullptr;
                CliPrintRow({"lock",
                             l.lock_number,
                             l.lock_description,
                             l.lock_pinning,
                             hw ? hw->part_number : std::string()});
            }
            return 0;
        });
    };
}

TCliRun Diff(CLI::App& c)
{
    struct TArgs
    {
        std::string path;
        int32_t from = 0, to = 0;
    };

    auto a = std::make_shared<TArgs>();
    CliProjectFile(c, a->path);
    c.add_option("A", a->from, "the earlier release")->required();
    // When B is not given, to stays 0, and that 0 is what ReleaseDiff receives for the help text's
    // "the project now".
    c.add_option("B", a->to, "the later release (default: the project now)");
    return [a] {
        return CliWithProject(a->path, TCliAccess::Read, [a](TTumbralFile& f) {
            // Kind and Change index these tables directly, so their values must stay within 0..2
            // and in this order.
            static const char* const kKinds[] = {"key", "lock", "link"};
            static const char* const kChanges[] = {"added", "removed", "changed"};
            for (const RReleaseChange& ch : f.ReleaseDiff(a->from, a->to)) {
                std::vector<std::string> row{kKinds[ch.Kind], kChanges[ch.Change], ch.Number};
                // Only a link row gets a fourth column, the lock number.
                if (ch.Kind == RReleaseChange::rcLink)
                    row.push_back(ch.LockNumber);
                CliPrintRow(row);
            }
            return 0;
        });
    };
}

TCliRun Export(CLI::App& c)
{
    struct TArgs
    {
        std::string path, csv;
        int32_t release = 0;
        bool keys = false, locks = false;
    };

    auto a = std::make_shared<TArgs>();
    CliProjectFile(c, a->path);
    c.add_option("N", a->release, "the release's number")->required();
    CLI::Option* keys = c.add_flag("--keys", a->keys, "the keys the release froze");
    // excludes makes the parser reject both flags, but giving neither still parses. That is why
    // the closure tests keys == locks.
    c.add_flag("--locks", a->locks, "the locks the release froze")->excludes(keys);
    c.add_option("--csv", a->csv, "the CSV file to write")->option_text("OUT")->required();
    return [a] {
        if (a->keys == a->locks)
            throw TUsageError("expected --keys or --locks");
        // Both output checks run before the project is opened, so a bad CSV path fails without
        // reading the project.
        CliCheckNewFile(a->csv);
        CliCheckOutput(a->path, a->csv);
        return CliWithProject(a->path, TCliAccess::Read, [a](TTumbralFile& f) {
            // a->locks selects locks versus keys. The release number is passed straight on,
            // without CheckRelease.
            ExportReleaseCsv(f, a->release, a->locks, a->csv);
            CliPrint(a->csv);
            return 0;
        });
    };
}

TCliRun Notes(CLI::App& c)
{
    auto a = ReleaseArgs(c);
    // The notes text needs its own shared string because TReleaseArgs has no field for it; both
    // pointers are captured.
    auto text = std::make_shared<std::string>();
    c.add_option("TEXT", *text, "the new notes")->required();
    return [a, text] {
        return CliWithProject(a->path, TCliAccess::Change, [a, text](TTumbralFile& f) {
            CheckRelease(f, a->release);
            f.SetReleaseNotes(a->release, *text);
            return 0;
        });
    };
}

TCliRun Rollback(CLI::App& c)
{
    auto a = ReleaseArgs(c);
    return [a] {
        return CliWithProject(a->path, TCliAccess::Change, [a](TTumbralFile& f) {
            // The release number is not checked here first; RollBackToRelease alone handles N.
            f.RollBackToRelease(a->release);
            return 0;
        });
    };
}

// "release SUBCOMMAND ...": every subcommand registers apart (as "release job" does from the job
// commands); the one given runs.
TCliRun Release(CLI::App& c)
{
    // Exactly one subcommand must be given. If this closure itself runs, its exit code is 2.
    c.require_subcommand(1);
    return [] { return 2; };
}

// "FILE LOCK": the key matrix's unlock and revert of a cylinder, with the matrix's rules.
TCliRun LockCommand(CLI::App& c, bool revert)
{
    struct TArgs
    {
        std::string path, lock;
    };

    auto a = std::make_shared<TArgs>();
    CliProjectFile(c, a->path);
    c.add_option("LOCK", a->lock, "the lock's number")->required();
    return [a, revert] {
        return CliWithProject(a->path, TCliAccess::Change, [a, revert](TTumbralFile& f) {
            // The lock is found from the number given on the command line.
            PLock lock = CliLockByNumber(f, a->lock);
            if (!revert) {
                // Unlocking needs a positive lock_version; a lock at 0 or below throws
                // Cli_LockNotUnlocked.
                if (lock->lock_version <= 0)
                    throw TTumbralException("Cli_LockNotUnlocked", {lock->lock_number});
                f.UnlockLock(lock);
                return 0;
            }
            RLock released;
            // Reverting needs lock_version to be exactly 0. Because of the short-circuit,
            // ReadLockFromRelease is called only for such a lock, and a result of 0 from it also
            // throws Cli_LockNoReleasedState.
            if (lock->lock_version != 0 || f.ReadLockFromRelease(lock->lock_id, 0, released) == 0)
                throw TTumbralException("Cli_LockNoReleasedState", {lock->lock_number});
            f.RestoreLockFromRelease(lock->lock_id, 0);
            return 0;
        });
    };
}

// Each subcommand registrar attaches its command under "release".
const TCliSubcommandRegistrar regStatus("release",
                                        "status",
                                        "What a release would take: NewKeys=, AlteredKeys=, "
                                        "NewLocks=, RePinLocks=, BadKeys=, BadLocks= lines.",
                                        Status);
const TCliSubcommandRegistrar regCreate("release",
                                        "create",
                                        "Make a release of everything new or changed (refused "
                                        "with keys without cuts, locks without pinning, or "
                                        "nothing to release) and save; prints its number.",
                                        Create);
const TCliSubcommandRegistrar regList("release",
                                      "list",
                                      "List the releases: number, date as stored, key rows, lock "
                                      "rows (deletions counted), notes (tab-separated).",
                                      List);
const TCliSubcommandRegistrar regShow("release",
                                      "show",
                                      "What release N froze: key, number, description, cuts as "
                                      "shown; then lock, number, description, pinning, part "
                                      "number.",
                                      Show);
const TCliSubcommandRegistrar regDiff("release",
                                      "diff",
                                      "The state as of release A against that of B (default: "
                                      "now): key or lock, added/removed/changed, number; link, "
                                      "added/removed, key number, lock number.",
                                      Diff);
const TCliSubcommandRegistrar regExport("release",
                                        "export",
                                        "Write the keys or locks release N froze as CSV; prints "
                                        "the path written.",
                                        Export);
const TCliSubcommandRegistrar
    regNotes("release", "notes", "Replace the notes of release N and save.", Notes);
const TCliSubcommandRegistrar regRollback("release",
                                          "rollback",
                                          "Make keys, locks and links what they were in release "
                                          "N, remove it and every later release, and save.",
                                          Rollback);

const TCliRegistrar regRelease("release",
                               "Work on releases: status, create, list, show, diff, export, "
                               "notes, rollback, job (\"tumbral-cli release SUBCOMMAND --help\").",
                               Release);
// Unlock and revert share LockCommand, and each lambda fixes the revert flag.
const TCliRegistrar regUnlock("unlock-lock",
                              "Unlock a released cylinder (version 0: its keys and pinning may "
                              "change until the next release) and save.",
                              [](CLI::App& c) { return LockCommand(c, false); });
const TCliRegistrar regRevert("revert-lock",
                              "Put an unlocked cylinder back to its released pinning and keys "
                              "and save.",
                              [](CLI::App& c) { return LockCommand(c, true); });

} // namespace
