// The profile axis: one chamber whose cut is a keyway profile from a hierarchy of profiles.
#include "core/engine/composite/uAxis_Profile.h"

#include "core/common/uClock.h"
#include "core/common/uTumbralException.h"
#include "core/engine/composite/uSystemType_Composite.h"
#include "core/storage/uTumbralFile.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// True when every bit of inner is also in outer. For example 0b010 lies within 0b110 and 0b011
// does not. A zero inner lies within any outer.
inline bool Within(uint64_t inner, uint64_t outer)
{
    return (inner & outer) == inner;
}

// Builds the entry for an integer setting with the range low..high. It is not stored, and a
// release freezes it.
TSettingInfo Info(const char* name, int32_t low, int32_t high)
{
    TSettingInfo info;
    info.Name = name;
    info.Kind = TSettingKind::Integer;
    info.Low = low;
    info.High = high;
    info.Stored = false;
    info.FrozenByRelease = true;
    return info;
}

} // namespace

// A function-local static, so the descriptor is built once on first use. Its lambda is the factory
// that makes a profile axis for an owner, name and caption.
const TAxisClass& TAxis_Profile::StaticClass()
{
    static const TAxisClass cls{"TAxis_Profile",
                                [](TSystemType_Composite& owner,
                                   const std::string& name,
                                   const std::string& caption) -> std::unique_ptr<TAxis> {
                                    return std::make_unique<TAxis_Profile>(owner, name, caption);
                                },
                                true,
                                kMaxKeyways};
    return cls;
}

TAxis_Profile::TAxis_Profile(TSystemType_Composite& owner,
                             std::string axisName,
                             std::string caption)
    : TAxis(owner, std::move(axisName), std::move(caption))
{}

// Appends a profile and returns its position in Profiles, which is the cut value that stands for
// it. Key profiles are also listed in KeyProfiles. Names are not checked for duplicates, and
// Children is left empty until LinkProfiles runs.
int32_t TAxis_Profile::AddProfile(const std::string& name,
                                  bool isCylinderProfile,
                                  bool isKeyProfile,
                                  bool isMasterProfile,
                                  uint64_t mask,
                                  int32_t level)
{
    if (name.find_first_of("./") != std::string::npos)
        throw std::invalid_argument("[TAxis_Profile.AddProfile] Profile name \"" + name
                                    + "\" holds a cut or pinning separator");
    if (mask > kNoPinMarker)
        throw std::invalid_argument("[TAxis_Profile.AddProfile] Mask of \"" + name
                                    + "\" is wider than 32 bits");
    // Keeps every index at or below 254, so it fits in the byte of a cut.
    if (Profiles.size() >= 255)
        throw std::invalid_argument("[TAxis_Profile.AddProfile] Too many profiles");
    RProfile p;
    p.Name = name;
    p.IsCylinderProfile = isCylinderProfile;
    p.IsKeyProfile = isKeyProfile;
    p.IsMasterProfile = isMasterProfile;
    p.Mask = mask;
    p.Level = level;
    Profiles.push_back(std::move(p));
    const int32_t index = static_cast<int32_t>(Profiles.size()) - 1;
    if (isKeyProfile)
        KeyProfiles.push_back(index);
    return index;
}

// Rebuilds the hierarchy from scratch by comparing every pair. A child sits exactly one level
// deeper with a mask inside its parent's. For example, AddKeywayProfiles(2) lists B (mask 2), A
// (mask 1) and TMK (mask 3, level 1); TMK gets children 0 and 1, and each of those gets
// ParentCount 1.
void TAxis_Profile::LinkProfiles()
{
    for (auto& p : Profiles) {
        p.Children.clear();
        p.ParentCount = 0;
    }
    for (size_t i = 0; i < Profiles.size(); ++i) {
        for (size_t j = 0; j < Profiles.size(); ++j) {
            if (i == j)
                continue;
            RProfile& p = Profiles[i];
            RProfile& q = Profiles[j];
            if (q.Level == p.Level + 1 && Within(q.Mask, p.Mask)) {
                p.Children.push_back(static_cast<int32_t>(j));
                ++q.ParentCount;
            }
        }
    }
}

