#pragma once

#include "core/engine/composite/uSystemType_Composite.h"

#include <string>
#include <vector>

// A composite system of the user's own design: its axes are stored in the project (the
// "TSystemType_Custom" row, "Axes=" + name=class pairs) and rebuilt when it is opened.
class TSystemType_Custom : public TSystemType_Composite
{
public:
    static const TSystemTypeClass& StaticClass();

    explicit TSystemType_Custom(TTumbralFile& file);

    const TSystemTypeClass& Class() const override { return StaticClass(); }

    // Appends an axis of that kind with the next letter as its pin types' prefix.
    TAxis& AddAxisOfClass(const TAxisClass& cls, const std::string& axisName);
    // The "Axes" value: the name=class pairs in axis order.
    std::string AxesText() const;
    // Rebuilds the axes from an "Axes" value; raises "Unknown Axis Class" for a kind that is not
    // registered.
    void BuildAxes(const std::string& axesText);

    void ApplyPreset(int64_t presetId) override;
    RPreset GetPresetRecord() override;
    void LoadSettings() override;
    void SaveSettings() override;
    std::vector<TSettingInfo> Settings() const override;
    std::string GetSetting(const std::string& name) const override;
    std::string ApplySetting(const std::string& name, const std::string& value) override;
};

// One row of a design: the axis kind's class name, the axis's name and its chambers as typed.
struct RAxisRow
{
    std::string ClassName;
    std::string AxisName;
    std::string Chambers;
    std::string Text; // the row as the user gave it, for messages
};

// Why a row cannot be an axis: empty when it can. Names need a printable text without quotes,
// commas or "=", and differ from the names of the rows before.
bool AxisRowValid(const std::vector<RAxisRow>& rows, size_t index);
// A new project in memory of the type "Custom" with one axis per row, a master key when one can
// be found, and its settings saved. Raises "Error_InvalidAxisRow" (naming the row) or
// "Error_TooManyChambers" before anything changes.
void CreateCustomProject(TTumbralFile& file, const std::vector<RAxisRow>& rows);

void RegisterCustom();
