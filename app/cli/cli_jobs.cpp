// Commands on jobs: the job list, one job's settings, lines, quantities and stamped instances,
// its CSV tables, and the instances of a key or lock in every job.
#include "cli.h"
#include "core/common/uClock.h"
#include "core/common/uTumbralException.h"
#include "core/engine/uSystemType.h"
#include "core/jobs/uHardwareTotals.h"
#include "core/jobs/uJobCreation.h"
#include "core/jobs/uJobExport.h"
#include "core/jobs/uJobFormat.h"
#include "core/jobs/uTumbralJob.h"
#include "core/storage/uTumbralFile.h"

#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

// The status as its number, such as the 1 or 4 that job set accepts, not as a name.
std::string StatusText(TJobStatus status)
{
    return std::to_string(static_cast<int32_t>(status));
}

// "--key KEY" or "--lock LOCK": exactly one of them.
struct TItemChoice
{
    // key and lock receive the option values. The option pointers let Check and Locks see which
    // one was given.
    std::string key, lock;
    CLI::Option* keyOption = nullptr;
    CLI::Option* lockOption = nullptr;

    void Add(CLI::App& c)
    {
        keyOption = c.add_option("--key", key, "the key's number")->option_text("KEY");
        // excludes makes the parser refuse both together. Check also refuses a call that gives
        // neither.
        lockOption = c.add_option("--lock", lock, "the lock's number")
                         ->option_text("LOCK")
                         ->excludes(keyOption);
    }

    // Checked before the project is opened.
    void Check() const
    {
        if (keyOption->count() + lockOption->count() != 1)
            throw TUsageError("expected --key KEY or --lock LOCK");
    }

    // True when --lock was given. Once Check has passed, false means --key.
    bool Locks() const { return lockOption->count() > 0; }
};

// JOB is a required positional argument. An id that names no job is left to the caller's Load or
// Find.
void AddJobId(CLI::App& c, int64_t& job)
{
    c.add_option("JOB", job, "the job's id (see jobs)")->required();
}

// Quantities, stampings and instances change only while the job is open.
void CheckJobOpen(const TTumbralJob& job)
{
    // Called by quantity, set-hardware and the stamp and unstamp commands. job set and job delete
    // do not call it.
    if (!job.IsOpen())
        throw TTumbralException("Cli_JobClosed", {std::to_string(job.JobId)});
}

// "NUMBER=QTY" with the quantity after the last "=", so that a number may hold "=".
std::pair<std::string, int64_t> NumberQuantity(const std::string& text)
{
    // Splits at the last "=": "A=B=3" gives number "A=B" and quantity 3. "=3" (eq 0), a text
    // without "=", and a quantity TryReadInt64 cannot read are usage errors.
    const size_t eq = text.rfind('=');
    int64_t quantity = 0;
    if (eq == std::string::npos || eq == 0 || !TryReadInt64(text.substr(eq + 1), quantity))
        throw TUsageError("expected NUMBER=QTY, got \"" + text + "\"");
    return {text.substr(0, eq), quantity};
}

TCliRun Jobs(CLI::App& c)
{
    auto path = CliProjectFile(c);
    return [path] {
        return CliWithProject(*path, TCliAccess::Read, [](TTumbralFile& f) {
            // One row per job. The price is the stored total with four decimals, then the stored
            // total minutes.
            for (const RJob& j : f.Jobs())
                CliPrintRow({std::to_string(j.job_id),
                             StatusText(j.job_status),
                             j.title,
                             j.their_reference,
                             j.our_reference,
                             CurrencyToText(j.total_price, 4),
                             std::to_string(j.total_minutes)});
            return 0;
        });
    };
}

