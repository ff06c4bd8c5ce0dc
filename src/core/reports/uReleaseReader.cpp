#include "core/reports/uReleaseReader.h"

#include "core/common/uTumbralException.h"
#include "core/jobs/uJobFormat.h"
#include "core/storage/uMinDatabase.h"
#include "core/storage/uMinSqlite3.h"
#include "core/storage/uRecordTraits.h"
#include "core/storage/uTumbralFile.h"

RReleaseContent ReadReleaseContent(TTumbralFile& file, int32_t release)
{
    file.CheckOpen();
    const std::string v = std::to_string(release);
    RReleaseContent content;
    auto q = file.Database().CreateQuery();
    q->SetSQL("select release_date, release_notes from releases where release_id = " + v);
    q->Open();
    if (!q->Next())
        throw TTumbralException("Error_ReleaseNotFound", {v});
    content.Number = release;
    content.Date = DayMonthYearText(q->GetField(0).AsDateTime());
    content.Notes = TrimmedText(q->GetField(1).AsUTF8String());
    q->Close();

    q->SetSQL("select key_id, key_number, key_description, key_profile, key_cuts, key_order, "
              "key_version from rel_keys where was_deleted = 0 and key_version = "
              + v + " order by key_order");
    q->Open();
    while (q->Next()) {
        RKey k;
        k.key_id = q->GetField(0).AsInteger();
        k.key_number = q->GetField(1).AsUTF8String();
        k.key_description = q->GetField(2).AsUTF8String();
        k.key_profile = q->GetField(3).AsUTF8String();
        k.key_cuts = q->GetField(4).AsUTF8String();
        k.key_order = static_cast<int32_t>(q->GetField(5).AsInteger());
        k.key_version = q->GetField(6).AsInteger();
        content.Keys.push_back(std::move(k));
    }
    q->Close();

    q->SetSQL("select lock_id, lock_number, lock_description, lock_profile, lock_pinning, "
              "lock_order, lock_version, hardware_id from rel_locks where was_deleted = 0 and "
              "lock_version = "
              + v + " order by lock_order");
    q->Open();
    while (q->Next()) {
        RLock l;
        l.lock_id = q->GetField(0).AsInteger();
        l.lock_number = q->GetField(1).AsUTF8String();
        l.lock_description = q->GetField(2).AsUTF8String();
        l.lock_profile = q->GetField(3).AsUTF8String();
        l.lock_pinning = q->GetField(4).AsUTF8String();
        l.lock_order = static_cast<int32_t>(q->GetField(5).AsInteger());
        l.lock_version = q->GetField(6).AsInteger();
        l.hardware_id = q->GetField(7).AsInteger();
        content.Locks.push_back(std::move(l));
    }
    q->Close();
    return content;
}
