// The axis texts of a composite system: the comma text reader, the custom type's "Axes" row and
// the composite row with each axis's settings, and the settings by name, as a hostile file or
// command line gives them.
//
// Input: the "Axes" value; after a line "%%" the composite row; after further "%%" lines,
// settings by name "NAME=VALUE".
#include "FuzzSupport.h"
#include "core/common/uTumbralException.h"
#include "core/engine/composite/uCommaText.h"
#include "core/engine/composite/uSystemType_Custom.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"

#include <stdexcept>

namespace {

void CheckComposite(TSystemType_Composite& type)
{
    int32_t next = 0;
    for (const auto& axis : type.Axes) {
        FUZZ_CHECK(axis->FirstChamber == next && axis->ChamberCount >= 1 && axis->ChamberCount <= 20
                       && axis->LastChamber == next + axis->ChamberCount - 1,
                   "range of " + axis->AxisName);
        next += axis->ChamberCount;
    }
    FUZZ_CHECK(type.TotalChambers == next && type.ChamberAxis.size() == static_cast<size_t>(next),
               "total chambers");
    FUZZ_CHECK(type.TotalChambers <= kMaxCompositeChambers, "more chambers than an order names");
    const size_t n = static_cast<size_t>(next);
    FUZZ_CHECK(type.CylinderOrder.size() == n && type.SkipChambers.size() == n, "order size");
    for (size_t p = 0; p < n; ++p)
        FUZZ_CHECK(type.CylinderOrder[p] < n && type.InverseOrder[type.CylinderOrder[p]] == p,
                   "order " + type.ChamberOrderText() + " is no permutation");
    FUZZ_CHECK(type.TopMasterCuts.empty() || type.MasterKeyValid(),
               "master key " + type.MasterKey + " kept against the rules");
    if (!type.TopMasterCuts.empty())
        FUZZ_CHECK(type.StringToCuts(type.CutsToString(type.TopMasterCuts)) == type.TopMasterCuts,
                   "master key " + type.MasterKey + " does not read back");
}

std::string Saved(TTumbralFile& file, TSystemType_Composite& type)
{
    type.SaveSettings();
    return file.GetInfo("TSystemType_Custom") + "\n" + file.GetInfo("TSystemType_Composite");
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
    const std::string& axes = sections[0];

    // Written again, the items read back the same.
    std::vector<std::string> items = ParseCommaText(axes);
    FUZZ_CHECK(ParseCommaText(CommaText(items)) == items, "comma text changed on its way");

    TTumbralFile& file = FreshProject();
    file.SetInfo("TSystemType_Custom", "Axes=" + axes);
    file.SetInfo("TSystemType_Composite", sections.size() > 1 ? sections[1] : std::string());
    try {
        file.SelectSystemType("Custom");
    } catch (const TTumbralException&) {
        return 0; // too many chambers: the project does not open
    } catch (const std::runtime_error& e) {
        FUZZ_CHECK(std::string(e.what()).rfind("Unknown Axis Class \"", 0) == 0, e.what());
        return 0;
    }
    auto& type = dynamic_cast<TSystemType_Composite&>(*file.GetSystemType());
    CheckComposite(type);
    const std::string saved = Saved(file, type);
    type.LoadSettings();
    CheckComposite(type);
    FUZZ_CHECK(Saved(file, type) == saved, "settings changed by saving and loading them");

    for (size_t i = 2; i < sections.size(); ++i) {
        size_t eq = sections[i].find('=');
        if (eq == std::string::npos)
            continue;
        try {
            type.ApplySetting(sections[i].substr(0, eq), sections[i].substr(eq + 1));
        } catch (const TTumbralException&) {
            // Refused with a message.
        }
        CheckComposite(type);
    }
    const std::string set = Saved(file, type);
    type.LoadSettings();
    FUZZ_CHECK(Saved(file, type) == set, "settings set by name changed by saving and loading");
    file.FlushPendingSaves();
    return 0;
}