TCliRun JobNew(CLI::App& c)
{
    struct TArgs
    {
        std::string path, title;
        bool allKeys = false, allLocks = false;
        std::vector<std::string> keys, locks;
    };

    auto a = std::make_shared<TArgs>();
    CliProjectFile(c, a->path);
    CLI::Option* title = c.add_option("--title",
                                      a->title,
                                      "the job's title (default: today, "
                                      "as 05 Mar 2024)")
                             ->option_text("TEXT");
    c.add_flag("--all-keys", a->allKeys, "one copy of every key");
    c.add_flag("--all-locks", a->allLocks, "one cylinder of every lock");
    // expected(1) with TakeAll: each --key takes one value and repeats add up, so --key A=2 --key
    // B=1 gives two entries.
    c.add_option("--key", a->keys, "the quantity of a key (repeatable)")
        ->option_text("KEY=QTY")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    c.add_option("--lock", a->locks, "the quantity of a lock (repeatable)")
        ->option_text("LOCK=QTY")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    return [a, title] {
        // Every NUMBER=QTY is parsed before the project is opened, so a malformed one fails
        // without touching the file.
        std::vector<std::pair<std::string, int64_t>> keys, locks;
        for (const auto& k : a->keys)
            keys.push_back(NumberQuantity(k));
        for (const auto& l : a->locks)
            locks.push_back(NumberQuantity(l));
        const bool titled = title->count() > 0;
        return CliWithProject(a->path, TCliAccess::Change, [&](TTumbralFile& f) {
            // Runs first, before any number is looked up or a job is made.
            TTumbralJob::CheckCanCreateJob(f);
            std::vector<std::pair<PKey, int64_t>> keyQuantities;
            std::vector<std::pair<PLock, int64_t>> lockQuantities;
            // Numbers are resolved before the job exists, so an unknown key or lock stops the
            // command before CreateNew.
            for (const auto& [number, quantity] : keys)
                keyQuantities.emplace_back(CliKeyByNumber(f, number), quantity);
            for (const auto& [number, quantity] : locks)
                lockQuantities.emplace_back(CliLockByNumber(f, number), quantity);
            TTumbralJob job(f);
            // An empty title ("--title=") takes the default, as no title was given.
            job.CreateNew(titled && !a->title.empty() ? a->title
                                                      : DayMonthYearText(GlobalClock().Now()));
            if (a->allKeys)
                job.AddKeys(f.KeysByOrder());
            if (a->allLocks)
                job.AddLocks(f.LocksByOrder());
            // As the job window does with a new job; explicit quantities below still win.
            try {
                // A web order error is printed to standard error, and the job is still created and
                // saved.
                ApplyWebOrder(job);
            } catch (const std::exception& e) {
                std::cerr << e.what() << "\n";
            }
            // A failure here fails the command, and nothing of it is saved.
            for (const auto& [key, quantity] : keyQuantities)
                f.SetKeyQuantity(job.JobId, key->key_id, quantity);
            for (const auto& [lock, quantity] : lockQuantities)
                f.SetLockQuantity(job.JobId, lock->lock_id, quantity);
            // The id is printed only after every step before it has succeeded.
            CliPrint(std::to_string(job.JobId));
            return 0;
        });
    };
}

TCliRun JobShow(CLI::App& c)
{
    struct TArgs
    {
        std::string path;
        int64_t job = 0;
    };

    auto a = std::make_shared<TArgs>();
    CliProjectFile(c, a->path);
    AddJobId(c, a->job);
    return [a] {
        return CliWithProject(a->path, TCliAccess::Read, [a](TTumbralFile& f) {
            TTumbralJob job(f);
            job.Load(a->job);
            const RJobTotals& t = job.Totals;
            // The names match those IsJobValueName and SetJobValue accept, plus the read-only Id,
            // Total and Stored rows. Totals print with four decimals, prices with two.
            const std::vector<std::pair<std::string, std::string>> rows{
                {"Id", std::to_string(job.JobId)},
                {"Status", StatusText(job.Status)},
                {"Title", job.Title},
                {"TheirReference", job.TheirReference},
                {"OurReference", job.OurReference},
                {"Address", job.Address},
                {"Notes", job.Notes},
                {"KeyPrice", CurrencyToText(job.KeyPrice, 2)},
                {"LockPrice", CurrencyToText(job.LockPrice, 2)},
                {"LabourPrice", CurrencyToText(job.LabourPrice, 2)},
                {"CutMinutes", std::to_string(job.CutMinutes)},
                {"PinMinutes", std::to_string(job.PinMinutes)},
                {"FitMinutes", std::to_string(job.FitMinutes)},
                {"ExcludeLabour", job.IncludeLabour ? "" : "True"},
                {"ExcludeFitting", job.IncludeFitting ? "" : "True"},
                {"ContactName", job.ContactName},
                {"ContactEmail", job.ContactEmail},
                {"ContactNumber", job.ContactNumber},
                {"Total.KeyCount", std::to_string(t.key_count)},
                {"Total.LockCount", std::to_string(t.lock_count)},
                {"Total.CutMinutes", std::to_string(t.cut_minutes)},
                {"Total.PinMinutes", std::to_string(t.pin_minutes)},
                {"Total.FitMinutes", std::to_string(t.fit_minutes)},
                {"Total.Minutes", std::to_string(t.total_minutes)},
                {"Total.KeyCost", CurrencyToText(t.key_cost, 4)},
                {"Total.LockCost", CurrencyToText(t.lock_cost, 4)},
                {"Total.LabourCost", CurrencyToText(t.labour_cost, 4)},
                {"Total.Price", CurrencyToText(t.total_price, 4)},
                {"Stored.TotalPrice", CurrencyToText(job.StoredTotalPrice, 4)},
                {"Stored.TotalMinutes", std::to_string(job.StoredTotalMinutes)},
            };
            // Each row is NAME=VALUE, with the value passed through CliEscape.
            for (const auto& [name, value] : rows)
                CliPrint(name + "=" + CliEscape(value, false));
            return 0;
        });
    };
}