void TAxis_Profile::ClearProfiles()
{
    Profiles.clear();
    KeyProfiles.clear();
}

// Returns null when the cuts are too short or the cut is past the end of Profiles, so callers
// treat an unknown index as no profile.
const RProfile* TAxis_Profile::FindProfile(const TCuts& cuts) const
{
    const size_t c = static_cast<size_t>(FirstChamber);
    if (c >= cuts.size() || cuts[c] >= Profiles.size())
        return nullptr;
    return &Profiles[cuts[c]];
}

// Counting down lists the last letter first. For n = 3 that gives C (mask 4) at index 0, B (2) at
// 1, A (1) at 2 and TMK (7) at 3. Only TMK is a master profile, and it is no cylinder profile. The
// list is not cleared here.
void TAxis_Profile::AddKeywayProfiles(int32_t n)
{
    for (int32_t k = n - 1; k >= 0; --k)
        AddProfile(
            std::string(1, static_cast<char>('A' + k)), true, true, false, uint64_t{1} << k, 2);
    AddProfile("TMK", false, false, true, (uint64_t{1} << n) - 1, 1);
    LinkProfiles();
}

// Clamps the count to 1..kMaxKeyways, so 0 becomes 1 and 25 becomes 20. The same count with
// profiles present changes nothing. CheckNotFrozen runs only when the count differs, so an emptied
// list can be rebuilt at its old count.
void TAxis_Profile::SetKeyways(int32_t n)
{
    n = std::clamp(n, 1, kMaxKeyways);
    if (n == Keyways && !Profiles.empty())
        return;
    if (n != Keyways)
        CheckNotFrozen();
    Keyways = n;
    ClearProfiles();
    AddKeywayProfiles(n);
    AxisChanged();
}

// KeywaysInSettings is set before SetKeyways, so the count written next by GetSettingsText
// includes "Keyways".
void TAxis_Profile::SetDesignedSize(int32_t n)
{
    SetChamberCount(1);
    KeywaysInSettings = true;
    SetKeyways(n);
}

void TAxis_Profile::GetSettingsText(std::string& text) const
{
    if (KeywaysInSettings && Keyways > 0)
        text = CommaValuesText({{"ChamberCount", "1"}, {"Keyways", std::to_string(Keyways)}});
    else
        text = "ChamberCount=1";
}

// Raises the owner's AxesChanging flag while the chamber count and profiles are rebuilt. The
// flag's earlier value is restored both on return and when an exception passes through, and
// AxisChanged is called once at the end.
void TAxis_Profile::SetSettingsText(const std::string& text)
{
    bool& quiet = Owner.AxesChanging();
    const bool was = quiet;
    quiet = true;
    try {
        SetChamberCount(1);
        if (KeywaysInSettings) {
            // A missing or unreadable count comes back as 0, which leads to the branch below.
            const int n = AxisSettingInt(ParseCommaValues(text), "Keyways", 0);
            if (n > 0) {
                SetKeyways(n);
            } else {
                // Without its count a designed axis has no profiles to offer.
                Keyways = 0;
                ClearProfiles();
            }
        }
    } catch (...) {
        quiet = was;
        throw;
    }
    quiet = was;
    AxisChanged();
}

// No profile gives empty text.
void TAxis_Profile::CutsToText(std::string& text, const TCuts& cuts) const
{
    const RProfile* p = FindProfile(cuts);
    text = p ? p->Name : std::string();
}

// Matches names exactly and takes the first match in list order. The cuts are grown with zeros up
// to LastChamber before the index is written. On no match the cuts are left untouched and false is
// returned.
bool TAxis_Profile::TextToCuts(const std::string& text, TCuts& cuts) const
{
    for (size_t i = 0; i < Profiles.size(); ++i) {
        if (Profiles[i].Name == text) {
            if (static_cast<int64_t>(cuts.size()) <= LastChamber)
                cuts.resize(static_cast<size_t>(LastChamber) + 1, 0);
            cuts[static_cast<size_t>(FirstChamber)] = static_cast<uint8_t>(i);
            return true;
        }
    }
    return false;
}

