/*
 * Turns a system type's hardware counter into display rows for a bill of materials: key blanks,
 * cylinders without hardware, cylinders per hardware item, pins per kind and size, and named parts
 * of extra groups. HardwareTotals clears the type's shared Counter, gives it one zero tally per
 * hardware item, lets the type add each key and lock line, then builds the rows from that state.
 * JobHardwareTotals first turns a job's lines into key and lock records and passes them on with
 * their quantities. A caption function chosen per pin kind names each size. The style sets the
 * sign and heading colon for every row except those of the extra groups.
 */
#include "core/jobs/uHardwareTotals.h"

#include "core/common/TumbralTranslate.h"
#include "core/engine/uSystemType.h"
#include "core/engine/uSystemType_GenericInline.h"
#include "core/jobs/uTumbralJob.h"
#include "core/storage/uTumbralFile.h"

#include <algorithm>

namespace {

// The caption of one size of a pin kind.
using TSizeCaption = std::string (*)(const TSystemType& type, int index);

// Calls Translate on every use rather than caching the word.
std::string PinWord()
{
    return Translate("pin");
}

std::string SizeWord()
{
    return Translate("size");
}

bool IsCorbinRusswin(const TSystemType& type)
{
    // The Corbin Russwin core numbers its control and driver pins its own way.
    return type.Class().ClassName == "TSystemType_CorbinRusswinIC";
}

std::string BottomCaption(const TSystemType& type, int index)
{
    // Bottom pins follow the depths of an in-line type's cuts; other types have no depth letters,
    // so the size index stands for the pin.
    if (const auto* inline_ = dynamic_cast<const TSystemType_GenericInline*>(&type))
        return PinWord() + " " + inline_->CutSymbol(index);
    return PinWord() + " " + std::to_string(index);
}

std::string MasterCaption(const TSystemType&, int index)
{
    return SizeWord() + " " + std::to_string(index);
}

std::string ControlCaption(const TSystemType& type, int index)
{
    if (!IsCorbinRusswin(type))
        return SizeWord() + " " + std::to_string(index);
    // Control pins of that type are counted from index 6: index 8 gives "pin +2", index 6 gives
    // "pin 0", and index 4 gives "pin -2", with the minus sign coming from to_string.
    const int step = index - 6;
    return PinWord() + (step > 0 ? " +" : " ") + std::to_string(step);
}

std::string DriverCaption(const TSystemType& type, int index)
{
    if (!IsCorbinRusswin(type))
        return SizeWord() + " " + std::to_string(index);
    // Driver sizes count down from 7: index 0 reads "size 7" and index 7 reads "size 0".
    return SizeWord() + " " + std::to_string(7 - index);
}

std::string NumberedPinCaption(const TSystemType&, int index)
{
    // Shown one-based, so index 0 is "pin 1".
    return PinWord() + " " + std::to_string(index + 1);
}

// A pin kind gets a heading only when some size has a positive count; sizes with zero or negative
// tallies are also skipped in the rows.
bool AnyCount(const std::vector<int32_t>& counts)
{
    return std::any_of(counts.begin(), counts.end(), [](int32_t c) { return c > 0; });
}

} // namespace