// An exclusion flag as written by job set: "True" (or true, yes, 1) sets it; empty, False (or
// false, no, 0) clears it.
bool ReadFlag(const std::string& name, const std::string& value)
{
    // Matching is exact: "TRUE" or " yes" is in neither list and raises Cli_InvalidFlag naming the
    // field and the value.
    for (const char* on : {"True", "true", "yes", "1"})
        if (value == on)
            return true;
    for (const char* off : {"", "False", "false", "no", "0"})
        if (value == off)
            return false;
    throw TTumbralException("Cli_InvalidFlag", {name, value});
}

// Applies one NAME=VALUE of job set to the loaded job.
void SetJobValue(TTumbralJob& job, const std::string& name, const std::string& value)
{
    // The maps point into the loaded job, so a match writes the job's field directly. A name is
    // tried against texts, then prices, then minutes, then the special cases.
    const std::map<std::string, std::string*> texts{
        {"Title", &job.Title},
        {"TheirReference", &job.TheirReference},
        {"OurReference", &job.OurReference},
        {"Address", &job.Address},
        {"Notes", &job.Notes},
        {"ContactName", &job.ContactName},
        {"ContactEmail", &job.ContactEmail},
        {"ContactNumber", &job.ContactNumber},
    };
    const std::map<std::string, TCurrency*> prices{
        {"KeyPrice", &job.KeyPrice},
        {"LockPrice", &job.LockPrice},
        {"LabourPrice", &job.LabourPrice},
    };
    const std::map<std::string, int32_t*> minutes{
        {"CutMinutes", &job.CutMinutes},
        {"PinMinutes", &job.PinMinutes},
        {"FitMinutes", &job.FitMinutes},
    };
    if (auto it = texts.find(name); it != texts.end()) {
        *it->second = value;
    } else if (auto p = prices.find(name); p != prices.end()) {
        TCurrency amount = 0;
        // An amount TryReadCurrency cannot read fails before the field is touched. The help text
        // of job set allows "." or "," as the decimal sign.
        if (!TryReadCurrency(value, amount))
            throw TTumbralException("Cli_InvalidPrice", {name, value});
        // Prices are stored with two decimals: the totals are computed with the amount as the
        // job will read it back.
        if (!TryReadCurrency(CurrencyToText(amount, 2), *p->second))
            *p->second = amount;
    } else if (auto m = minutes.find(name); m != minutes.end()) {
        // TryReadInt32 writes straight into the job's field. On failure the error ends the command
        // before job.Save.
        if (!TryReadInt32(value, *m->second))
            throw TTumbralException("Cli_InvalidMinutes", {name, value});
    } else if (name == "ExcludeLabour") {
        // The name says exclude and the field says include, hence the negation: ExcludeLabour=True
        // stores IncludeLabour false.
        job.IncludeLabour = !ReadFlag(name, value);
    } else if (name == "ExcludeFitting") {
        job.IncludeFitting = !ReadFlag(name, value);
    } else if (name == "Status") {
        // Only what the job window's commands set: open (1) or closed (4).
        if (value == "1")
            job.Status = TJobStatus::js_Quote;
        else if (value == "4")
            job.Status = TJobStatus::js_Done;
        else
            throw TTumbralException("Cli_JobStatusNotSettable", {value});
    } else {
        // Reached only by a name that passed IsJobValueName but matches no branch here.
        throw TUsageError("unknown job value \"" + name + "\"");
    }
}

