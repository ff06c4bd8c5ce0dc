/*
 * Builds the translated texts of the status bar and the phantom report. Each text fills a
 * translated pattern through TumbralFormat, using counts from the project file or the system
 * type's phantom findings.
 */
#include "core/shell/uStatusTexts.h"

#include "core/common/TumbralTranslate.h"
#include "core/common/uTumbralException.h"
#include "core/engine/uSystemType.h"
#include "core/storage/uTumbralFile.h"

#include <algorithm>
#include <cstdio>

std::string TranslateCount(const std::string& code, int64_t count)
{
    // Only a count of exactly 1 takes ".One"; 0 and every other count take ".Other", for example
    // "0 keys".
    return TumbralFormat(Translate(code + (count == 1 ? ".One" : ".Other")),
                         {std::to_string(count)});
}

std::string ProjectCountsText(int keys, int locks)
{
    return TumbralFormat(
        Translate("Status_Counts"),
        {TranslateCount("Count_Keys", keys), TranslateCount("Count_Locks", locks)});
}

std::string CodedText(TTumbralFile& file, double seconds)
{
    const auto& keys = file.KeysByOrder();
    const auto& locks = file.LocksByOrder();
    // Only keys and locks whose version is 0 are counted.
    const auto keyCount =
        std::count_if(keys.begin(), keys.end(), [](PKey k) { return k->key_version == 0; });
    const auto lockCount =
        std::count_if(locks.begin(), locks.end(), [](PLock l) { return l->lock_version == 0; });
    // Tenths of a second; a fast run shows hundredths rather than "0.0".
    char time[32];
    // A run of 0.05 seconds shows as "0.05"; a run of 0.1 seconds or more shows one decimal, such
    // as "2.3".
    std::snprintf(time, sizeof time, seconds < 0.1 ? "%.2f" : "%.1f", seconds);
    return TumbralFormat(
        Translate("Status_Coded"),
        {TranslateCount("Count_Keys", keyCount), TranslateCount("Count_Locks", lockCount), time});
}

std::string PhantomStatusText(int keysWithPhantoms)
{
    if (keysWithPhantoms == 0)
        return Translate("Status_NoPhantoms");
    return TranslateCount("Status_Phantoms", keysWithPhantoms);
}

std::vector<std::string> PhantomLines(TTumbralFile& file, TSystemType& type)
{
    std::vector<PKey> keys;
    // An id with no key in the file is skipped, so the lines can be fewer than the ids.
    for (int64_t id : type.KeysWithPhantomIds)
        if (PKey key = file.FindKey(id))
            keys.push_back(key);
    // Sorting by key_order first makes the lines follow the project's key order.
    std::sort(keys.begin(), keys.end(), [](PKey a, PKey b) { return a->key_order < b->key_order; });
    std::vector<std::string> lines;
    // The result is read below by the same index as the sorted keys, so both must be in the same
    // order.
    std::vector<std::vector<PLock>> phantomLocks =
        type.GetPhantomLocksOfKeys(std::vector<const RKey*>(keys.begin(), keys.end()));
    for (size_t i = 0; i < keys.size(); ++i) {
        PKey key = keys[i];
        std::string locks;
        // A key's locks are joined with ", " as in "L3, L7".
        for (PLock lock : phantomLocks[i])
            locks += (locks.empty() ? "" : ", ") + lock->lock_number;
        lines.push_back(
            TumbralFormat(Translate("PhantomsFound.Line"),
                          {key->key_number, type.KeyCutsDisplayText(key->key_cuts), locks}));
    }
    return lines;
}
