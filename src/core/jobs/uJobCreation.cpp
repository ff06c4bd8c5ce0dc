/*
 * Creates jobs and fills them from the web order stored in the project. CreateJobFromRelease reads
 * a release's date and notes and the ids of its keys and locks, then creates and saves a job with
 * them before calling ApplyWebOrder. ApplyWebOrder parses the project's "JSON" setting and writes
 * the contact details, notes and per-number quantities onto the job. Quantities go both into the
 * stored quantity tables and onto the job's lines in memory, and the job is then recalculated and
 * saved.
 */
#include "core/jobs/uJobCreation.h"

#include "core/common/uTumbralException.h"
#include "core/io/uWebOrderText.h"
#include "core/jobs/uJobFormat.h"
#include "core/jobs/uTumbralJob.h"
#include "core/storage/uMinSqlite3.h"
#include "core/storage/uTumbralFile.h"

#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using TJson = nlohmann::json;

// A member read as text as the import reads it (numbers in their shortest decimal form); a
// missing member, or one of another kind, is empty.
std::string Text(const TJson& object, const char* name)
{
    // Array elements may be of any kind, so anything other than an object reads as empty.
    if (!object.is_object())
        return {};
    auto it = object.find(name);
    std::string text;
    if (it == object.end() || !WebOrderValueText(*it, text))
        return {};
    return text;
}

// Shared by keys and locks: findRecord maps an element's "Number" to a project record, findLine
// maps that record to the job's line, and setQuantity stores the quantity. An element is skipped
// at the first step that fails, so only numbers that already have a line in the job change.
template <class TFindRecord, class TFindLine, class TSetQuantity>
void ApplyQuantities(const TJson& order,
                     const char* member,
                     TFindRecord findRecord,
                     TFindLine findLine,
                     TSetQuantity setQuantity)
{
    auto it = order.find(member);
    if (it == order.end() || !it->is_array())
        return;
    for (const TJson& element : *it) {
        // Only whole numbers of 0 or more: a negative one would remove the job's line.
        int64_t quantity = 0;
        auto q = element.find("Quantity");
        if (q == element.end() || !WebOrderQuantity(*q, quantity))
            continue;
        auto* record = findRecord(Text(element, "Number"));
        if (!record)
            continue;
        auto* line = findLine(record);
        if (!line)
            continue;
        setQuantity(record, quantity);
        // The line in memory is updated together with the stored quantity so that RecalcTotals
        // works from the new numbers.
        line->quantity = static_cast<int32_t>(quantity);
    }
}

} // namespace

bool ApplyWebOrder(TTumbralJob& job)
{
    TTumbralFile& file = job.File();
    const auto& jobs = file.Jobs();
    // Only a saved job (nonzero id) that is the project's single job gets the order, so a project
    // with earlier jobs is left as it is.
    if (job.JobId == 0 || jobs.size() != 1 || jobs.front().job_id != job.JobId)
        return false;
    const std::string text = file.GetInfo("JSON");
    if (text.empty())
        return false;
    TJson order;
    // Rethrown as std::runtime_error, which CreateJobFromRelease catches as std::exception;
    // nothing on the job has changed at this point.
    try {
        order = TJson::parse(text);
    } catch (const TJson::exception& e) {
        throw std::runtime_error(e.what());
    }
    if (!order.is_object())
        return false;

    if (auto ci = order.find("ClientInfo"); ci != order.end() && ci->is_object()) {
        job.ContactName = Text(*ci, "ContactPerson");
        job.ContactEmail = Text(*ci, "Email");
        job.ContactNumber = Text(*ci, "Phone");
        // Contact fields are replaced, even by empty text when a member is missing. The price line
        // is always added: notes "Rush" and price 120 give "Rush", an empty line and "Price on Web
        // = 120".
        const std::string notes =
            Text(*ci, "Notes") + "\r\n\r\nPrice on Web = " + Text(order, "QuotedPrice");
        // A job made from a release keeps the release notes above the order's.
        job.Notes = job.Notes.empty() ? notes : job.Notes + "\r\n\r\n" + notes;
    }
    // Copied out so the lambdas can pass the id to the static setters.
    const int64_t jobId = job.JobId;
    ApplyQuantities(
        order,
        "Keys",
        [&](const std::string& number) { return file.FindKeyByNumber(number); },
        [&](PKey key) { return job.FindKey(key->key_id); },
        [&](PKey key, int64_t quantity) {
            TTumbralJob::SetKeyQuantity(file, jobId, key->key_id, quantity, true);
        });
    ApplyQuantities(
        order,
        "Locks",
        [&](const std::string& number) { return file.FindLockByNumber(number); },
        [&](PLock lock) { return job.FindLock(lock->lock_id); },
        [&](PLock lock, int64_t quantity) {
            TTumbralJob::SetLockQuantity(file, jobId, lock->lock_id, quantity, true);
        });
    // Recalculated only after both key and lock quantities are in place.
    job.RecalcTotals();
    job.Save();
    return true;
}

int64_t CreateJobFromRelease(TTumbralFile& file, int32_t releaseNumber, std::string* webOrderError)
{
    // One query object serves every statement below, and each is closed before the next SQL is
    // set.
    file.CheckOpen();
    auto q = file.Database().CreateQuery();
    const std::string release = std::to_string(releaseNumber);
    q->SetSQL("select release_date, release_notes from releases where release_id = " + release);
    q->Open();
    if (!q->Next()) {
        q->Close();
        // Closed before throwing so the query is not left open.
        throw TTumbralException("Error_ReleaseNotFound", {release});
    }
    const std::string title = DayMonthYearText(q->GetField(0).AsDateTime());
    const std::string notes = q->GetField(1).AsUTF8String();
    q->Close();

    std::vector<PKey> keys;
    q->SetSQL("select key_id from rel_keys where was_deleted = 0 and key_version = " + release
              + " order by key_order");
    q->Open();
    // Ids whose key is no longer in the project are dropped; the rest keep their key_order.
    while (q->Next())
        if (PKey key = file.FindKey(q->GetField(0).AsInteger()))
            keys.push_back(key);
    q->Close();
    std::vector<PLock> locks;
    q->SetSQL("select lock_id from rel_locks where was_deleted = 0 and lock_version = " + release
              + " order by lock_order");
    q->Open();
    while (q->Next())
        if (PLock lock = file.FindLock(q->GetField(0).AsInteger()))
            locks.push_back(lock);
    q->Close();

    TTumbralJob job(file);
    job.CreateNew(title);
    job.AddKeys(keys);
    job.AddLocks(locks);
    job.Notes = notes;
    // Saved before the web order is tried, so the job exists with the release's contents even if
    // the order fails.
    job.RecalcTotals();
    job.Save();
    try {
        ApplyWebOrder(job);
    } catch (const std::exception& e) {
        if (!webOrderError)
            throw;
        *webOrderError = e.what();
    }
    return job.JobId;
}