bool IsJobValueName(const std::string& name)
{
    // JobSet uses this list to reject unknown names before the project opens. It names the same
    // fields SetJobValue handles.
    static const char* const kNames[] = {"Status",
                                         "Title",
                                         "TheirReference",
                                         "OurReference",
                                         "Address",
                                         "Notes",
                                         "KeyPrice",
                                         "LockPrice",
                                         "LabourPrice",
                                         "CutMinutes",
                                         "PinMinutes",
                                         "FitMinutes",
                                         "ExcludeLabour",
                                         "ExcludeFitting",
                                         "ContactName",
                                         "ContactEmail",
                                         "ContactNumber"};
    for (const char* n : kNames)
        if (name == n)
            return true;
    return false;
}

TCliRun JobSet(CLI::App& c)
{
    struct TArgs
    {
        std::string path;
        int64_t job = 0;
        std::vector<std::string> values;
    };

    auto a = std::make_shared<TArgs>();
    CliProjectFile(c, a->path);
    AddJobId(c, a->job);
    c.add_option("NAME=VALUE", a->values, "values to set, by the names job show prints")
        ->required();
    return [a] {
        std::vector<std::pair<std::string, std::string>> values;
        // Split at the first "=", so a value may hold "=": "Notes=a=b" sets Notes to "a=b". An
        // empty value, as in "Title=", is allowed.
        for (const std::string& v : a->values) {
            const size_t eq = v.find('=');
            if (eq == std::string::npos || eq == 0)
                throw TUsageError("expected NAME=VALUE, got \"" + v + "\"");
            if (!IsJobValueName(v.substr(0, eq)))
                throw TUsageError("unknown job value \"" + v.substr(0, eq) + "\"");
            values.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        }
        return CliWithProject(a->path, TCliAccess::Change, [&](TTumbralFile& f) {
            TTumbralJob job(f);
            job.Load(a->job);
            // Applied in command-line order, so a repeated name keeps its last value.
            for (const auto& [name, value] : values)
                SetJobValue(job, name, value);
            // Totals are recomputed after every value is set, so the saved stored totals follow
            // the new prices, minutes and flags.
            job.RecalcTotals();
            job.Save();
            return 0;
        });
    };
}

TCliRun JobLines(CLI::App& c)
{
    struct TArgs
    {
        std::string path;
        int64_t job = 0;
    };

    auto a = std::make_shared<TArgs>();
    CliProjectFile(c, a->path);
    AddJobId(c, a->job);
    return [a] {
        return CliWithProject(a->path, TCliAccess::Read, [a](TTumbralFile& f) {
            TTumbralJob job(f);
            job.Load(a->job);
            // Key lines come first, then lock lines, each in the job's own order.
            for (PJobKey k : job.KeysByOrder())
                CliPrintRow({"key",
                             k->key_number,
                             k->key_description,
                             k->key_cuts,
                             std::to_string(k->quantity)});
            for (PJobLock l : job.LocksByOrder()) {
                // A lock whose hardware id finds no item prints an empty part number cell.
                PHardware hw = f.FindHardware(l->hardware_id);
                CliPrintRow({"lock",
                             l->lock_number,
                             l->lock_description,
                             l->lock_pinning,
                             hw ? hw->part_number : std::string(),
                             std::to_string(l->quantity)});
            }
            return 0;
        });
    };
}

TCliRun JobQuantity(CLI::App& c)
{
    struct TArgs
    {
        std::string path;
        int64_t job = 0, quantity = 0;
        TItemChoice item;
    };

    auto a = std::make_shared<TArgs>();
    CliProjectFile(c, a->path);
    AddJobId(c, a->job);
    a->item.Add(c);
    c.add_option("QTY", a->quantity, "the new quantity (0 or less removes the line)")->required();
    return [a] {
        // Fails before the project is opened when neither option, or both, was given.
        a->item.Check();
        return CliWithProject(a->path, TCliAccess::Change, [a](TTumbralFile& f) {
            TTumbralJob job(f);
            job.Load(a->job);
            // A closed job stops the command before any quantity is written.
            CheckJobOpen(job);
            // A record not yet in the job is ordered only once a release froze it.
            if (a->item.Locks()) {
                PLock lock = CliLockByNumber(f, a->item.lock);
                // Only a new line with a positive quantity needs a release. A lock with
                // lock_version 0 that is not in the job is refused with QTY 2, but QTY 0, or a
                // lock already in the job, goes on to SetLockQuantity.
                if (!job.FindLock(lock->lock_id) && lock->lock_version < 1 && a->quantity > 0)
                    throw TTumbralException("Cli_LockNotReleased", {lock->lock_number});
                f.SetLockQuantity(job.JobId, lock->lock_id, a->quantity);
            } else {
                PKey key = CliKeyByNumber(f, a->item.key);
                // The same rule applies to keys, on key_version.
                if (!job.FindKey(key->key_id) && key->key_version < 1 && a->quantity > 0)
                    throw TTumbralException("Cli_KeyNotReleased", {key->key_number});
                f.SetKeyQuantity(job.JobId, key->key_id, a->quantity);
            }
            return 0;
        });
    };
}

