/*
 * Keeps a bill of materials. Clear resets the counts, RegisterPinType and AddNamedCount keep extra
 * pin types keyed by identifier with a running total per name, and AddAt grows size-indexed arrays
 * as needed.
 */
#include "core/common/TumbralTypes.h"

void THardwareCounter::Clear()
{
    KeyBlanks = 0;
    Cylinders = 0;
    for (auto* v : {&BottomPins,
                    &MasterPins,
                    &ControlPins,
                    &DriverPins,
                    &SnakePins,
                    &SidePins,
                    &TopPins,
                    &CylindersPerHardware})
        v->clear();
    CylindersWithoutHardware = 0;
    // Only the counts are emptied; registered identifiers and captions remain.
    for (auto& t : ExtraPinTypes)
        t.Counts.clear();
}

void THardwareCounter::RegisterPinType(const std::string& id, const std::string& caption)
{
    for (auto& t : ExtraPinTypes) {
        if (t.Identifier == id) {
            t.Caption = caption;
            return;
        }
    }
    ExtraPinTypes.push_back({id, caption, {}});
}

void THardwareCounter::AddNamedCount(const std::string& id,
                                     const std::string& name,
                                     int32_t quantity)
{
    // A zero or negative quantity is ignored.
    if (quantity < 1)
        return;
    RPinTypeCounts* type = nullptr;
    for (auto& t : ExtraPinTypes)
        if (t.Identifier == id)
            type = &t;
    // An unknown identifier is added with an empty caption, which a later RegisterPinType fills
    // in.
    if (!type) {
        ExtraPinTypes.push_back({id, {}, {}});
        type = &ExtraPinTypes.back();
    }
    for (auto& c : type->Counts) {
        if (c.Name == name) {
            c.Count += quantity;
            return;
        }
    }
    type->Counts.push_back({name, quantity});
}

void THardwareCounter::AddAt(std::vector<int32_t>& counts, int index, int32_t quantity)
{
    if (index < 0)
        return;
    // For example, index 5 on an empty array resizes it to six zeros, then adds the quantity at
    // position 5.
    if (static_cast<int>(counts.size()) <= index)
        counts.resize(index + 1, 0);
    counts[index] += quantity;
}
