/*
 * Makes a composite system type whose axes the user designs. The axis list lives as name=class
 * pairs in its own settings row and is rebuilt from it before the composite's settings are read,
 * so those settings find their axes. Presets and the settings list carry the axes text, but
 * ApplySetting refuses to change it; axes change only through loading, a preset or
 * CreateCustomProject. CreateCustomProject checks typed rows with AxisRowValid, and the chamber
 * total, before it replaces the open project with a new in-memory one of this type holding one
 * axis per row.
 */
#include "core/engine/composite/uSystemType_Custom.h"

#include "core/common/uTumbralException.h"
#include "core/engine/composite/uAxis_Inline.h"
#include "core/engine/composite/uAxis_Profile.h"
#include "core/engine/uSettingsText.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"

#include <set>
#include <stdexcept>

namespace {

// These are the row names under which GetInfo and SetInfo keep each type's settings text;
// ApplyPreset writes both.
const char* const kCustomRow = "TSystemType_Custom";
const char* const kCompositeRow = "TSystemType_Composite";

} // namespace

const TSystemTypeClass& TSystemType_Custom::StaticClass()
{
    static const TSystemTypeClass cls{"TSystemType_Custom",
                                      "Custom",
                                      [](TTumbralFile& file) -> std::unique_ptr<TSystemType> {
                                          return std::make_unique<TSystemType_Custom>(file);
                                      },
                                      {},
                                      {}};
    return cls;
}

void RegisterCustom()
{
    RegisterSystemTypeClass(&TSystemType_Custom::StaticClass());
}

TSystemType_Custom::TSystemType_Custom(TTumbralFile& file)
    : TSystemType_Composite(file)
{
    // Called in this constructor's body, so the virtual call reaches this class's LoadSettings and
    // the stored axes are built before the controls are updated.
    LoadSettings();
    UpdateControlsEnabled();
}

TAxis& TSystemType_Custom::AddAxisOfClass(const TAxisClass& cls, const std::string& axisName)
{
    // The letter is taken before the axis is appended, so the first axis gets AxisLetter(0) and
    // the second AxisLetter(1).
    const std::string letter = AxisLetter(Axes.size());
    TAxis& axis = AddAxis(cls.Create(*this, axisName, axisName));
    // No manufacturer gives a designed profile axis its profiles: it makes them from the
    // keyway count it keeps in its settings.
    if (auto* profile = dynamic_cast<TAxis_Profile*>(&axis))
        profile->KeywaysInSettings = true;
    axis.RegisterPinTypes(letter);
    return axis;
}

std::string TSystemType_Custom::AxesText() const
{
    std::vector<RCommaValue> pairs;
    for (const auto& a : Axes)
        pairs.push_back({a->AxisName, a->Class().ClassName});
    return CommaValuesText(pairs);
}

void TSystemType_Custom::BuildAxes(const std::string& axesText)
{
    // Every kind is known before anything changes.
    auto pairs = ParseCommaValues(axesText);
    // Pairs with an empty name or class are ignored here and when building, so they neither fail
    // the check nor make an axis.
    for (const auto& p : pairs)
        if (!p.Name.empty() && !p.Value.empty() && !FindAxisClass(p.Value))
            throw std::runtime_error("Unknown Axis Class \"" + p.Value + "\"");
    // The same axes are kept: panels and pin types stay with them.
    if (CommaValuesText(pairs) == AxesText() && !Axes.empty())
        return;
    bool wasLoading = m_loading;
    m_loading = true;
    ClearAxes();
    // The hardware counter starts again from empty with the new axes.
    Counter = THardwareCounter();
    for (const auto& p : pairs) {
        if (p.Name.empty() || p.Value.empty())
            continue;
        AddAxisOfClass(*FindAxisClass(p.Value), p.Name);
    }
    m_loading = wasLoading;
}

void TSystemType_Custom::LoadSettings()
{
    TSettingsText row(m_file.GetInfo(kCustomRow));
    // Without an "Axes" key the current axes stay as they are.
    if (row.Has("Axes"))
        BuildAxes(row.Get("Axes"));
    TSystemType_Composite::LoadSettings();
}

void TSystemType_Custom::SaveSettings()
{
    TSystemType_Composite::SaveSettings();
    TSettingsText row;
    row.Set("Axes", AxesText());
    m_file.SetInfo(kCustomRow, row.Text());
}

void TSystemType_Custom::ApplyPreset(int64_t presetId)
{
    // An unknown preset id changes nothing. The frozen check comes before any row is written.
    RPreset preset;
    if (!Global().GetPreset(presetId, preset))
        return;
    CheckNotFrozen();
    TSettingsText data(preset.Data);
    const std::string oldCustom = m_file.GetInfo(kCustomRow);
    const std::string oldComposite = m_file.GetInfo(kCompositeRow);
    try {
        if (data.Has("Axes")) {
            TSettingsText row;
            row.Set("Axes", data.Get("Axes"));
            m_file.SetInfo(kCustomRow, row.Text());
        }
        // The whole preset text becomes the composite row; its "Axes" key, if present, was also
        // copied to this type's row above.
        m_file.SetInfo(kCompositeRow, preset.Data);
        LoadSettings();
    } catch (...) {
        m_file.SetInfo(kCustomRow, oldCustom);
        m_file.SetInfo(kCompositeRow, oldComposite);
        LoadSettings();
        throw;
    }
    EnsureValidMasterKey();
    SaveSettings();
    Notify(TSystemTypeEvent::SettingsChanged);
}

