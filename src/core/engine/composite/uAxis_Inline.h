/*
 * Declares two axis kinds for the composite system type: a row of pin tumblers and a row of
 * dimples. Each keeps its own cut alphabet in CutSymbols and converts between cut characters and
 * cut numbers. Each overrides the TAxis hooks through which the system type reads, writes,
 * validates, enumerates, counts and draws cuts and pinnings. RegisterPinTypes fills in the pin
 * captions that the totals use. The dimple axis also maps its no-dimple cut into a bit of its own
 * in the index sets that the base class works with.
 */
#pragma once

#include "core/engine/composite/uAxis.h"

// A row of pin tumblers: bittings with bottom and master pins.
class TAxis_Inline : public TAxis
{
public:
    // Class() returns this same descriptor, so code that holds only a TAxis reaches the concrete
    // kind through one virtual call.
    static const TAxisClass& StaticClass();

    TAxis_Inline(TSystemType_Composite& owner, std::string axisName, std::string caption);

    const TAxisClass& Class() const override { return StaticClass(); }

    std::string CutSymbols;
    int32_t DeepestFirstCut = 0;
    int32_t MinCutDiff = 2;
    int32_t MinPinSize = 2;
    int32_t MaxAdjCutDiff = 1;
    int32_t MaxAlikeCuts = 3;
    int32_t DeepestCut = -1; // the number of symbols - 1
    bool Rotating = false;
    bool IncludeTMK = false;
    int32_t TmkFailures = 0;
    std::string BottomPinType = "Bottom";
    std::string MasterPinType = "Master";
    std::string BottomPinCaption, MasterPinCaption; // set by RegisterPinTypes

    // Keeps 0-9, A-Z and a-z, each once, at most 32; false when more were given.
    bool SetCutSymbols(const std::string& text);
    void SetDeepestFirstCut(int32_t value);
    void SetMinCutDiff(int32_t value);
    void SetMinPinSize(int32_t value);
    void SetMaxAdjCutDiff(int32_t value);
    void SetMaxAlikeCuts(int32_t value);
    int CharToCut(char ch) const;
    char CutToChar(int value) const;

    void GetSettingsText(std::string& text) const override;
    void SetSettingsText(const std::string& text) override;
    void CutsToText(std::string& text, const TCuts& cuts) const override;
    bool TextToCuts(const std::string& text, TCuts& cuts) const override;
    void ChamberPinText(std::string& text, uint64_t set) const override;
    bool ChamberPinOk(uint64_t set) const override;
    void
    AddKeyToShearLines(const TCuts& cuts, TShearLines& shearLines, bool isExtra) const override;
    bool ValidateCuts(const TCuts& cuts, bool isMaster) const override;
    void AddKeyToTotals(const RKey* key, int32_t quantity, THardwareCounter& counter) override;
    void AddLockToTotals(const RLock* lock, int32_t quantity, THardwareCounter& counter) override;
    bool Opens(const TCuts& cuts, const TShearLines& shearLines) const override;
    bool NextCut(const TCuts& base, int32_t chamber, RCuts& node) override;
    void DecideRotating() override;
    bool CheckTopMasterCuts(const RCuts& node) const override;
    void RandomCuts(bool isMaster, TCuts& cuts) override;
    void RegisterPinTypes(const std::string& prefix) override;
    void ChartText(std::string& text, const RLock* lock) const override;
    std::vector<TSettingInfo> Settings() const override;
    std::string GetSetting(const std::string& name) const override;
    std::string ApplySetting(const std::string& name, const std::string& value) override;

    bool IndexApplies() const override { return true; }

    bool DrawKeyPart(TCanvas& canvas, const RKey* key, TRect& rect) override;
    bool DrawLockPart(TCanvas& canvas, const RLock* lock, TRect& rect) override;

    virtual void GetAxisPinningRows(APinningRows& rows, const RLock* lock) const;
    virtual void RowValueText(std::string& text, int value, TPinningRowType rowType) const;

    bool DrawAxisKey(TCanvas& canvas, const RKey* key, TRect& rect);
    bool DrawAxisLockPins(TCanvas& canvas, const RLock* lock, TRect& rect);

private:
    // Counts the cut symbols as an int, to match the int cut values that CharToCut and CutToChar
    // take and return.
    int SymbolCount() const { return static_cast<int>(CutSymbols.size()); }
};

