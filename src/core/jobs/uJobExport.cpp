/*
 * Writes a job's keys or locks as a table through a TDataReaderWriter, with either one row per
 * stamped instance or one row per job line with its quantity. WriteJobCsv picks the table. Header
 * sets the column count and translated names before any row is written. ExportJobCsv runs the same
 * writing into a text writer and saves it to a path.
 */
#include "core/jobs/uJobExport.h"

#include "core/common/TumbralTranslate.h"
#include "core/engine/uSystemType.h"
#include "core/io/uDataReaderWriter.h"
#include "core/jobs/uTumbralJob.h"
#include "core/storage/uTumbralFile.h"

#include <unordered_map>

namespace {

// Names must be set before WriteHeader, and the order of captions fixes the column index used by
// each SetValue below.
void Header(TDataReaderWriter& out, const std::vector<const char*>& captions)
{
    out.SetColumnCount(static_cast<int>(captions.size()));
    for (size_t i = 0; i < captions.size(); ++i)
        out.SetName(static_cast<int>(i), Translate(captions[i]));
    out.WriteHeader();
}

std::string SystemStamping(const std::string& systemNumber, const std::string& number)
{
    // System "AB" and number "12" give "AB-12"; with no system number the result is just "12".
    return systemNumber.empty() ? number : systemNumber + "-" + number;
}

void WriteKeys(TTumbralJob& job, TJobCsvLayout layout, TDataReaderWriter& out)
{
    if (layout == TJobCsvLayout::Instances) {
        Header(out, {"colKeyNumber", "colKeyDescription", "colKeyCuts", "colStamping"});
        // Looked up by key id; a line with no entry writes no rows in this layout, whatever its
        // quantity.
        const auto stampings = job.KeyStampingsByLine();
        for (PJobKey line : job.KeysByOrder()) {
            auto it = stampings.find(line->key_id);
            if (it == stampings.end())
                continue;
            // Number, description and cuts are repeated on every instance row of the line.
            for (const auto& instance : it->second) {
                out.SetValue(0, line->key_number);
                out.SetValue(1, line->key_description);
                out.SetValue(2, line->key_cuts);
                out.SetValue(3, instance.caption);
                out.WriteRow(true);
            }
        }
        return;
    }
    Header(out, {"colKeyNumber", "colKeyDescription", "colKeyCuts", "colStamping", "colQuantity"});
    // Read once for all lines.
    const std::string system = job.File().GetInfo("SystemNumber");
    for (PJobKey line : job.KeysByOrder()) {
        out.SetValue(0, line->key_number);
        out.SetValue(1, line->key_description);
        out.SetValue(2, line->key_cuts);
        out.SetValue(3, SystemStamping(system, line->key_number));
        out.SetValue(4, static_cast<int64_t>(line->quantity));
        out.WriteRow(true);
    }
}

void WriteLocks(TTumbralJob& job, TJobCsvLayout layout, TDataReaderWriter& out)
{
    TTumbralFile& file = job.File();
    TSystemType* type = file.GetSystemType();
    // What the chart shows for a line: the system type's text of the lock as the line holds it.
    auto pinning = [type](const RJobLock& line) {
        if (!type)
            return line.lock_pinning;
        RLock lock = LockOfLine(line);
        return type->PinningChartText(&lock);
    };
    // Looks up the line's hardware id, not the lock's; a null result leaves both part columns
    // empty.
    auto part = [&file](const RJobLock& line) { return file.FindHardware(line.hardware_id); };

    if (layout == TJobCsvLayout::Instances) {
        Header(out,
               {"colLockNumber",
                "colLockDescription",
                "colStamping",
                "col_PartNumber",
                "colPinning",
                "col_PartDescription"});
        const auto stampings = job.LockStampingsByLine();
        for (PJobLock line : job.LocksByOrder()) {
            auto it = stampings.find(line->lock_id);
            if (it == stampings.end())
                continue;
            // Computed once per line and repeated on each of its instance rows.
            const PHardware hw = part(*line);
            const std::string chart = pinning(*line);
            for (const auto& instance : it->second) {
                out.SetValue(0, line->lock_number);
                out.SetValue(1, line->lock_description);
                out.SetValue(2, instance.caption);
                out.SetValue(3, hw ? hw->part_number : std::string());
                out.SetValue(4, chart);
                out.SetValue(5, hw ? hw->part_description : std::string());
                out.WriteRow(true);
            }
        }
        return;
    }
    // Quantity sits between part number and pinning here, so the SetValue indices below differ
    // from the instances layout.
    Header(out,
           {"colLockNumber",
            "colLockDescription",
            "colStamping",
            "col_PartNumber",
            "colQuantity",
            "colPinning",
            "col_PartDescription"});
    const std::string system = file.GetInfo("SystemNumber");
    for (PJobLock line : job.LocksByOrder()) {
        const PHardware hw = part(*line);
        out.SetValue(0, line->lock_number);
        out.SetValue(1, line->lock_description);
        out.SetValue(2, SystemStamping(system, line->lock_number));
        out.SetValue(3, hw ? hw->part_number : std::string());
        out.SetValue(4, static_cast<int64_t>(line->quantity));
        out.SetValue(5, pinning(*line));
        out.SetValue(6, hw ? hw->part_description : std::string());
        out.WriteRow(true);
    }
}

} // namespace

void WriteJobCsv(TTumbralJob& job, bool locks, TJobCsvLayout layout, TDataReaderWriter& out)
{
    if (locks)
        WriteLocks(job, layout, out);
    else
        WriteKeys(job, layout, out);
}

void ExportJobCsv(TTumbralJob& job, bool locks, TJobCsvLayout layout, const std::string& path)
{
    TDRW_Text out;
    WriteJobCsv(job, locks, layout, out);
    TTumbralFile& file = job.File();
    // An unsaved project passes an empty name.
    out.SaveToFile(path, file.HasRealFile() ? file.FileName() : std::string());
}
