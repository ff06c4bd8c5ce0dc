// The settings text of a project (the in-line type's info row): the text reader, the type's
// LoadSettings over it, the same text as a preset's data, and the settings by name, as a
// hostile file or command line gives them.
//
// Input: the settings text; then, after lines "%%", settings by name: "NAME=VALUE" where the
// value runs to the end of its section, line breaks and all (a command line's argument).
#include "FuzzSupport.h"
#include "core/common/uTumbralException.h"
#include "core/engine/uSettingsText.h"
#include "core/engine/uSystemType_GenericInline.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uMinDatabase.h"
#include "core/storage/uTumbralFile.h"

#include <algorithm>
#include <charconv>

namespace {

const char* const kRow = "TSystemType_GenericInline";

// What the setters promise, whatever text the settings came from. Only a settings text read
// from a file always leaves symbols; a setter given none keeps none (the panel's box emptied
// to be typed anew).
void CheckWithinLimits(TSystemType_GenericInline& type, bool loaded)
{
    for (const TSettingInfo& info : type.Settings()) {
        if (info.Kind != TSettingKind::Integer)
            continue;
        std::string text = type.GetSetting(info.Name);
        int32_t value = 0;
        auto r = std::from_chars(text.data(), text.data() + text.size(), value);
        FUZZ_CHECK(r.ec == std::errc() && r.ptr == text.data() + text.size(), info.Name);
        FUZZ_CHECK(value >= info.Low && value <= info.High,
                   info.Name + "=" + text + " outside " + std::to_string(info.Low) + ".."
                       + std::to_string(info.High));
    }
    const std::string& symbols = type.CutSymbols;
    FUZZ_CHECK((!loaded || !symbols.empty()) && symbols.size() <= 32,
               "cut symbols \"" + symbols + "\"");
    for (size_t i = 0; i < symbols.size(); ++i)
        FUZZ_CHECK(symbols.find(symbols[i]) == i, "a cut symbol twice in \"" + symbols + "\"");
    const size_t n = static_cast<size_t>(type.NumberPins);
    FUZZ_CHECK(type.CylinderOrder.size() == n && type.InverseOrder.size() == n,
               "order of " + type.CylinderOrderText());
    for (size_t p = 0; p < n; ++p)
        FUZZ_CHECK(type.CylinderOrder[p] < n && type.InverseOrder[type.CylinderOrder[p]] == p,
                   "order " + type.CylinderOrderText() + " is no permutation");
    FUZZ_CHECK(type.TopMasterCuts.empty() || type.MasterKeyValid(),
               "master key " + type.MasterKey + " kept against the rules");
}

std::string SavedText(TTumbralFile& file, TSystemType_GenericInline& type)
{
    type.SaveSettings();
    return file.GetInfo(kRow);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> sections = Sections(InputText(data, size));
    const std::string& text = sections[0];

    // The reader keeps what it read: written again and re-read, the items are the same.
    TSettingsText parsed(text);
    TSettingsText again(parsed.Text());
    FUZZ_CHECK(again.Items() == parsed.Items(), "the text changed on its way through Text()");
    for (const auto& [name, value] : parsed.Items()) {
        (void)parsed.GetInt(name, 0);
        (void)parsed.GetBool(name, false);
    }

    // The stored row, read as a file's row is read when the project opens.
    TTumbralFile& file = FreshProject();
    TSystemType_GenericInline& type = InlineType(file);
    file.SetInfo(kRow, text);
    type.LoadSettings();
    CheckWithinLimits(type, true);
    // What was read, saved and read again, stays as it is.
    const std::string saved = SavedText(file, type);
    type.LoadSettings();
    CheckWithinLimits(type, true);
    FUZZ_CHECK(SavedText(file, type) == saved, "settings changed by saving and loading them");

    // The same names and values as the command line and the panel set them, and then values
    // as a command line may give them.
    std::vector<std::pair<std::string, std::string>> byName = parsed.Items();
    for (size_t i = 1; i < sections.size(); ++i) {
        size_t eq = sections[i].find('=');
        if (eq != std::string::npos)
            byName.emplace_back(sections[i].substr(0, eq), sections[i].substr(eq + 1));
    }
    for (const auto& [name, value] : byName) {
        try {
            type.ApplySetting(name, value);
        } catch (const TTumbralException&) {
            // Refused with a message: an unknown name, a number out of range, a broken key.
        }
        CheckWithinLimits(type, false);
    }
    // Whatever was set is stored so that it reads back as it was stored. Symbols emptied by
    // name are the exception the format knows: read back, they become the decimal numbers of
    // the shallowest to the deepest cut.
    if (!type.CutSymbols.empty()) {
        const std::string set = SavedText(file, type);
        type.LoadSettings();
        FUZZ_CHECK(SavedText(file, type) == set,
                   "settings set by name changed by saving and loading");
    }

    // The same text as a preset's data, which the global database keeps.
    RPreset preset{0, "Inline_Generic", "Fuzz", text};
    if (Global().InsertPreset(preset)) {
        try {
            type.ApplyPreset(preset.Id);
        } catch (const TTumbralException&) {
            Global().DeletePreset(preset.Id);
            throw;
        }
        Global().DeletePreset(preset.Id);
        CheckWithinLimits(type, true);
    }
    file.FlushPendingSaves();
    return 0;
}