// Names the first cylinder profile in list order whose mask covers the set. In the n = 3 list, a
// set of 2 gives "B". An empty set lies within any mask, so it gets the first cylinder profile's
// name.
void TAxis_Profile::ChamberPinText(std::string& text, uint64_t set) const
{
    text.clear();
    for (const auto& p : Profiles) {
        if (p.IsCylinderProfile && Within(set, p.Mask)) {
            text = p.Name;
            return;
        }
    }
}

// The set passes when some cylinder profile's whole mask lies inside it.
bool TAxis_Profile::ChamberPinOk(uint64_t set) const
{
    for (const auto& p : Profiles)
        if (p.IsCylinderProfile && Within(p.Mask, set))
            return true;
    return false;
}

// Starts the lock's set at the no-pin marker, so the first key's AND narrows it down to that key's
// mask.
void TAxis_Profile::ClearShearLines(TShearLines& shearLines) const
{
    const size_t c = static_cast<size_t>(FirstChamber);
    if (c < shearLines.size())
        shearLines[c] = kNoPinMarker;
}

// Replaces the accumulated bits with the mask of the shallowest cylinder profile inside them; on a
// tie the first one listed wins. For example, bits 0b0110 with a level-2 profile 0b0110 and
// level-3 profiles 0b0010 and 0b0100 give 0b0110. A set that no profile fits becomes 0.
void TAxis_Profile::FinishShearLines(TShearLines& shearLines) const
{
    const size_t c = static_cast<size_t>(FirstChamber);
    if (c >= shearLines.size())
        return;
    const uint64_t u = shearLines[c];
    if (u == 0)
        return;
    const RProfile* best = nullptr;
    for (const auto& p : Profiles)
        if (p.IsCylinderProfile && Within(p.Mask, u) && (!best || p.Level < best->Level))
            best = &p;
    shearLines[c] = best ? best->Mask : 0;
}

// Each key narrows the lock by ANDing in its own mask. Keys A (1) and B (2) leave 0, which is kept
// as is. A key with no profile adds nothing, and isExtra is ignored.
void TAxis_Profile::AddKeyToShearLines(const TCuts& cuts, TShearLines& shearLines, bool) const
{
    const RProfile* p = FindProfile(cuts);
    const size_t c = static_cast<size_t>(FirstChamber);
    if (!p || c >= shearLines.size())
        return;
    shearLines[c] &= p->Mask;
    if (shearLines[c] != 0)
        FinishShearLines(shearLines);
}

// Any existing profile index passes, for master keys and others alike.
bool TAxis_Profile::ValidateCuts(const TCuts& cuts, bool) const
{
    return FindProfile(cuts) != nullptr;
}

// Counts keys under their profile name. The caption is registered again when RegisterPinTypes has
// set one.
void TAxis_Profile::AddKeyToTotals(const RKey* key, int32_t quantity, THardwareCounter& counter)
{
    if (quantity <= 0 || !key)
        return;
    std::string name;
    CutsToText(name, Owner.StringToCuts(key->key_cuts));
    if (name.empty())
        return;
    if (!ProfilePinCaption.empty())
        counter.RegisterPinType(ProfilePinType, ProfilePinCaption);
    counter.AddNamedCount(ProfilePinType, name, quantity);
}

// The lock's part is counted only when it matches a profile name, and once for each profile that
// bears that name.
void TAxis_Profile::AddLockToTotals(const RLock* lock, int32_t quantity, THardwareCounter& counter)
{
    if (quantity <= 0 || !lock)
        return;
    std::vector<std::string> parts = Owner.SplitPinning(lock->lock_pinning);
    if (static_cast<size_t>(FirstChamber) >= parts.size())
        return;
    const std::string& part = parts[static_cast<size_t>(FirstChamber)];
    if (!KeywayPinCaption.empty())
        counter.RegisterPinType(KeywayPinType, KeywayPinCaption);
    for (const auto& p : Profiles)
        if (p.Name == part)
            counter.AddNamedCount(KeywayPinType, part, quantity);
}