TCliRun JobStampings(CLI::App& c)
{
    struct TArgs
    {
        std::string path;
        int64_t job = 0;
        TItemChoice item;
    };

    auto a = std::make_shared<TArgs>();
    CliProjectFile(c, a->path);
    AddJobId(c, a->job);
    a->item.Add(c);
    return [a] {
        a->item.Check();
        // Read access and no open check: the stampings of a closed job can still be listed.
        return CliWithProject(a->path, TCliAccess::Read, [a](TTumbralFile& f) {
            TTumbralJob job(f);
            job.Load(a->job);
            const AIDCaptions list =
                a->item.Locks()
                    ? f.GetLockStampings(job.JobId, CliLockByNumber(f, a->item.lock)->lock_id)
                    : f.GetKeyStampings(job.JobId, CliKeyByNumber(f, a->item.key)->key_id);
            for (const auto& i : list)
                CliPrintRow({std::to_string(i.id), i.caption});
            return 0;
        });
    };
}

// "key" or "lock" and a detail id: the instance must exist and its job be open.
struct TDetailArgs
{
    // kind is limited to key or lock by the parser. text is only declared by stamp.
    std::string path, kind, text;
    int64_t detail = 0;
};

void AddDetail(CLI::App& c, TDetailArgs& a)
{
    CliProjectFile(c, a.path);
    c.add_option("KIND", a.kind, "key or lock")->required()->check(CLI::IsMember({"key", "lock"}));
    c.add_option("DETAIL", a.detail, "the instance's detail id (see job stampings)")->required();
}

void CheckDetail(TTumbralFile& f, const TDetailArgs& a)
{
    int64_t jobId = 0, itemId = 0;
    // The detail id is searched among the lock or key instances according to kind, and a hit fills
    // jobId with the job that owns it.
    const bool found = a.kind == "lock" ? TTumbralJob::FindLockDetail(f, a.detail, jobId, itemId)
                                        : TTumbralJob::FindKeyDetail(f, a.detail, jobId, itemId);
    if (!found)
        throw TTumbralException("Cli_UnknownInstance", {a.kind, std::to_string(a.detail)});
    // The owning job is loaded only to check that it is open, so an instance of a closed job is
    // refused.
    TTumbralJob job(f);
    job.Load(jobId);
    CheckJobOpen(job);
}

TCliRun JobStamp(CLI::App& c)
{
    auto a = std::make_shared<TDetailArgs>();
    AddDetail(c, *a);
    c.add_option("TEXT", a->text, "the new stamping")->required();
    return [a] {
        return CliWithProject(a->path, TCliAccess::Change, [a](TTumbralFile& f) {
            // Runs first, so an unknown instance, or one in a closed job, changes nothing.
            CheckDetail(f, *a);
            if (a->kind == "lock")
                f.SetLockStamping(a->detail, a->text);
            else
                f.SetKeyStamping(a->detail, a->text);
            return 0;
        });
    };
}

TCliRun JobUnstamp(CLI::App& c)
{
    auto a = std::make_shared<TDetailArgs>();
    AddDetail(c, *a);
    return [a] {
        return CliWithProject(a->path, TCliAccess::Change, [a](TTumbralFile& f) {
            CheckDetail(f, *a);
            if (a->kind == "lock")
                f.DeleteLockStamping(a->detail);
            else
                f.DeleteKeyStamping(a->detail);
            return 0;
        });
    };
}