RPreset TSystemType_Custom::GetPresetRecord()
{
    RPreset p = TSystemType_Composite::GetPresetRecord();
    TSettingsText s(p.Data);
    s.Set("Axes", AxesText());
    p.Data = s.Text();
    return p;
}

std::vector<TSettingInfo> TSystemType_Custom::Settings() const
{
    std::vector<TSettingInfo> list = TSystemType_Composite::Settings();
    TSettingInfo axes;
    axes.Name = "Axes";
    axes.Kind = TSettingKind::Text;
    axes.Stored = true;
    axes.InPreset = true;
    axes.FrozenByRelease = true;
    list.push_back(axes);
    return list;
}

std::string TSystemType_Custom::GetSetting(const std::string& name) const
{
    if (name == "Axes")
        return AxesText();
    return TSystemType_Composite::GetSetting(name);
}

std::string TSystemType_Custom::ApplySetting(const std::string& name, const std::string& value)
{
    // The axes are the design of the system: made once, by the designer.
    if (name == "Axes")
        throw TTumbralException("Error_AxesFixed");
    return TSystemType_Composite::ApplySetting(name, value);
}

// Returns false at the first failed rule: a known class; a non-empty name with no control byte
// (below 32, or 127), quote, apostrophe, comma or '='; a name unused by earlier rows; and a
// chamber count that parses as a positive decimal. Bytes from 128 up pass. index must be below
// rows.size().
bool AxisRowValid(const std::vector<RAxisRow>& rows, size_t index)
{
    const RAxisRow& row = rows[index];
    if (!FindAxisClass(row.ClassName))
        return false;
    if (row.AxisName.empty())
        return false;
    for (unsigned char c : row.AxisName)
        if (c < 32 || c == 127 || c == '"' || c == '\'' || c == ',' || c == '=')
            return false;
    for (size_t i = 0; i < index; ++i)
        if (rows[i].AxisName == row.AxisName)
            return false;
    int n = 0;
    if (!ParseDecimal(row.Chambers, n) || n <= 0)
        return false;
    // A chamber count is cut to the most an axis takes; pins or keyways beyond it do not exist.
    const TAxisClass* cls = FindAxisClass(row.ClassName);
    // Only a single-chamber kind caps the count, at its MaxDesignedSize; any other kind passes
    // here with any positive count.
    return !cls->SingleChamber || n <= cls->MaxDesignedSize;
}

void CreateCustomProject(TTumbralFile& file, const std::vector<RAxisRow>& rows)
{
    // An empty design raises the row error with an empty name.
    if (rows.empty())
        throw TTumbralException("Error_InvalidAxisRow", {std::string()});
    int32_t total = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!AxisRowValid(rows, i)) {
            const RAxisRow& r = rows[i];
            throw TTumbralException(
                "Error_InvalidAxisRow",
                {r.Text.empty() ? r.AxisName + "=" + r.ClassName + ":" + r.Chambers : r.Text});
        }
        int n = 0;
        ParseDecimal(rows[i].Chambers, n);
        // A single-chamber kind counts as one chamber whatever was typed. Any other kind counts
        // its number clamped to 1–20, so a row of 25 adds 20.
        total += FindAxisClass(rows[i].ClassName)->SingleChamber ? 1 : std::clamp(n, 1, 20);
    }
    if (total > kMaxCompositeChambers)
        throw TTumbralException("Error_TooManyChambers",
                                {std::to_string(total), std::to_string(kMaxCompositeChambers)});
    // The open project is closed only after every row has passed and the total fits.
    file.Close();
    file.NewFile(":memory:");
    file.SelectSystemType(TSystemType_Custom::StaticClass().Identifier);
    auto* type = dynamic_cast<TSystemType_Custom*>(file.GetSystemType());
    if (!type)
        throw std::runtime_error("[CreateCustomProject] Custom system type missing");
    for (const RAxisRow& r : rows) {
        int n = 0;
        ParseDecimal(r.Chambers, n);
        TAxis& axis = type->AddAxisOfClass(*FindAxisClass(r.ClassName), r.AxisName);
        // Each axis starts from empty settings before its designed size is set from the typed
        // number.
        axis.SetSettingsText({});
        axis.SetDesignedSize(n);
        axis.AxisChanged();
    }
    // Settings are saved only once every axis exists, so the new file holds the full "Axes" value.
    type->EnsureValidMasterKey();
    type->SaveSettings();
}
