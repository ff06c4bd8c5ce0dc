#pragma once

#include "core/manufacturers/uSystemType_MCH_Matrix.h"

// M&C Holland Condor: the Matrix with five side pins A to E. A key's cut array holds the five
// dimple cuts, the five snake values and a side byte (bit k = side pin k present); its text is
// the snake code, the dimple symbols and the letters of the side pins (1A12345ACE). The seven
// positions of the cylinder order are the dimple chambers A to E, the snake F and the side pins G.
class TSystemType_MCH_Condor : public TSystemType_MCH_Matrix
{
public:
    static const TSystemTypeClass& StaticClass();
    static constexpr int kSidePos = kDimples + kSnakeLength; // index of the side byte
    static constexpr int kChambers = kDimples + 2;

    explicit TSystemType_MCH_Condor(TTumbralFile& file);

    const TSystemTypeClass& Class() const override { return StaticClass(); }

    uint8_t TopMasterSide = 0;
    std::vector<uint8_t> SidePatternList; // of the family being coded
    bool DontProgressSide = false;

    virtual void SetDontProgressSide(bool value);
    // Side pin patterns of a family whose master has the side pins mask.
    static std::vector<uint8_t> SidePatterns(uint8_t mask);
    // The cylinder order as the panel shows it (the snake first) and back.
    static std::string OrderToDisplay(const std::string& order);
    static std::string OrderFromDisplay(const std::string& text);

    void SetFixedSettings() override;
    void SetProgressionOrder(int32_t value) override;
    void Generate() override;
    std::string KeyCutsDisplayText(const std::string& cuts) const override;
    APinningRows GetPinningRows(const RLock* lock) override;
    bool DrawKey(TCanvas& canvas, const RKey* key, TRect& rect) override;
    bool DrawLockPins(TCanvas& canvas, const RLock* lock, TRect& rect) override;
    std::string ExportHeader(const std::string& formatName) override;
    void LoadSettings() override;
    void SaveSettings() override;
    void ApplyPreset(int64_t presetId) override;
    void AddLockToTotals(const RLock* lock, int32_t quantity, THardwareCounter& counter) override;
    void SetCylinderOrder(const std::string& text) override;
    int32_t NextCombination(const TCuts& base, int32_t position, RCuts& node) override;
    bool CheckTopMasterCuts(const RCuts& node) override;
    bool Opens(const TCuts& cuts, const TShearLines& shearLines) const override;
    void BruteModeStarted(std::vector<uint8_t>& flags) override;
    void InitialChamberFlags(std::vector<uint8_t>& flags, const RCuts& node) override;
    void CodeChildren(RCuts& node) override;
    bool ValidateCuts(const TCuts& cuts, bool isMaster) const override;
    TCuts StringToCuts(const std::string& text) const override;
    std::string CutsToString(const TCuts& cuts) const override;
    bool RandomMasterKey(TCuts& cuts, bool isMaster) override;
    void RandomCylinderOrder(TCuts& order) override;
    bool SetMasterKey(const std::string& text) override;
    std::string ShearLinesToPinning(const TShearLines& shearLines) const override;
    std::vector<std::string> SplitPinning(const std::string& pinning) const override;

    size_t CutArrayLength() const override { return kSidePos + 1; }

    void AddCutsToShearLines(TShearLines& shearLines,
                             const TCuts& cuts,
                             const RLock* lock,
                             bool isExtra) const override;
    std::vector<TSettingInfo> Settings() const override;
    std::string ApplySetting(const std::string& name, const std::string& value) override;
    std::string GetSetting(const std::string& name) const override;

protected:
    void ClearShearLines(TShearLines& shearLines) const override;
    bool IsFixedSetting(const std::string& name) const override;
};