TCliRun JobDelete(CLI::App& c)
{
    struct TArgs
    {
        std::string path;
        int64_t job = 0;
    };

    auto a = std::make_shared<TArgs>();
    CliProjectFile(c, a->path);
    AddJobId(c, a->job);
    return [a] {
        return CliWithProject(a->path, TCliAccess::Change, [a](TTumbralFile& f) {
            // An unknown id gives Error_JobNotFound instead of reaching DeleteJob.
            if (!f.FindJob(a->job))
                throw TTumbralException("Error_JobNotFound", {std::to_string(a->job)});
            f.DeleteJob(a->job);
            return 0;
        });
    };
}

TCliRun JobExport(CLI::App& c)
{
    struct TArgs
    {
        // layout defaults to "instances", and the check below limits it to the two names.
        std::string path, layout = "instances", csv;
        int64_t job = 0;
        bool keys = false, locks = false;
    };

    auto a = std::make_shared<TArgs>();
    CliProjectFile(c, a->path);
    AddJobId(c, a->job);
    CLI::Option* keys = c.add_flag("--keys", a->keys, "the key lines");
    c.add_flag("--locks", a->locks, "the lock lines")->excludes(keys);
    c.add_option("--layout", a->layout, "one row per stamped instance (default) or per line")
        ->option_text("instances|lines")
        ->check(CLI::IsMember({"instances", "lines"}));
    c.add_option("--csv", a->csv, "the CSV file to write")->option_text("OUT")->required();
    return [a] {
        // --keys and --locks exclude each other, so equal values can only mean neither was given.
        if (a->keys == a->locks)
            throw TUsageError("expected --keys or --locks");
        // Both output checks run before the project is opened.
        CliCheckNewFile(a->csv);
        CliCheckOutput(a->path, a->csv);
        return CliWithProject(a->path, TCliAccess::Read, [a](TTumbralFile& f) {
            TTumbralJob job(f);
            job.Load(a->job);
            // a->locks chooses the lock table; false means the key table.
            ExportJobCsv(job,
                         a->locks,
                         a->layout == "lines" ? TJobCsvLayout::Lines : TJobCsvLayout::Instances,
                         a->csv);
            CliPrint(a->csv);
            return 0;
        });
    };
}

TCliRun Instances(CLI::App& c)
{
    struct TArgs
    {
        std::string path;
        TItemChoice item;
    };

    auto a = std::make_shared<TArgs>();
    CliProjectFile(c, a->path);
    a->item.Add(c);
    return [a] {
        a->item.Check();
        return CliWithProject(a->path, TCliAccess::Read, [a](TTumbralFile& f) {
            const std::vector<RJobInstance> list =
                a->item.Locks() ? f.GetLockInstances(CliLockByNumber(f, a->item.lock)->lock_id)
                                : f.GetKeyInstances(CliKeyByNumber(f, a->item.key)->key_id);
            // Columns: stamping, job id, job title, status number.
            for (const auto& i : list)
                CliPrintRow(
                    {i.stamping, std::to_string(i.job_id), i.job_title, StatusText(i.job_status)});
            return 0;
        });
    };
}

// The rows of the hardware totals: count, sign, caption (a heading: two empty cells).
void PrintTotals(const AHardwareTotalsRows& rows)
{
    for (const RHardwareTotalsRow& row : rows)
        CliPrintRow({row.Count, row.Times, row.Caption});
}

TCliRun JobHardware(CLI::App& c)
{
    struct TArgs
    {
        std::string path;
        int64_t job = 0;
    };

    auto a = std::make_shared<TArgs>();
    CliProjectFile(c, a->path);
    AddJobId(c, a->job);
    return [a] {
        return CliWithProject(a->path, TCliAccess::Read, [a](TTumbralFile& f) {
            CliSystemType(f);
            TTumbralJob job(f);
            job.Load(a->job);
            // The totals are formatted with the window's style, as the job window shows them.
            PrintTotals(JobHardwareTotals(job, THardwareTotalsStyle::Window()));
            return 0;
        });
    };
}

