#include "core/manufacturers/uRecreateAs.h"

#include "core/common/uTumbralException.h"
#include "core/engine/uSystemType.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uMinSqlite3.h"
#include "core/storage/uTumbralFile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <random>

namespace {

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// What depends on the old system type goes; keys, locks and their links stay, as new records.
const char* const kWipe[] = {
    "delete from job_info",
    "delete from job_key_detail",
    "delete from job_lock_detail",
    "delete from job_keys",
    "delete from job_locks",
    "delete from jobs",
    "delete from rel_key_lock",
    "delete from rel_locks",
    "delete from rel_keys",
    "delete from releases",
    "update keys set key_profile = null, key_cuts = null, key_version = 0",
    "update locks set lock_profile = null, lock_pinning = null, lock_version = 0",
    // Links released before would otherwise stay out of the next release's snapshot.
    "update key_lock set key_lock_version = 0",
    "delete from info where info_name between 'TSystemType_0' and 'TSystemType_Z'",
};

// A fresh GUID in the project file's "UUID" form: four 32-bit words, each in base 36 with its
// least significant digit first.
std::string NewUUID()
{
    static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::array<uint32_t, 4> words{};
    std::random_device rd;
    for (auto& w : words)
        w = rd();
    words[1] = (words[1] & 0x0FFFFFFFu) | 0x40000000u;
    words[2] = (words[2] & 0xFFFFFF3Fu) | 0x00000080u;
    std::string out;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i)
            out += '-';
        for (uint32_t w = words[i]; w; w /= 36)
            out += kDigits[w % 36];
    }
    return out;
}

} // namespace

std::vector<std::pair<std::string, int64_t>> SystemTypePresetEntries()
{
    std::vector<std::pair<std::string, int64_t>> items;
    for (int i = 0; i < SystemTypeClassCount(); ++i)
        for (auto& item : Global().PresetItems(GetSystemTypeClass(i)->Identifier))
            items.push_back(std::move(item));
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return Lower(a.first) < Lower(b.first);
    });
    return items;
}

void RecreateProject(TTumbralFile& file, int64_t presetId)
{
    file.CheckOpen();
    RPreset preset;
    if (!Global().GetPreset(presetId, preset) || !FindSystemTypeClass(preset.Identifier))
        throw TTumbralException("Invalid Preset");

    file.SaveAS(":memory:");
    // The old type goes first: it would write its settings back after they were wiped.
    file.SetSystemType(nullptr);
    TMinDatabase& db = file.Database();
    file.BeginBulk();
    try {
        for (const char* sql : kWipe) {
            auto q = db.CreateQuery();
            q->SetSQL(sql);
            q->Prepare();
            q->Execute();
            q->Close();
        }
        file.EndBulk(true);
    } catch (...) {
        file.EndBulk(false);
        file.LoadFile();
        throw;
    }
    file.SetCurrentRelease(0);
    file.SetModified();
    file.SetInfo("UUID", NewUUID());

    file.SelectSystemType(preset.Identifier);
    TSystemType* type = file.GetSystemType();
    type->ApplyPreset(presetId);
    type->EnsureValidMasterKey();
    file.FlushPendingSaves();
    type->SaveSettings();
    file.LoadFile();
}
