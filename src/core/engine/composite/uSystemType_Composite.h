#pragma once

#include "core/engine/composite/uAxis.h"
#include "core/engine/uSystemType_GenericInline.h"

#include <memory>
#include <string>
#include <vector>

// The most chambers a composite may have: a chamber order names chambers A to Y.
constexpr int32_t kMaxCompositeChambers = 25;

// Hardware with several independent rows of coding elements, modelled as an ordered list of axes
// whose chambers are numbered in one sequence (the first axis's chambers first). One key's cuts
// are one array over all chambers, so the in-line generator runs over it unchanged and asks the
// axis owning a chamber for every rule of that chamber. The master key's cuts are TopMasterCuts,
// the chamber order is CylinderOrder.
class TSystemType_Composite : public TSystemType_GenericInline
{
public:
    explicit TSystemType_Composite(TTumbralFile& file);
    ~TSystemType_Composite() override;

    std::vector<std::unique_ptr<TAxis>> Axes;
    std::vector<int32_t> ChamberAxis; // the axis of each chamber
    int32_t TotalChambers = 0;
    std::vector<uint8_t> SkipChambers; // 1 for a chamber never taken for progression
    std::vector<std::vector<uint8_t>> FlagStack;
    // Kept and stored for the hardware's sake; a multi-axis key is always shown as stored (the
    // in-line display reversal would swap its axes' parts), so the inherited flag stays off.
    bool CompositeReverseBitting = false;

    // Appends an axis (the owner takes it) and recomputes the chamber ranges.
    TAxis& AddAxis(std::unique_ptr<TAxis> axis);
    void ClearAxes();
    void RecomputeChamberRanges();
    TAxis* FindAxis(const std::string& axisName) const;
    // The letter of the axis at that position: "A", "B", ...
    static std::string AxisLetter(size_t index);

    // --- what the axes read ---
    const std::vector<uint8_t>& CurrentFlags() const { return ChamberFlags; }

    bool TmkCheckOff() const { return m_tmkCheckOff; }

    bool Loading() const { return m_loading; }

    void CheckChangeAllowed() const { CheckNotFrozen(); }

    // Set while the axes read whole settings texts: their values are taken together.
    bool& AxesChanging() { return m_axesChanging; }

    // --- overrides ---
    void SetReverseBitting(bool value) override;
    void SetRelaxedRules(bool value) override;
    void SettingsChanged() override;
    void Generate() override;
    bool KeyOpensLock(const RKey* key, const RLock* lock) override;
    void UpdateLockPinning(RLock* lock, bool save) override;
    APinningRows GetPinningRows(const RLock* lock) override;
    std::string PinningChartText(const RLock* lock) override;
    bool GetAxisCharts(const RLock* lock, std::vector<RAxisChart>& charts) override;

    std::vector<RNameValue> ReportDetailRows() override { return {}; }

    bool DrawKey(TCanvas& canvas, const RKey* key, TRect& rect) override;
    bool DrawLockPins(TCanvas& canvas, const RLock* lock, TRect& rect) override;
    void ApplyPreset(int64_t presetId) override;
    RPreset GetPresetRecord() override;
    void LoadSettings() override;
    void SaveSettings() override;
    void AddKeyToTotals(const RKey* key, int32_t quantity, THardwareCounter& counter) override;
    void AddLockToTotals(const RLock* lock, int32_t quantity, THardwareCounter& counter) override;
    int FindKeysWithPhantoms() override;
    std::unique_ptr<TOpeningsCache> CreateOpeningsCache() override;
    std::vector<TSettingInfo> Settings() const override;
    std::string ApplySetting(const std::string& name, const std::string& value) override;
    std::string GetSetting(const std::string& name) const override;
    bool RandomizeMasterKey() override;
    std::vector<PLock> GetPhantomLocks(const RKey* key) override;
    std::vector<std::vector<PLock>>
    GetPhantomLocksOfKeys(const std::vector<const RKey*>& keys) override;
    std::vector<RAxisInfo> AxisList() const override;
    std::string PinText(int value, TPinningRowType rowType) const override;