// A row of dimples that carry the top master key's dimple or none.
class TAxis_Dimple : public TAxis
{
public:
    static const TAxisClass& StaticClass();
    // The cut byte of a position with no dimple. It is the top byte value, so it sits apart from
    // the cut numbers of the symbols.
    static constexpr uint8_t kNoDimple = 255;

    TAxis_Dimple(TSystemType_Composite& owner, std::string axisName, std::string caption);

    const TAxisClass& Class() const override { return StaticClass(); }

    std::string CutSymbols;
    char NoCutSymbol = '*';
    int32_t DeepestCut = -1;
    int32_t RequiredTMKCount = 0;
    std::string DimplePinType = "Dimple";
    std::string DimplePinCaption; // set by RegisterPinTypes
    bool ChartUsesSymbols = false;

    bool SetCutSymbols(const std::string& text);
    // A control character, a blank, the key cuts separator "." or one of the cut symbols
    // could not be read back: each becomes "*".
    void SetNoCutSymbol(char ch);
    uint8_t CharToCut(char ch) const;
    char CutToChar(int value) const;

    void GetSettingsText(std::string& text) const override;
    void SetSettingsText(const std::string& text) override;
    void CutsToText(std::string& text, const TCuts& cuts) const override;
    bool TextToCuts(const std::string& text, TCuts& cuts) const override;
    void ChamberPinText(std::string& text, uint64_t set) const override;
    bool ChamberPinOk(uint64_t set) const override;
    void
    AddKeyToShearLines(const TCuts& cuts, TShearLines& shearLines, bool isExtra) const override;
    bool ValidateCuts(const TCuts& cuts, bool isMaster) const override;
    void AddKeyToTotals(const RKey* key, int32_t quantity, THardwareCounter& counter) override;
    void AddLockToTotals(const RLock* lock, int32_t quantity, THardwareCounter& counter) override;
    bool Opens(const TCuts& cuts, const TShearLines& shearLines) const override;
    bool NextCut(const TCuts& base, int32_t chamber, RCuts& node) override;
    void DecideRotating() override;
    bool CheckTopMasterCuts(const RCuts& node) const override;
    void InitialChamberFlags(const RCuts& node, std::vector<uint8_t>& flags) override;
    void RandomCuts(bool isMaster, TCuts& cuts) override;
    void RegisterPinTypes(const std::string& prefix) override;
    void ChartText(std::string& text, const RLock* lock) const override;
    std::vector<TSettingInfo> Settings() const override;
    std::string GetSetting(const std::string& name) const override;
    std::string ApplySetting(const std::string& name, const std::string& value) override;

    // No dimple is index value 32; the no-pin marker lets every value in.
    bool IndexApplies() const override { return true; }

    // Every other cut byte is its own index value: for example cut 5 gives index 5, while 255
    // gives 32.
    int IndexValue(uint8_t cut) const override { return cut == kNoDimple ? 32 : cut; }

    // The no-pin marker gains bit 32, the bit of the no-dimple index, because the marker lets
    // every cut in, the empty one included. Any other set keeps only the bits it shares with the
    // marker, so a stray bit 32 is dropped there.
    uint64_t IndexSet(uint64_t set) const override
    {
        return set == kNoPinMarker ? (kNoPinMarker | (uint64_t{1} << 32)) : (set & kNoPinMarker);
    }

    // Undoes IndexSet: any index set that holds bit 32 becomes the no-pin marker again, and a set
    // without it passes unchanged. So IndexSet(kNoPinMarker) maps back to kNoPinMarker.
    uint64_t SetOfIndex(uint64_t indexSet) const override
    {
        return (indexSet >> 32) & 1 ? kNoPinMarker : indexSet;
    }

    bool DrawKeyPart(TCanvas& canvas, const RKey* key, TRect& rect) override;
    bool DrawLockPart(TCanvas& canvas, const RLock* lock, TRect& rect) override;

private:
    int SymbolCount() const { return static_cast<int>(CutSymbols.size()); }
};

void RegisterAxisKinds();