// Opens when the lock's set lies inside the key's mask. For example, a lock of 4 opens with TMK
// (7) but not with A (1). A lock set of 0 opens with any key that has a profile.
bool TAxis_Profile::Opens(const TCuts& cuts, const TShearLines& shearLines) const
{
    const size_t c = static_cast<size_t>(FirstChamber);
    if (c >= cuts.size() || c >= shearLines.size())
        return false;
    const RProfile* p = FindProfile(cuts);
    return p && Within(shearLines[c], p->Mask);
}

// Steps the cut to the next key profile, in KeyProfiles order, that lies within the base key's
// profile, and returns false. A cut that is no key profile starts the search from the front. Past
// the end it wraps to KeyProfiles[0] and returns true. With n = 3 and a TMK base, cut 0 goes to 1,
// while cut 2 wraps to 0.
bool TAxis_Profile::NextCut(const TCuts& base, int32_t chamber, RCuts& node)
{
    const RProfile* parent = FindProfile(base);
    if (KeyProfiles.empty() || !parent)
        return true;
    uint8_t& cut = node.cuts[static_cast<size_t>(chamber)];
    const int32_t count = static_cast<int32_t>(KeyProfiles.size());
    int32_t i = -1;
    for (int32_t k = 0; k < count; ++k) {
        if (KeyProfiles[static_cast<size_t>(k)] == cut) {
            i = k;
            break;
        }
    }
    for (;;) {
        if (i >= count - 1) {
            cut = static_cast<uint8_t>(KeyProfiles[0]);
            return true;
        }
        ++i;
        const int32_t index = KeyProfiles[static_cast<size_t>(i)];
        if (Within(Profiles[static_cast<size_t>(index)].Mask, parent->Mask)) {
            cut = static_cast<uint8_t>(index);
            return false;
        }
    }
}

// Draws up to 1000 times and keeps the first master profile it hits. If every draw misses, the cut
// keeps its earlier value. In a designed axis only TMK is a master profile, so each draw hits with
// chance 1/(n+1).
void TAxis_Profile::RandomCuts(bool, TCuts& cuts)
{
    if (static_cast<int64_t>(cuts.size()) <= LastChamber)
        cuts.resize(static_cast<size_t>(LastChamber) + 1, 0);
    if (Profiles.empty())
        return;
    auto& random = GlobalClock();
    const int last = static_cast<int>(Profiles.size()) - 1;
    for (int draw = 0; draw < 1000; ++draw) {
        const int i = random.RandomInt(0, last);
        if (Profiles[static_cast<size_t>(i)].IsMasterProfile) {
            cuts[static_cast<size_t>(FirstChamber)] = static_cast<uint8_t>(i);
            return;
        }
    }
}

// Pin type names and captions carry the prefix, so that several axes in one system keep separate
// totals.
void TAxis_Profile::RegisterPinTypes(const std::string& prefix)
{
    ProfilePinType = prefix + "_Profile";
    ProfilePinCaption = "[" + prefix + "] " + Translated("Pins");
    KeywayPinType = prefix + "_Keyway";
    KeywayPinCaption = "[" + prefix + "] " + Translated("Lock");
    Owner.Counter.RegisterPinType(ProfilePinType, ProfilePinCaption);
    Owner.Counter.RegisterPinType(KeywayPinType, KeywayPinCaption);
}

void TAxis_Profile::ChartText(std::string& text, const RLock* lock) const
{
    text.clear();
    if (!lock)
        return;
    std::vector<std::string> parts = Owner.SplitPinning(lock->lock_pinning);
    if (static_cast<size_t>(FirstChamber) < parts.size())
        text = parts[static_cast<size_t>(FirstChamber)];
}