TCliRun JobSetHardware(CLI::App& c)
{
    struct TArgs
    {
        std::string path, lock, part;
        int64_t job = 0;
    };

    auto a = std::make_shared<TArgs>();
    CliProjectFile(c, a->path);
    AddJobId(c, a->job);
    c.add_option("LOCK", a->lock, "the lock's number")->required();
    CLI::Option* part =
        c.add_option("PART", a->part, "the hardware's part number (none: no hardware)");
    return [a, part] {
        // Without PART, hardware id 0 is stored; the argument's help calls this no hardware.
        const bool none = part->count() == 0;
        return CliWithProject(a->path, TCliAccess::Change, [a, none](TTumbralFile& f) {
            TTumbralJob job(f);
            job.Load(a->job);
            CheckJobOpen(job);
            PLock lock = CliLockByNumber(f, a->lock);
            // The lock must already be a line of this job, because setting hardware never adds a
            // line.
            if (!job.FindLock(lock->lock_id))
                throw TTumbralException("Cli_LockNotInJob",
                                        {std::to_string(job.JobId), lock->lock_number});
            int64_t hardwareId = 0;
            if (!none) {
                PHardware hw = f.FindHardwareByPartNumber(a->part);
                // An unknown part number is an error, not taken as none.
                if (!hw)
                    throw TTumbralException("Cli_UnknownPart", {a->part});
                hardwareId = hw->hardware_id;
            }
            f.SetLockHardware(job.JobId, lock->lock_id, hardwareId);
            return 0;
        });
    };
}

// "NUMBER" (one copy) or "NUMBER=QTY": a number that is itself a key (lock) number is taken
// whole, so numbers holding "=" still work.
template <class TFind>
auto ItemQuantity(const std::string& text, TFind find)
{
    // A whole-text match wins first. If a key numbered "K=2" exists, "K=2" is that key with one
    // copy; otherwise it means key "K" with quantity 2.
    if (auto item = find(text, false))
        return std::pair{item, int32_t{1}};
    const size_t eq = text.rfind('=');
    int32_t quantity = 0;
    // Without a readable "=QTY", the whole text is looked up again through the required lookup,
    // with one copy.
    if (eq == std::string::npos || eq == 0 || !TryReadInt32(text.substr(eq + 1), quantity))
        return std::pair{find(text, true), int32_t{1}};
    return std::pair{find(text.substr(0, eq), true), quantity};
}

TCliRun Totals(CLI::App& c)
{
    struct TArgs
    {
        std::string path;
        std::vector<std::string> keys, locks;
    };

    auto a = std::make_shared<TArgs>();
    CliProjectFile(c, a->path);
    c.add_option("--key", a->keys, "a key line, one copy unless QTY is given (repeatable)")
        ->option_text("KEY[=QTY]")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    c.add_option("--lock", a->locks, "a lock line, one cylinder unless QTY is given (repeatable)")
        ->option_text("LOCK[=QTY]")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    return [a] {
        return CliWithProject(a->path, TCliAccess::Read, [a](TTumbralFile& f) {
            TSystemType& type = CliSystemType(f);
            AKeyQuantities keys;
            ALockQuantities locks;
            // With no --key and no --lock, every key and lock counts once. Once any is given, only
            // the given lines count, so --key alone leaves no locks.
            if (a->keys.empty() && a->locks.empty()) {
                for (PKey k : f.KeysByOrder())
                    keys.emplace_back(k, 1);
                for (PLock l : f.LocksByOrder())
                    locks.emplace_back(l, 1);
            }
            // required picks the Cli lookup for the final try. The plain Find lookup serves the
            // first try, where a miss is allowed.
            auto findKey = [&f](const std::string& number, bool required) -> const RKey* {
                return required ? CliKeyByNumber(f, number) : f.FindKeyByNumber(number);
            };
            auto findLock = [&f](const std::string& number, bool required) -> const RLock* {
                return required ? CliLockByNumber(f, number) : f.FindLockByNumber(number);
            };
            for (const std::string& k : a->keys)
                keys.push_back(ItemQuantity(k, findKey));
            for (const std::string& l : a->locks)
                locks.push_back(ItemQuantity(l, findLock));
            // Without a job a lock takes its own hardware, else the project's default.
            PrintTotals(HardwareTotals(type, keys, locks, true, THardwareTotalsStyle::Window()));
            return 0;
        });
    };
}

