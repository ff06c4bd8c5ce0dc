/*
 * Built-in presets live in one function-local static list. RegisterPreset appends to it, and
 * FindPresetIndex and BuiltInPresets read it, so a preset's position in that list is its index.
 * SettingsValue pulls one name=value entry out of a preset's data text, line by line.
 * PresetDetailsText uses it to build the multi-line details text from a fixed table of setting
 * names and from the comma-separated "Axes" entry.
 */
#include "core/engine/uPresets.h"

namespace {

std::vector<RPreset>& Registry()
{
    // A function-local static is constructed on first call, so a registration made at any point of
    // startup meets a built list.
    static std::vector<RPreset> presets;
    return presets;
}

} // namespace

int64_t RegisterPreset(const RPreset& preset)
{
    auto& list = Registry();
    // A second preset with the same identifier and name is not stored. The first one's id is
    // returned even when the new one carries a different id.
    for (const auto& p : list)
        if (p.Identifier == preset.Identifier && p.Name == preset.Name)
            return p.Id;
    RPreset stored = preset;
    // Made-up ids count down from -9999 by list size. Into an empty list the first id-0 preset
    // gets -9999; with three already stored it gets -10002.
    if (stored.Id == 0)
        stored.Id = -9999 - static_cast<int64_t>(list.size());
    list.push_back(stored);
    return stored.Id;
}

int FindPresetIndex(int64_t id)
{
    const auto& list = Registry();
    // Linear scan; the first preset with the id wins.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].Id == id)
            return static_cast<int>(i);
    return -1;
}

const std::vector<RPreset>& BuiltInPresets()
{
    return Registry();
}

std::string SettingsValue(const std::string& text, const std::string& name)
{
    size_t pos = 0;
    // Each pass takes one line up to CR or LF. The empty stretch between CR and LF fails the end >
    // pos test and is skipped. For "A=1\r\nB=2" and name "B", the lines "A=1", "" and "B=2" are
    // tried and "2" is returned.
    while (pos <= text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos)
            end = text.size();
        if (end > pos) {
            // The '=' search may run into a later line, so eq < end rejects that. The whole text
            // before the line's first '=' must equal the name, and the value is the rest of the
            // line, which may itself hold '='.
            size_t eq = text.find('=', pos);
            if (eq != std::string::npos && eq < end && text.compare(pos, eq - pos, name) == 0
                && eq - pos == name.size())
                return text.substr(eq + 1, end - eq - 1);
        }
        pos = end + 1;
    }
    return {};
}

std::string PresetDetailsText(const RPreset& preset,
                              const std::string& shortName,
                              const std::function<std::string(const std::string&)>& translate)
{
    // Setting names paired with caption phrase codes, in the order the lines appear.
    static const std::pair<const char*, const char*> kKnown[] = {
        {"NumberPins", "lblNumberPins.Caption"},
        {"CutSymbols", "lblCutSymbols.Caption"},
        {"DeepestFirstCut", "lblDeepestFirstCut.Caption"},
        {"MinCutDiff", "lblMinCutDif.Caption"},
        {"MinPinSize", "lblMinPinSize.Caption"},
        {"MaxAdjDiff", "lblMaxAdjDiff.Caption"},
        {"MaxAlikeAdjCuts", "lblMaxAlikeAdjCuts.Caption"},
        {"ReverseBitting", "cbxReverseBitting.Caption"},
        {"ICStackHeight", "lblICStackHeight.Caption"},
        {"ICGap", "lblICGap.Caption"},
        {"ICFirstChamber", "lblICFirstChamber.Caption"},
        {"ICLastChamber", "lblICLastChamber.Caption"},
    };
    std::string text = "--- " + shortName + " ---\r\n";
    for (const auto& [name, caption] : kKnown) {
        std::string value = SettingsValue(preset.Data, name);
        // A setting that is absent or has an empty value gets no line.
        if (value.empty())
            continue;
        // This one value is shown as the translated phrase "Last" rather than as the digit.
        if (std::string(name) == "ICLastChamber" && value == "2")
            value = translate("Last");
        text += translate(caption) + ": " + value + "\r\n";
    }
    std::string axes = SettingsValue(preset.Data, "Axes");
    size_t pos = 0;
    // Axes holds comma-separated name=value pairs. "A=1,B=2" adds "translate(A): 1" and
    // "translate(B): 2". A pair without '=' adds nothing.
    while (!axes.empty() && pos <= axes.size()) {
        size_t comma = axes.find(',', pos);
        std::string pair =
            axes.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        size_t eq = pair.find('=');
        if (eq != std::string::npos)
            text += translate(pair.substr(0, eq)) + ": " + pair.substr(eq + 1) + "\r\n";
        if (comma == std::string::npos)
            break;
        pos = comma + 1;
    }
    return text;
}
