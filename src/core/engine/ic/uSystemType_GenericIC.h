#pragma once

#include "core/engine/uSystemType_GenericInline.h"

#include <cstdint>
#include <string>
#include <vector>

// An interchangeable-core cylinder ("Inline_GenericIC"): the in-line type plus a control shear
// line in a range of control chambers, opened by a separate control key that removes the core.
// Each control chamber gets a control pin (from the highest operating shear line up to the
// control line) and a top pin (from the control line up to the stack height).
class TSystemType_GenericIC : public TSystemType_GenericInline
{
public:
    static const TSystemTypeClass& StaticClass();

    explicit TSystemType_GenericIC(TTumbralFile& file);

    const TSystemTypeClass& Class() const override { return StaticClass(); }

    // --- settings ---
    int32_t ICStackHeight = 23; // cut index of the top of the pin stack
    int32_t ICGap = 1;          // extra steps between the deepest cut and the control line
    int32_t ICFirstChamber = 1; // 1-based
    int32_t ICLastChamber = 0;  // 1-based; 0 means the last chamber
    std::string ICControlCode;  // the control key's cuts text (stored order)
    TCuts ControlCuts;          // its cut indexes; empty when the text does not convert

    // Clamping setters; a release fixes these ("Error_SettingsFrozen").
    void SetICStackHeight(int32_t value);  // 11..30
    void SetICGap(int32_t value);          // 1..4
    void SetICFirstChamber(int32_t value); // 1..14
    // Below 3 becomes NumberPins, above 16 becomes 16.
    void SetICLastChamber(int32_t value);
    // Stores the text as it is (stored order) and converts it.
    void SetICControlCode(const std::string& text);

    // The 0-based control chambers [first, last] as the cut rules see them.
    void ControlChambers(int& first, int& last) const;
    // The 0-based chambers [first, end) that carry a control and a top pin.
    void ControlPinChambers(int& first, int& end, size_t sets) const;

    // The control key's rules.
    virtual bool ValidateControlCuts(const TCuts& cuts) const;
    // A random control key (outside the control chambers the master key's cuts); the last try
    // is returned even when none of the 10001 passed.
    TCuts RandomControlCuts();
    // The random control code action (nothing once released); whether the new code is valid.
    bool RandomizeControlCode();
    // The control code box: the text as shown, upper-cased and put into stored order,
    // converted (an invalid code is kept, converted) and saved after the usual delay. Returns
    // whether the code obeys the rules. Raises "Error_SettingsFrozen" once released.
    bool ControlCodeEdited(const std::string& shownText);
    // A rule of the list values a settings panel offers: applied after every settings change.
    void ApplyChamberConstraints();

    // --- the control key, asked by the command line ---
    bool HasControlKey() const override { return true; }

    std::string GetControlKey() const override { return ICControlCode; }

    void SetControlKey(const std::string& cuts) override;
    void RandomizeControlKey() override;
    bool ControlKeyValid() const override;

    // --- overrides ---
    void SettingsChanged() override;
    void Generate() override;
    bool ValidateKeyCuts(const std::string& cuts) override;
    bool EnsureValidMasterKey() override;
    bool KeyOpensLock(const RKey* key, const RLock* lock) override;
    APinningRows GetPinningRows(const RLock* lock) override;
    void ApplyPreset(int64_t presetId) override;
    RPreset GetPresetRecord() override;
    void LoadSettings() override;
    void SaveSettings() override;
    void AddLockToTotals(const RLock* lock, int32_t quantity, THardwareCounter& counter) override;
    std::vector<RNameValue> ReportDetailRows() override;
    std::unique_ptr<TOpeningsCache> CreateOpeningsCache() override;
    std::vector<TSettingInfo> Settings() const override;
    std::string ApplySetting(const std::string& name, const std::string& value) override;
    std::string GetSetting(const std::string& name) const override;

    bool IsUnique(const RCuts& node) override;
    void ComputeShearLines(TShearLines& shearLines,
                           const RLock* lock,
                           const TCuts& extraCuts = {},
                           const RKey* excludeKey = nullptr) const override;

    // Openings follow from the shear lines, except for a key cut like the control key, which the
    // opening index flags as opening every lock.
    bool OpeningIndexApplies() const override { return !PairwiseCheck; }

    bool SkippingApplies() const override { return true; }

    bool KeyOpensEveryLock(const TCuts& cuts) const override;

protected:
    // The checks both IC types share: the master key rules, not the master key, the master
    // key's cuts outside the control chambers, the room above the control lines.
    bool ControlCutsFit(const TCuts& cuts) const;

    // The last settings read drew a new control key (none was stored).
    bool m_controlDrawn = false;

private:
    bool m_icLoaded = false;
    void ReadICSettings(const std::string& row);
};

// Corbin Russwin cores ("Inline_CorbinRusswinIC"): stricter control keys, its own control and
// top pin texts and a reduced settings panel.
class TSystemType_CorbinRusswinIC : public TSystemType_GenericIC
{
public:
    static const TSystemTypeClass& StaticClass();

    explicit TSystemType_CorbinRusswinIC(TTumbralFile& file);

    const TSystemTypeClass& Class() const override { return StaticClass(); }

    bool ValidateControlCuts(const TCuts& cuts) const override;
    std::string PinText(int value, TPinningRowType rowType) const override;
};

// Registers both classes (after the generic in-line type) and the built-in preset.
void RegisterGenericIC();