TCliRun ReleaseJob(CLI::App& c)
{
    struct TArgs
    {
        std::string path;
        int32_t release = 0;
    };

    auto a = std::make_shared<TArgs>();
    CliProjectFile(c, a->path);
    c.add_option("N", a->release, "the release's number (see release list)")->required();
    return [a] {
        return CliWithProject(a->path, TCliAccess::Change, [a](TTumbralFile& f) {
            std::string webOrderError;
            // The web order error comes back through the out-parameter instead of an exception, so
            // the job is still made and saved.
            const int64_t id = CreateJobFromRelease(f, a->release, &webOrderError);
            // The job stands as made; a malformed web order is only reported, as the window
            // shows it and opens.
            if (!webOrderError.empty())
                std::cerr << webOrderError << "\n";
            CliPrint(std::to_string(id));
            return 0;
        });
    };
}

// "job SUBCOMMAND ...": each subcommand declares its own arguments; the one given runs.
TCliRun Job(CLI::App& c)
{
    c.require_subcommand(1);
    // Keyed by each subcommand's CLI::App, so the run can be found from whichever one was parsed.
    auto runs = std::make_shared<std::map<CLI::App*, TCliRun>>();
    const std::vector<std::tuple<const char*, const char*, TCliRun (*)(CLI::App&)>> commands{
        {"new",
         "Create a job (the project needs a release and every key and lock in one), add one "
         "copy of every key or lock, set quantities, save; prints the new job's id.",
         JobNew},
        {"show", "Print the job as name=value lines: its details, settings and totals.", JobShow},
        {"set",
         "Set values of the job by the names job show prints (Status 1 open, 4 closed; prices "
         "with \".\" or \",\"), recompute the totals and save.",
         JobSet},
        {"lines",
         "List the key lines (key, number, description, cuts, quantity), then the lock lines "
         "(lock, number, description, pinning, part number, quantity).",
         JobLines},
        {"quantity",
         "Set the quantity of a key or lock in an open job (new lines only for released records) "
         "and save.",
         JobQuantity},
        {"stampings",
         "List a line's instances in stamping order: detail id, stamping.",
         JobStampings},
        {"stamp", "Change the stamping of one instance of an open job and save.", JobStamp},
        {"unstamp",
         "Remove one instance of an open job (its line's quantity drops by one) and save.",
         JobUnstamp},
        {"delete", "Delete a job with its lines, instances and settings, and save.", JobDelete},
        {"export",
         "Write the job's key or lock table as CSV (a row per instance, or per line); prints "
         "the path written.",
         JobExport},
        {"hardware",
         "List the job's hardware totals as the job window shows them: count, \"x\" (\" x \" in "
         "further groups), caption; a heading has two empty cells.",
         JobHardware},
        {"set-hardware",
         "Set the hardware of a lock line of an open job by part number (none: no hardware) and "
         "save.",
         JobSetHardware},
    };
    for (const auto& [name, summary, define] : commands) {
        // The help text is wrapped by CliWrapSummary, and each define declares its arguments on
        // its own subcommand.
        CLI::App* sub = c.add_subcommand(name, CliWrapSummary(summary));
        (*runs)[sub] = define(*sub);
    }
    // require_subcommand(1) leaves one parsed subcommand, found first in get_subcommands. Its run
    // is looked up with at(), which throws if it is missing.
    return [&c, runs] { return (*runs).at(c.get_subcommands().at(0))(); };
}

const TCliRegistrar regJobs("jobs",
                            "List the jobs by id: id, status (1 open ... 4 closed), title, their "
                            "reference, our reference, stored total price, stored total minutes "
                            "(tab-separated).",
                            Jobs);
const TCliRegistrar
    regJob("job",
           "Work on one job: new, show, set, lines, quantity, stampings, stamp, "
           "unstamp, delete, export, hardware, set-hardware (\"tumbral-cli job SUBCOMMAND "
           "--help\").",
           Job);
const TCliRegistrar regTotals("totals",
                              "List the hardware totals of the given key and lock lines (default: "
                              "every key and lock once), as job hardware does; a lock without "
                              "hardware counts under the default hardware.",
                              Totals);
// Registered through TCliSubcommandRegistrar with both the names release and job, unlike the plain
// registrars around it.
const TCliSubcommandRegistrar regReleaseJob(
    "release",
    "job",
    "Create a job from release N: titled with the release's date, one copy of each key and lock "
    "the release froze, the release notes, then the web order as for a new job; prints the "
    "job's id.",
    ReleaseJob);
const TCliRegistrar regInstances("instances",
                                 "List every stamped copy of a key or lock in any job: stamping, "
                                 "job id, job title, job status (tab-separated).",
                                 Instances);

} // namespace
