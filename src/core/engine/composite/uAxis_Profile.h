#pragma once

#include "core/common/uCanvas.h"
#include "core/engine/composite/uAxis.h"

#include <cstdint>
#include <string>
#include <vector>

// A keyway profile. Profile Q lies under P when Q's mask is a subset of P's; level 1 is the top
// of the hierarchy. X, Y, TextWidth and RowHeight are set by the structure picture's layout.
struct RProfile
{
    std::string Name;
    bool IsCylinderProfile = false; // may be the keyway of a cylinder
    bool IsMasterProfile = false;   // may be drawn as a random top master profile
    bool IsKeyProfile = false;      // may be given to keys by the generator
    uint64_t Mask = 0;
    int32_t Level = 1;
    std::vector<int32_t> Children; // indexes of the profiles one level below that it covers
    int32_t ParentCount = 0;
    int32_t X = 0;
    int32_t Y = 0;
    int32_t TextWidth = 0;
    int32_t RowHeight = 0;
};

using TProfileList = std::vector<RProfile>;

// One chamber whose cut is a keyway profile (an index into Profiles). A lock gets the highest
// cylinder profile that all of its keys' profiles cover. The list is built by the system type
// (AddProfile, then LinkProfiles); a designed axis builds it from its keyway count.
class TAxis_Profile : public TAxis
{
public:
    static const TAxisClass& StaticClass();
    // The most keyways a designed axis can have.
    static constexpr int32_t kMaxKeyways = 20;

    TAxis_Profile(TSystemType_Composite& owner, std::string axisName, std::string caption);

    const TAxisClass& Class() const override { return StaticClass(); }

    TProfileList Profiles;
    std::vector<int32_t> KeyProfiles; // indexes into Profiles
    std::string ProfilePinType = "Profile";
    std::string KeywayPinType = "Keyway";
    std::string ProfilePinCaption, KeywayPinCaption; // set by RegisterPinTypes
    // A designed axis keeps its keyway count in its settings text ("Keyways").
    bool KeywaysInSettings = false;
    int32_t Keyways = 0;

    // Raises on a name holding "." or "/" (they split cuts and pinning texts), a mask wider than
    // the 32 bits of a shear-line set, or a 256th profile (cuts are bytes).
    int32_t AddProfile(const std::string& name,
                       bool isCylinderProfile,
                       bool isKeyProfile,
                       bool isMasterProfile,
                       uint64_t mask,
                       int32_t level);
    void LinkProfiles();
    void ClearProfiles();
    // The profile of the axis's cut; null when there is none.
    const RProfile* FindProfile(const TCuts& cuts) const;
    // n single keyways "A", "B", ... (added from the last letter down, mask 2^k, level 2) under
    // a master profile "TMK" covering them all (level 1), linked.
    void AddKeywayProfiles(int32_t n);
    // A designed axis's profiles from its keyway count (1..20).
    void SetKeyways(int32_t n);

    void SetDesignedSize(int32_t n) override;
    void GetSettingsText(std::string& text) const override;
    void SetSettingsText(const std::string& text) override;
    void CutsToText(std::string& text, const TCuts& cuts) const override;
    bool TextToCuts(const std::string& text, TCuts& cuts) const override;
    void ChamberPinText(std::string& text, uint64_t set) const override;
    bool ChamberPinOk(uint64_t set) const override;
    void ClearShearLines(TShearLines& shearLines) const override;
    void FinishShearLines(TShearLines& shearLines) const override;
    void
    AddKeyToShearLines(const TCuts& cuts, TShearLines& shearLines, bool isExtra) const override;
    bool ValidateCuts(const TCuts& cuts, bool isMaster) const override;
    void AddKeyToTotals(const RKey* key, int32_t quantity, THardwareCounter& counter) override;
    void AddLockToTotals(const RLock* lock, int32_t quantity, THardwareCounter& counter) override;
    bool Opens(const TCuts& cuts, const TShearLines& shearLines) const override;
    bool NextCut(const TCuts& base, int32_t chamber, RCuts& node) override;

    void DecideRotating() override {}

    bool CheckTopMasterCuts(const RCuts&) const override { return true; }

    void RandomCuts(bool isMaster, TCuts& cuts) override;
    void RegisterPinTypes(const std::string& prefix) override;
    void ChartText(std::string& text, const RLock* lock) const override;
    std::vector<TSettingInfo> Settings() const override;
    std::string GetSetting(const std::string& name) const override;
    std::string ApplySetting(const std::string& name, const std::string& value) override;
};

// The picture of a profile hierarchy: a row per level, each profile's name, and a line from every
// profile down to each of its children.
struct RProfileStructureSize
{
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t MinHeight = 0;
};

// Places the profiles (their X, Y, TextWidth and RowHeight) with the canvas's font.
RProfileStructureSize LayoutProfileStructure(TProfileList& profiles, TCanvas& canvas);
// Draws laid-out profiles in the given colour.
void PaintProfileStructure(const TProfileList& profiles, TCanvas& canvas, TColor fontColor);