AHardwareTotalsRows HardwareTotalsRows(const TSystemType& type,
                                       const THardwareCounter& counter,
                                       const THardwareTotalsStyle& style)
{
    AHardwareTotalsRows rows;
    // Counted rows take the style's sign; only the extra-group rows further down skip this helper
    // and write " x " themselves.
    auto add = [&](int64_t count, const std::string& caption) {
        rows.push_back({std::to_string(count), style.Times, caption});
    };
    // A heading row has an empty count, which is what RHardwareTotalsRow::IsHeading tests.
    auto heading = [&](const std::string& caption) { rows.push_back({"", "", caption}); };

    // Always added, even when the count is 0.
    add(counter.KeyBlanks, Translate("Key Blanks"));
    if (counter.CylindersWithoutHardware > 0)
        add(counter.CylindersWithoutHardware, Translate("Lock Cylinders"));
    TTumbralFile& file = type.File();
    // Only indices that exist both in the tally and in the project's hardware list are read, so
    // HardwareAt is asked only for indices below HardwareCount.
    const size_t items =
        std::min(counter.CylindersPerHardware.size(), static_cast<size_t>(file.HardwareCount()));
    for (size_t i = 0; i < items; ++i) {
        if (counter.CylindersPerHardware[i] <= 0)
            continue;
        const RHardware* hw = file.HardwareAt(static_cast<int>(i));
        add(counter.CylindersPerHardware[i], hw->part_number + " - " + hw->part_description);
    }

    // The pin kinds in output order; each entry refers to the counter's vector and keeps no copy
    // of it.
    const struct
    {
        const std::vector<int32_t>& Counts;
        const char* Heading;
        TSizeCaption Caption;
    } kinds[] = {
        {counter.BottomPins, "Bottom Pins", BottomCaption},
        {counter.MasterPins, "Master Pins", MasterCaption},
        {counter.ControlPins, "Control Pins", ControlCaption},
        {counter.DriverPins, "Driver Pins", DriverCaption},
        {counter.SnakePins, "Snake Pins", NumberedPinCaption},
        {counter.SidePins, "Side Pins", NumberedPinCaption},
        {counter.TopPins, "Top Pins", NumberedPinCaption},
    };

    for (const auto& kind : kinds) {
        if (!AnyCount(kind.Counts))
            continue;
        heading(Translate(kind.Heading) + (style.HeadingColon ? ":" : ""));
        // The vector position is the size index given to the caption function, so skipped sizes
        // leave gaps in the captions, not a renumbering.
        for (size_t i = 0; i < kind.Counts.size(); ++i)
            if (kind.Counts[i] > 0)
                add(kind.Counts[i], kind.Caption(type, static_cast<int>(i)));
    }

    for (const RPinTypeCounts& group : counter.ExtraPinTypes) {
        // Pointers into group.Counts, which stay valid for as long as this loop iteration runs.
        std::vector<const RSymbolCount*> symbols;
        for (const RSymbolCount& s : group.Counts)
            if (s.Count > 0)
                symbols.push_back(&s);
        if (symbols.empty())
            continue;
        // Manufacturer types register phrase codes, the axes of a composite translated texts.
        std::string caption = group.Caption.empty() ? group.Identifier : group.Caption;
        const std::string translated = TranslateOrEmpty(caption);
        heading(translated.empty() ? caption : translated);
        // std::string compares bytes, so "Z" sorts before "a"; stable_sort keeps equal names in
        // their counted order.
        std::stable_sort(
            symbols.begin(), symbols.end(), [](auto* a, auto* b) { return a->Name < b->Name; });
        for (const RSymbolCount* s : symbols)
            rows.push_back({std::to_string(s->Count), " x ", s->Name});
    }
    return rows;
}

AHardwareTotalsRows HardwareTotals(TSystemType& type,
                                   const AKeyQuantities& keys,
                                   const ALockQuantities& locks,
                                   bool useDefaultHardware,
                                   const THardwareTotalsStyle& style)
{
    THardwareCounter& counter = type.Counter;
    // Counter belongs to the type, so this discards totals from any earlier call; the tally has to
    // be sized before any line is added.
    counter.Clear();
    counter.CylindersPerHardware.assign(static_cast<size_t>(type.File().HardwareCount()), 0);
    counter.UseDefaultHardware = useDefaultHardware;
    for (const auto& [key, quantity] : keys)
        type.AddKeyToTotals(key, quantity, counter);
    for (const auto& [lock, quantity] : locks)
        type.AddLockToTotals(lock, quantity, counter);
    return HardwareTotalsRows(type, counter, style);
}

AHardwareTotalsRows JobHardwareTotals(const TTumbralJob& job, const THardwareTotalsStyle& style)
{
    // A project without a system type gives no rows.
    TSystemType* type = job.File().GetSystemType();
    if (!type)
        return {};
    // These vectors own the records; keyLines and lockLines hold pointers into them, so both are
    // filled completely before any pointer is taken, because a later push_back could reallocate.
    std::vector<RKey> keys;
    std::vector<RLock> locks;
    keys.reserve(job.KeysByOrder().size());
    locks.reserve(job.LocksByOrder().size());
    AKeyQuantities keyLines;
    ALockQuantities lockLines;
    for (PJobKey line : job.KeysByOrder())
        keys.push_back(KeyOfLine(*line));
    for (PJobLock line : job.LocksByOrder())
        locks.push_back(LockOfLine(*line));
    // Index i pairs each record with the quantity of the same job line, since both come from
    // KeysByOrder in the same order.
    for (size_t i = 0; i < keys.size(); ++i)
        keyLines.emplace_back(&keys[i], job.KeysByOrder()[i]->quantity);
    for (size_t i = 0; i < locks.size(); ++i)
        lockLines.emplace_back(&locks[i], job.LocksByOrder()[i]->quantity);
    // With false, a line without hardware counts under "Lock Cylinders" rather than under the
    // default hardware.
    return HardwareTotals(*type, keyLines, lockLines, false, style);
}
