#pragma once

#include "core/common/TumbralTypes.h"
#include "core/common/uCanvas.h"
#include "core/common/uClassRegistry.h"
#include "core/engine/composite/uCommaText.h"
#include "core/engine/uSystemType.h"
#include "core/engine/uSystemType_GenericInline.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TAxis;
class TSystemType_Composite;

// A registered axis kind: its class name ("TAxis_Inline") and a way to make one.
struct TAxisClass
{
    std::string ClassName;
    std::function<std::unique_ptr<TAxis>(
        TSystemType_Composite& owner, const std::string& axisName, const std::string& caption)>
        Create;
    // What the designer's number of a row means for this kind: the chambers (false), or the
    // size of its one chamber (true: pins, keyways); and the largest number it takes (a larger
    // chamber count is cut to it, a larger single-chamber size is refused).
    bool SingleChamber;
    int32_t MaxDesignedSize;
};

TClassRegistry<TAxisClass>& AxisClasses();
int RegisterAxisClass(const TAxisClass* cls);
// The registered kind of that class name, or null.
const TAxisClass* FindAxisClass(const std::string& className);

// The pair that describes an axis.
struct RAxisDef
{
    std::string AxisName;
    std::string Caption;
};

// The set a chamber gets for a lock that no key can miss: the low 32 bits set.
constexpr uint64_t kNoPinMarker = 4294967295ull;

// A row of coding elements of a composite system (pin tumblers, dimples, ...): it owns a
// consecutive range of the composite's chambers and decides, for those chambers only, how cuts
// are written, which are legal, how the generator steps through them, how a lock's keys become
// its pins and how parts are counted.
//
// The operations the generator calls for every candidate (NextCut, CheckTopMasterCuts,
// ValidateCuts, AddKeyToShearLines, Opens) work on the shared arrays in place and allocate
// nothing.
class TAxis
{
public:
    TAxis(TSystemType_Composite& owner, std::string axisName, std::string caption);
    TAxis(const TAxis&) = delete;
    TAxis& operator=(const TAxis&) = delete;
    virtual ~TAxis();

    virtual const TAxisClass& Class() const = 0;

    TSystemType_Composite& Owner;
    std::string AxisName;
    std::string Caption; // phrase code of the panel's caption
    int32_t ChamberCount = 1;
    int32_t FirstChamber = 0;
    int32_t LastChamber = 0;

    virtual void GetSettingsText(std::string& text) const = 0;
    virtual void SetSettingsText(const std::string& text) = 0;
    // Every setting change ends here: the owner saves later and applies its master key again.
    virtual void AxisChanged();

    virtual void RefreshControls() {}

    // Kept within 1..20; a change after a release is refused.
    virtual void SetChamberCount(int32_t n);

    // The size the designer gives a new axis: its chambers, unless the kind has one chamber and
    // the number sizes that chamber.
    virtual void SetDesignedSize(int32_t n) { SetChamberCount(n); }

    virtual void CutsToText(std::string& text, const TCuts& cuts) const = 0;
    virtual bool TextToCuts(const std::string& text, TCuts& cuts) const = 0;
    virtual char PinDigit(int value) const;
    virtual int PinValue(char ch) const;
    virtual void ChamberPinText(std::string& text, uint64_t set) const = 0;
    virtual bool ChamberPinOk(uint64_t set) const = 0;
    virtual void ClearShearLines(TShearLines& shearLines) const;

    virtual void FinishShearLines(TShearLines&) const {}

    virtual void
    AddKeyToShearLines(const TCuts& cuts, TShearLines& shearLines, bool isExtra) const = 0;
    virtual bool ValidateCuts(const TCuts& cuts, bool isMaster) const = 0;
    virtual void AddKeyToTotals(const RKey* key, int32_t quantity, THardwareCounter& counter) = 0;
    virtual void
    AddLockToTotals(const RLock* lock, int32_t quantity, THardwareCounter& counter) = 0;
    virtual bool Opens(const TCuts& cuts, const TShearLines& shearLines) const = 0;
    // Steps the chamber's cut; true when it carried.
    virtual bool NextCut(const TCuts& base, int32_t chamber, RCuts& node) = 0;
    virtual void DecideRotating() = 0;
    virtual bool CheckTopMasterCuts(const RCuts& node) const = 0;
    virtual void InitialChamberFlags(const RCuts& node, std::vector<uint8_t>& flags);
    virtual void RandomCuts(bool isMaster, TCuts& cuts) = 0;

    // Which settings may change now (the panels listen to the owner's events).
    virtual void UpdateControlsEnabled() {}

    virtual void RegisterPinTypes(const std::string& prefix) = 0;
    virtual void ChartText(std::string& text, const RLock* lock) const = 0;

    // --- settings by name (the command line, the panels, presets) ---
    virtual std::vector<TSettingInfo> Settings() const = 0;
    // Raises "Error_UnknownSetting".
    virtual std::string GetSetting(const std::string& name) const = 0;
    // Through the kind's setter and clamp; raises "Error_UnknownSetting",
    // "Error_SettingNotANumber" or "Error_SettingsFrozen". A warning code or empty.
    virtual std::string ApplySetting(const std::string& name, const std::string& value) = 0;

    // --- the opening index ---
    // Whether a key opens a lock, in this axis's chambers, exactly when each chamber's index
    // value of the cut (IndexValue) is in the chamber's index set (IndexSet). A kind that cannot
    // say so returns false and every check of the composite goes pair by pair.
    virtual bool IndexApplies() const { return false; }

    virtual int IndexValue(uint8_t cut) const { return cut; }

    virtual uint64_t IndexSet(uint64_t set) const { return set; }

    // The chamber's set an index set was made from (IndexSet undone), so the generator can add a
    // candidate key to a lock's lines as the index holds them.
    virtual uint64_t SetOfIndex(uint64_t indexSet) const { return indexSet; }

    // --- pictures ---
    // This axis's part of the key or of the lock's pins, from Rect's top-left; false when it
    // draws nothing (Rect collapsed).
    virtual bool DrawKeyPart(TCanvas& canvas, const RKey* key, TRect& rect);
    virtual bool DrawLockPart(TCanvas& canvas, const RLock* lock, TRect& rect);

    // The chamber's own part of a lock's pinning ("" past the end).
    std::string PinningPart(const RLock* lock, int32_t chamber) const;
    std::string Translated(const std::string& code) const;

protected:
    // The master key's cut of a chamber, or -1 without a usable master key.
    int Tmk(int32_t chamber) const;
    const std::vector<uint8_t>& Flags() const;
    // A change of a setting a release freezes.
    void CheckNotFrozen() const;
    bool Loading() const;
};

// A "Name=Value" comma text read back into numbers and texts.
int AxisSettingInt(const std::vector<RCommaValue>& values, const std::string& name, int def);