    // --- the in-line hooks, per chamber through the owning axis ---
    void SetCylinderOrder(const std::string& text) override;
    int32_t NextCombination(const TCuts& base, int32_t position, RCuts& node) override;
    bool CheckTopMasterCuts(const RCuts& node) override;
    bool Opens(const TCuts& cuts, const TShearLines& shearLines) const override;
    bool CheckMinPinSize(const TShearLines& shearLines, const RLock* lock) const override;
    void DecideRotating() override;
    void BruteModeStarted(std::vector<uint8_t>& flags) override;
    void InitialChamberFlags(std::vector<uint8_t>& flags, const RCuts& node) override;
    bool ValidateCuts(const TCuts& cuts, bool isMaster) const override;
    TCuts StringToCuts(const std::string& text) const override;
    std::string CutsToString(const TCuts& cuts) const override;
    bool RandomMasterKey(TCuts& cuts, bool isMaster) override;
    void RandomCylinderOrder(TCuts& order) override;
    // Valid cuts become the master key (its text normalised); invalid ones change nothing.
    bool SetMasterKey(const std::string& text) override;
    void ComputeShearLines(TShearLines& shearLines,
                           const RLock* lock,
                           const TCuts& extraCuts = {},
                           const RKey* excludeKey = nullptr) const override;
    std::string ShearLinesToPinning(const TShearLines& shearLines) const override;

    // The generator checks candidates through the composite's opening index when every axis
    // fills its part of it, else pair by pair.
    bool OpeningIndexApplies() const override { return CompositeIndexApplies(); }

    std::unique_ptr<TProjectOpenings> NewOpenings() const override
    {
        return NewCompositeOpenings();
    }

    // Every axis fills its part of the opening index (the phantom check, the key matrix).
    bool CompositeIndexApplies() const;
    std::unique_ptr<TProjectOpenings> NewCompositeOpenings() const;

    int32_t DeadPosition(const TCuts&, const RCuts&) override { return -1; }

    bool SkippingApplies() const override { return false; }

    // --- operations of the composite ---
    void SetChamberOrder(const std::string& text) { SetCylinderOrder(text); }

    // The chamber order and skip marks as the chamber order control gives them.
    void SetChamberOrderAndSkips(const std::vector<uint8_t>& order,
                                 const std::vector<uint8_t>& skips);

    std::string ChamberOrderText() const { return CylinderOrderText(); }

    std::string SkipChambersText() const;
    void SetSkipChambersText(const std::string& text);
    void AxisSettingsChanged();
    // Finish only for KeyOpensLock, UpdateLockPinning and stored results.
    void ComputeShearLines(TShearLines& shearLines,
                           const RLock* lock,
                           const TCuts& extraCuts,
                           const RKey* excludeKey,
                           bool finish) const;

    void RandomizeChamberOrder() { RandomizeCylinderOrder(); }

    // The composite's settings text (the "TSystemType_Composite" row).
    std::string CompositeSettingsText() const;
    // The literal phantom check: every key against every lock through KeyOpensLock.
    int FindKeysWithPhantomsLiteral();

protected:
    int32_t CodedChamberCount() const override { return TotalChambers; }

    size_t CutArrayLength() const override
    {
        return static_cast<size_t>(std::max(0, TotalChambers));
    }

    const TCuts& IndexCuts(const TCuts& cuts) override;
    bool AddCandidateToIndexLines(TShearLines& lines,
                                  const TCuts& candidate,
                                  const RLock* lock) const override;
    void EnterChildren(RCuts& node) override;
    void LeaveChildren(RCuts& node) override;
    void ComputeStoredShearLines(TShearLines& shearLines, const RLock* lock) const override;
    void AddCutsToShearLines(TShearLines& shearLines,
                             const TCuts& cuts,
                             const RLock* lock,
                             bool isExtra) const override;

    // Reads the composite's settings text; the axes read their own parts.
    void ReadCompositeText(const std::string& text);
    // The axes' settings by "AXIS.SETTING".
    bool SplitAxisSetting(const std::string& name, TAxis*& axis, std::string& setting) const;
    // Refuses more chambers than a chamber order can name; restores the axes' texts first.
    void CheckChamberTotal(const std::vector<std::string>& previousTexts);
    std::vector<std::string> AxisTexts() const;
    void RestoreAxisTexts(const std::vector<std::string>& texts);
    // Axes' settings rows and the current master key, kept while the axes change together.
    bool m_axesChanging = false;
    TCuts m_indexCuts; // IndexCuts' result
};
