/*
 * Writes a release's frozen keys or locks as a CSV table through a data writer: a header row of
 * translated captions, then one row per record in the order given.
 */
#include "core/io/uReleaseExport.h"

#include "core/common/TumbralTranslate.h"
#include "core/common/uTumbralException.h"
#include "core/engine/uSystemType.h"
#include "core/io/uDataReaderWriter.h"
#include "core/storage/uTumbralFile.h"

namespace {

// Sets the column count from the captions, so the indexes passed to SetValue must match the
// captions' positions in this list.
void Header(TDataReaderWriter& out, const std::vector<const char*>& captions)
{
    out.SetColumnCount(static_cast<int>(captions.size()));
    for (size_t i = 0; i < captions.size(); ++i)
        out.SetName(static_cast<int>(i), Translate(captions[i]));
    out.WriteHeader();
}

} // namespace

void WriteReleaseKeysCsv(const AKeys& keys, TDataReaderWriter& out)
{
    Header(out, {"colKeyNumber", "colKeyDescription", "colKeyCuts"});
    for (const RKey& k : keys) {
        out.SetValue(0, k.key_number);
        out.SetValue(1, k.key_description);
        out.SetValue(2, k.key_cuts);
        out.WriteRow(true);
    }
}

void WriteReleaseLocksCsv(TTumbralFile& file, const ALocks& locks, TDataReaderWriter& out)
{
    Header(out,
           {"colLockNumber",
            "colLockDescription",
            "col_PartNumber",
            "colPinning",
            "col_PartDescription"});
    // Without a system type, the lock's stored pinning text is written instead of the chart.
    TSystemType* type = file.GetSystemType();
    for (const RLock& l : locks) {
        // A hardware id of 0 means no hardware, so no lookup is made and both part columns stay
        // empty.
        const PHardware hw = l.hardware_id != 0 ? file.FindHardware(l.hardware_id) : nullptr;
        out.SetValue(0, l.lock_number);
        out.SetValue(1, l.lock_description);
        out.SetValue(2, hw ? hw->part_number : std::string());
        out.SetValue(3, type ? type->PinningChartText(&l) : l.lock_pinning);
        out.SetValue(4, hw ? hw->part_description : std::string());
        out.WriteRow(true);
    }
}

void ExportReleaseCsv(TTumbralFile& file, int32_t release, bool locks, const std::string& path)
{
    RRelease r;
    // The release is read only to confirm it exists; its keys or locks are read separately below.
    if (!file.ReadRelease(release, r))
        throw TTumbralException("Error_NoSuchRelease", {std::to_string(release)});
    TDRW_Text out;
    if (locks)
        WriteReleaseLocksCsv(file, file.ReadReleaseLocks(release), out);
    else
        WriteReleaseKeysCsv(file.ReadReleaseKeys(release), out);
    // The project's file name is passed only when the project has a real file, otherwise an empty
    // name.
    out.SaveToFile(path, file.HasRealFile() ? file.FileName() : std::string());
}
