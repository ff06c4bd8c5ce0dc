#pragma once

#include "core/engine/uSystemType_GenericInline.h"

// 7x7: the in-line type with a dimple key picture and its own panel.
class TSystemType_7x7 : public TSystemType_GenericInline
{
public:
    static const TSystemTypeClass& StaticClass();

    using TSystemType_GenericInline::TSystemType_GenericInline;

    const TSystemTypeClass& Class() const override { return StaticClass(); }

    bool DrawKey(TCanvas& canvas, const RKey* key, TRect& rect) override;
};

// Abus Vitess: the in-line type with three more cut rules.
class TSystemType_AbusVites : public TSystemType_GenericInline
{
public:
    static const TSystemTypeClass& StaticClass();

    using TSystemType_GenericInline::TSystemType_GenericInline;

    const TSystemTypeClass& Class() const override { return StaticClass(); }

    bool ValidateCuts(const TCuts& cuts, bool isMaster) const override;
};

// Mottura C28: the in-line chambers with four side pins (A to D) and four top pins (W to Z),
// carried as a side byte and a top byte after the chamber cuts (01234AW). The pinning text ends in
// "^" top mask "^" side mask.
class TSystemType_MotturaC28 : public TSystemType_GenericInline
{
public:
    static const TSystemTypeClass& StaticClass();

    explicit TSystemType_MotturaC28(TTumbralFile& file);

    const TSystemTypeClass& Class() const override { return StaticClass(); }

    uint8_t TopMasterSide = 0;
    uint8_t TopMasterTop = 0;
    std::vector<uint8_t> SidePatternList;
    std::vector<uint8_t> TopPatternList;

    // Side or top pin patterns of a family whose master has the pins mask.
    static std::vector<uint8_t> Patterns(uint8_t mask);

    void Generate() override;
    bool DrawKey(TCanvas& canvas, const RKey* key, TRect& rect) override;
    bool DrawLockPins(TCanvas& canvas, const RLock* lock, TRect& rect) override;
    std::string ExportHeader(const std::string& formatName) override;
    void AddLockToTotals(const RLock* lock, int32_t quantity, THardwareCounter& counter) override;
    void SetCylinderOrder(const std::string& text) override;
    int32_t NextCombination(const TCuts& base, int32_t position, RCuts& node) override;
    bool Opens(const TCuts& cuts, const TShearLines& shearLines) const override;
    void InitialChamberFlags(std::vector<uint8_t>& flags, const RCuts& node) override;
    void CodeChildren(RCuts& node) override;
    bool ValidateCuts(const TCuts& cuts, bool isMaster) const override;
    TCuts StringToCuts(const std::string& text) const override;
    std::string CutsToString(const TCuts& cuts) const override;
    bool RandomMasterKey(TCuts& cuts, bool isMaster) override;
    void RandomCylinderOrder(TCuts& order) override;
    void ComputeShearLines(TShearLines& shearLines,
                           const RLock* lock,
                           const TCuts& extraCuts = {},
                           const RKey* excludeKey = nullptr) const override;
    std::string ShearLinesToPinning(const TShearLines& shearLines) const override;
    std::vector<std::string> SplitPinning(const std::string& pinning) const override;

    size_t CutArrayLength() const override { return static_cast<size_t>(NumberPins) + 2; }

    void AddCutsToShearLines(TShearLines& shearLines,
                             const TCuts& cuts,
                             const RLock* lock,
                             bool isExtra) const override;
    std::vector<TSettingInfo> Settings() const override;
    std::string ApplySetting(const std::string& name, const std::string& value) override;
};

void RegisterInlineMakes();