// ChamberCount is always fixed at 1. Keyways is offered only by a designed axis.
std::vector<TSettingInfo> TAxis_Profile::Settings() const
{
    std::vector<TSettingInfo> list{Info("ChamberCount", 1, 1)};
    if (KeywaysInSettings)
        list.push_back(Info("Keyways", 1, kMaxKeyways));
    return list;
}

std::string TAxis_Profile::GetSetting(const std::string& name) const
{
    if (name == "ChamberCount")
        return std::to_string(ChamberCount);
    if (name == "Keyways" && KeywaysInSettings)
        return std::to_string(Keyways);
    throw TTumbralException("Error_UnknownSetting", {name});
}

// A ChamberCount value only has to parse as a number. The error for an unparsable value gives the
// range 1..1, or 1..kMaxKeyways for Keyways.
std::string TAxis_Profile::ApplySetting(const std::string& name, const std::string& value)
{
    const bool keyways = name == "Keyways" && KeywaysInSettings;
    if (name != "ChamberCount" && !keyways)
        throw TTumbralException("Error_UnknownSetting", {name});
    int n = 0;
    if (!ParseDecimal(value, n))
        throw TTumbralException(
            "Error_SettingNotANumber",
            {name, "1", keyways ? std::to_string(kMaxKeyways) : std::string("1")});
    if (keyways)
        SetKeyways(n);
    AxisChanged();
    return {};
}

// Row r holds level r + 1, and profiles below level 1 are skipped. In the n = 3 list, the reverse
// order puts A, B, C from left to right. Each profile is centred in its slot: with Width 300 and
// three profiles, X comes out as 50, 150 and 250. With text height 10, two levels give Height 30
// and Y values 0 and 20.
RProfileStructureSize LayoutProfileStructure(TProfileList& profiles, TCanvas& canvas)
{
    RProfileStructureSize size;
    const int h = canvas.TextHeight("0");
    int32_t levels = 0;
    int widest = 0;
    for (auto& p : profiles) {
        p.TextWidth = canvas.TextWidth(p.Name);
        p.RowHeight = h;
        widest = std::max(widest, static_cast<int>(p.TextWidth));
        levels = std::max(levels, p.Level);
    }
    // Row L - 1 holds level L, its profiles in reverse list order.
    std::vector<std::vector<size_t>> rows(static_cast<size_t>(std::max(0, levels)));
    for (size_t i = profiles.size(); i-- > 0;)
        if (profiles[i].Level >= 1)
            rows[static_cast<size_t>(profiles[i].Level - 1)].push_back(i);
    size_t most = 0;
    for (const auto& row : rows)
        most = std::max(most, row.size());
    const int columnWidth = widest + canvas.TextWidth("0000");
    const int pitch = 2 * h;
    size.Width = columnWidth * static_cast<int>(most);
    size.Height = rows.empty() ? 0 : static_cast<int>(rows.size()) * pitch - h;
    size.MinHeight = size.Height + 20;
    for (size_t r = 0; r < rows.size(); ++r) {
        const double n = static_cast<double>(rows[r].size());
        for (size_t j = 0; j < rows[r].size(); ++j) {
            RProfile& p = profiles[rows[r][j]];
            p.X = static_cast<int32_t>(std::lround(static_cast<double>(j) * size.Width / n)
                                       + std::lround(size.Width / n / 2));
            p.Y = static_cast<int32_t>(r) * pitch;
        }
    }
    return size;
}

// Expects LayoutProfileStructure to have set the positions, and LinkProfiles to have set Children.
// Each name is centred on X, and each line runs from the bottom of the parent's text to the top of
// the child.
void PaintProfileStructure(const TProfileList& profiles, TCanvas& canvas, TColor fontColor)
{
    canvas.SetBrush(kClWhite, true);
    canvas.SetPen(fontColor, 1);
    for (const auto& p : profiles) {
        if (p.Level < 1)
            continue;
        canvas.TextOut(p.X - p.TextWidth / 2, p.Y, p.Name);
        for (int32_t child : p.Children) {
            const RProfile& q = profiles[static_cast<size_t>(child)];
            canvas.Line(p.X, p.Y + p.RowHeight, q.X, q.Y);
        }
    }
}
