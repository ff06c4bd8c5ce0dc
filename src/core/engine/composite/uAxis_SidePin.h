#pragma once

#include "core/engine/composite/uAxis.h"

#include <cstdint>
#include <string>
#include <vector>

// One chamber holding a row of up to eight side pins: the cut is a mask, bit j for side pin j.
// A child key carries half of its parent's side pins; a lock gets the pins all its keys carry.
class TAxis_SidePin : public TAxis
{
public:
    static const TAxisClass& StaticClass();

    TAxis_SidePin(TSystemType_Composite& owner, std::string axisName, std::string caption);

    const TAxisClass& Class() const override { return StaticClass(); }

    int32_t NumberPins = 4;
    uint8_t AllPinsMask = 15;
    std::vector<uint8_t> CandidateMasks; // of one generation step
    std::string SidePinType = "SidePin";
    std::string SidePinCaption; // set by RegisterPinTypes

    // Kept within 1..8.
    void SetNumberPins(int32_t n);
    // The masks a child of a key with this mask may get: half of its pins, in rising order.
    std::vector<uint8_t> BuildChildMasks(uint8_t parentMask) const;

    void SetDesignedSize(int32_t n) override;
    void GetSettingsText(std::string& text) const override;
    void SetSettingsText(const std::string& text) override;
    void CutsToText(std::string& text, const TCuts& cuts) const override;
    bool TextToCuts(const std::string& text, TCuts& cuts) const override;
    void ChamberPinText(std::string& text, uint64_t set) const override;

    bool ChamberPinOk(uint64_t) const override { return true; }

    void ClearShearLines(TShearLines& shearLines) const override;
    void
    AddKeyToShearLines(const TCuts& cuts, TShearLines& shearLines, bool isExtra) const override;
    bool ValidateCuts(const TCuts& cuts, bool isMaster) const override;
    void AddKeyToTotals(const RKey* key, int32_t quantity, THardwareCounter& counter) override;
    void AddLockToTotals(const RLock* lock, int32_t quantity, THardwareCounter& counter) override;
    bool Opens(const TCuts& cuts, const TShearLines& shearLines) const override;
    bool NextCut(const TCuts& base, int32_t chamber, RCuts& node) override;

    void DecideRotating() override {}

    bool CheckTopMasterCuts(const RCuts& node) const override;
    void InitialChamberFlags(const RCuts& node, std::vector<uint8_t>& flags) override;
    void RandomCuts(bool isMaster, TCuts& cuts) override;
    void RegisterPinTypes(const std::string& prefix) override;
    void ChartText(std::string& text, const RLock* lock) const override;
    std::vector<TSettingInfo> Settings() const override;
    std::string GetSetting(const std::string& name) const override;
    std::string ApplySetting(const std::string& name, const std::string& value) override;
};
