// The side-pin axis: one chamber whose cut is the set of side pins a key carries.
#include "core/engine/composite/uAxis_SidePin.h"

#include "core/common/uClock.h"
#include "core/common/uTumbralException.h"
#include "core/engine/composite/uSystemType_Composite.h"

#include <algorithm>
#include <bit>

namespace {

// Builds the descriptor of an integer setting limited to low..high. Both settings of this axis use
// it, and each is marked as not stored on its own, because both travel inside the axis's settings
// text written by GetSettingsText.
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

// A pinning part's number; 0 when it is not one.
uint64_t PartValue(const std::string& part)
{
    // At most 19 digits are read. Any 19-digit decimal is below 2^64, so the loop below cannot
    // overflow.
    if (part.empty() || part.size() > 19)
        return 0;
    uint64_t value = 0;
    for (char ch : part) {
        // Any non-digit makes the whole part 0, so "12a" reads as no pins. Likewise "5" reads as
        // 5, which is bits 0 and 2.
        if (ch < '0' || ch > '9')
            return 0;
        value = value * 10 + static_cast<uint64_t>(ch - '0');
    }
    return value;
}

} // namespace

const TAxisClass& TAxis_SidePin::StaticClass()
{
    // The class record is built once, on first call. Its factory lambda makes a new side-pin axis
    // for a composite owner.
    static const TAxisClass cls{"TAxis_SidePin",
                                [](TSystemType_Composite& owner,
                                   const std::string& name,
                                   const std::string& caption) -> std::unique_ptr<TAxis> {
                                    return std::make_unique<TAxis_SidePin>(owner, name, caption);
                                },
                                true,
                                8};
    return cls;
}

TAxis_SidePin::TAxis_SidePin(TSystemType_Composite& owner,
                             std::string axisName,
                             std::string caption)
    : TAxis(owner, std::move(axisName), std::move(caption))
{}

void TAxis_SidePin::SetNumberPins(int32_t n)
{
    // Out-of-range counts are clamped: 12 becomes 8 and 0 becomes 1. CheckNotFrozen runs only when
    // the count really changes, so reapplying the current value is allowed on a frozen system.
    n = std::clamp(n, 1, 8);
    if (n != NumberPins)
        CheckNotFrozen();
    NumberPins = n;
    // The low n bits are set: n = 4 gives 0b1111 = 15, and n = 8 gives 255, which still fits
    // uint8_t.
    AllPinsMask = static_cast<uint8_t>((1u << n) - 1);
    AxisChanged();
}

void TAxis_SidePin::SetDesignedSize(int32_t n)
{
    // The designed size is taken as the number of side pins. The chamber count is always forced to
    // 1 first.
    SetChamberCount(1);
    SetNumberPins(n);
}

std::vector<uint8_t> TAxis_SidePin::BuildChildMasks(uint8_t parentMask) const
{
    std::vector<uint8_t> masks;
    // The half is rounded down, so a parent with 0 or 1 pins yields an empty list. The loop keeps
    // every subset of the parent, within AllPinsMask, that has exactly that many bits. For
    // example, parent 0b1011 gives half 1 and the masks 1, 2, 8. With 4 pins, parent 15 gives 3,
    // 5, 6, 9, 10, 12.
    const int half = std::popcount(static_cast<unsigned>(parentMask)) / 2;
    if (half == 0)
        return masks;
    for (unsigned m = 0; m <= AllPinsMask; ++m)
        if ((m & parentMask) == m && std::popcount(m) == half)
            masks.push_back(static_cast<uint8_t>(m));
    return masks;
}

void TAxis_SidePin::GetSettingsText(std::string& text) const
{
    // Produces text such as "ChamberCount=1,NumberPins=4".
    text = CommaValuesText({{"ChamberCount", std::to_string(ChamberCount)},
                            {"NumberPins", std::to_string(NumberPins)}});
}

void TAxis_SidePin::SetSettingsText(const std::string& text)
{
    auto values = ParseCommaValues(text);
    {
        // The owner's axes-changing flag is raised while both values are set. Its earlier value is
        // restored on success and on exception alike, so an outer caller that already raised it
        // keeps it raised. A single AxisChanged follows once both values are in place.
        bool& quiet = Owner.AxesChanging();
        const bool was = quiet;
        quiet = true;
        try {
            // 4 is passed as the default when the text has no NumberPins item.
            SetNumberPins(AxisSettingInt(values, "NumberPins", 4));
            SetChamberCount(1);
        } catch (...) {
            quiet = was;
            throw;
        }
        quiet = was;
    }
    AxisChanged();
}

void TAxis_SidePin::CutsToText(std::string& text, const TCuts& cuts) const
{
    // The result is one character per pin, bit 0 first: with 4 pins, cut 0b0101 gives "1010". A
    // cuts vector too short for this chamber gives all zeros, and bits above AllPinsMask are
    // dropped.
    text.assign(static_cast<size_t>(NumberPins), '0');
    if (static_cast<int64_t>(cuts.size()) <= FirstChamber)
        return;
    const uint8_t m = cuts[static_cast<size_t>(FirstChamber)] & AllPinsMask;
    for (int j = 0; j < NumberPins; ++j)
        if (m & (1u << j))
            text[static_cast<size_t>(j)] = '1';
}

bool TAxis_SidePin::TextToCuts(const std::string& text, TCuts& cuts) const
{
    // The vector is grown before the length check, so it has room for this chamber even when the
    // text is rejected.
    if (static_cast<int64_t>(cuts.size()) <= LastChamber)
        cuts.resize(static_cast<size_t>(LastChamber) + 1, 0);
    // The length must equal NumberPins exactly. Any character other than '1' counts as no pin, so
    // "1x01" gives bits 0 and 3, which is 9.
    if (static_cast<int64_t>(text.size()) != NumberPins)
        return false;
    uint8_t m = 0;
    for (size_t j = 0; j < text.size(); ++j)
        if (text[j] == '1')
            m |= static_cast<uint8_t>(1u << j);
    cuts[static_cast<size_t>(FirstChamber)] = m;
    return true;
}

void TAxis_SidePin::ChamberPinText(std::string& text, uint64_t set) const
{
    // The chamber's lock set is written as a decimal mask, so 6 becomes "6". PartValue reads that
    // form back in AddLockToTotals and ChartText.
    text = std::to_string(set);
}

void TAxis_SidePin::ClearShearLines(TShearLines& shearLines) const
{
    // Each chamber of this axis that lies inside the vector starts at kNoPinMarker.
    // AddKeyToShearLines then ANDs every key's mask into it, so after the marker only bits present
    // in every added key remain.
    for (int32_t c = FirstChamber; c <= LastChamber && c < static_cast<int32_t>(shearLines.size());
         ++c)
        shearLines[static_cast<size_t>(c)] = kNoPinMarker;
}

void TAxis_SidePin::AddKeyToShearLines(const TCuts& cuts, TShearLines& shearLines, bool) const
{
    const size_t c = static_cast<size_t>(FirstChamber);
    // The isExtra flag is ignored: extra cuts narrow the set exactly like a stored key.
    if (c < cuts.size() && c < shearLines.size())
        shearLines[c] &= cuts[c];
}

bool TAxis_SidePin::ValidateCuts(const TCuts& cuts, bool isMaster) const
{
    // Any mask is accepted. The only checks are that the vector reaches this chamber and, for a
    // non-master key, that the owner already has master key text.
    return static_cast<int64_t>(cuts.size()) > LastChamber
           && (isMaster || !Owner.MasterKey.empty());
}

// Keys carry no side-pin hardware, so nothing is counted for them.
void TAxis_SidePin::AddKeyToTotals(const RKey*, int32_t, THardwareCounter&) {}

void TAxis_SidePin::AddLockToTotals(const RLock* lock, int32_t quantity, THardwareCounter& counter)
{
    if (quantity <= 0 || !lock)
        return;
    if (!SidePinCaption.empty())
        counter.RegisterPinType(SidePinType, SidePinCaption);
    // Every side pin is counted as "Size 1", once per set bit of the lock's pinning part. For
    // example, part "5" with 4 pins has 2 bits, so with quantity 3 the count goes up by 6.
    const std::string name = Translated("Size") + " 1";
    for (int32_t c = FirstChamber; c <= LastChamber; ++c) {
        const unsigned m = static_cast<unsigned>(PartValue(PinningPart(lock, c)) & AllPinsMask);
        for (int j = 0; j < std::popcount(m); ++j)
            counter.AddNamedCount(SidePinType, name, quantity);
    }
}

bool TAxis_SidePin::Opens(const TCuts& cuts, const TShearLines& shearLines) const
{
    const size_t c = static_cast<size_t>(FirstChamber);
    if (cuts.size() <= c || shearLines.size() <= c)
        return false;
    // The key opens when every bit in the lock's set is also in its cut. Lock 0b0101 with cut
    // 0b0111 opens. The same lock with cut 0b0110 leaves bit 0 over and does not open.
    return (shearLines[c] & ~static_cast<uint64_t>(cuts[c])) == 0;
}

bool TAxis_SidePin::NextCut(const TCuts& base, int32_t chamber, RCuts& node)
{
    uint8_t& cut = node.cuts[static_cast<size_t>(chamber)];
    const size_t count = CandidateMasks.size();
    // With no candidates (a parent with fewer than 2 pins), the chamber gets 0 and true is
    // returned, which passes the step on to the next chamber.
    if (count == 0) {
        cut = 0;
        return true;
    }
    const uint8_t cur = cut;
    int index = -1;
    for (size_t i = 0; i < count; ++i) {
        // The first candidate held in the current cut marks where the walk stands. Candidates
        // share one bit count, so a candidate cut only holds itself.
        if ((CandidateMasks[i] & cur) == CandidateMasks[i]) {
            index = static_cast<int>(i);
            break;
        }
    }
    // A cut still equal to the base has not started its walk and takes the found candidate. A cut
    // that has moved steps on and wraps. For parent 0b0111 (candidates 3, 5, 6), successive calls
    // give 3, 5 and 6 with false, then 3 with true.
    const bool moved = cur != base[static_cast<size_t>(chamber)];
    if (moved)
        index = static_cast<int>((index + 1) % static_cast<int>(count));
    // A mask that holds no candidate at all starts the list again.
    if (index < 0)
        index = 0;
    cut = CandidateMasks[static_cast<size_t>(index)];
    return index == 0 && moved;
}

bool TAxis_SidePin::CheckTopMasterCuts(const RCuts& node) const
{
    const auto& flags = Flags();
    for (int32_t c = FirstChamber; c <= LastChamber; ++c) {
        const size_t i = static_cast<size_t>(c);
        if (i >= flags.size() || flags[i] != 1 || i >= node.cuts.size())
            continue;
        // A chamber flagged 1 may not repeat the positive value Tmk gives for it. A node that does
        // is refused.
        const int t = Tmk(c);
        if (t > 0 && node.cuts[i] == t)
            return false;
    }
    return true;
}

void TAxis_SidePin::InitialChamberFlags(const RCuts& node, std::vector<uint8_t>& flags)
{
    // CandidateMasks is rebuilt from the node's own mask in this chamber. NextCut reads this list,
    // so it must be built before NextCut is called for the node. A node too short for the chamber
    // gets an empty list.
    TAxis::InitialChamberFlags(node, flags);
    const size_t c = static_cast<size_t>(FirstChamber);
    CandidateMasks = BuildChildMasks(c < node.cuts.size() ? node.cuts[c] : 0);
}

void TAxis_SidePin::RandomCuts(bool isMaster, TCuts& cuts)
{
    if (static_cast<int64_t>(cuts.size()) <= LastChamber)
        cuts.resize(static_cast<size_t>(LastChamber) + 1, 0);
    // A master key carries every pin. Any other key gets a random mask from GlobalClock.
    cuts[static_cast<size_t>(FirstChamber)] =
        isMaster ? AllPinsMask : static_cast<uint8_t>(GlobalClock().RandomInt(0, AllPinsMask));
}

void TAxis_SidePin::RegisterPinTypes(const std::string& prefix)
{
    // The type id becomes "<prefix>_SidePin" and the caption becomes "[<prefix>] " plus the
    // translated "Pins". The caption is kept so AddLockToTotals can register the type again on the
    // counter it is given.
    SidePinType = prefix + "_SidePin";
    SidePinCaption = "[" + prefix + "] " + Translated("Pins");
    Owner.Counter.RegisterPinType(SidePinType, SidePinCaption);
}

void TAxis_SidePin::ChartText(std::string& text, const RLock* lock) const
{
    text.clear();
    if (!lock)
        return;
    std::vector<std::string> parts = Owner.SplitPinning(lock->lock_pinning);
    // The loop stops at the last part present, so a short pinning text draws fewer chambers, or
    // none.
    const int32_t last = std::min<int32_t>(LastChamber, static_cast<int32_t>(parts.size()) - 1);
    for (int32_t c = FirstChamber; c <= last; ++c) {
        const unsigned m =
            static_cast<unsigned>(PartValue(parts[static_cast<size_t>(c)]) & AllPinsMask);
        // Each pin becomes a three-character column, bit 0 first. Part "6" with 4 pins draws "  .
        // 1  1  .".
        for (int j = 0; j < NumberPins; ++j)
            text += (m & (1u << j)) ? "  1" : "  .";
    }
}

std::vector<TSettingInfo> TAxis_SidePin::Settings() const
{
    // ChamberCount is offered only with the range 1..1.
    return {Info("ChamberCount", 1, 1), Info("NumberPins", 1, 8)};
}

std::string TAxis_SidePin::GetSetting(const std::string& name) const
{
    if (name == "ChamberCount")
        return std::to_string(ChamberCount);
    if (name == "NumberPins")
        return std::to_string(NumberPins);
    throw TTumbralException("Error_UnknownSetting", {name});
}

std::string TAxis_SidePin::ApplySetting(const std::string& name, const std::string& value)
{
    // A ChamberCount value must parse as a number but changes nothing, so the axis keeps one
    // chamber. The error names the range 1..8 for NumberPins and 1..1 otherwise. SetNumberPins
    // clamps, so 20 becomes 8, and an empty warning is returned.
    if (name != "ChamberCount" && name != "NumberPins")
        throw TTumbralException("Error_UnknownSetting", {name});
    int n = 0;
    if (!ParseDecimal(value, n))
        throw TTumbralException("Error_SettingNotANumber",
                                {name, "1", name == "NumberPins" ? "8" : "1"});
    if (name == "NumberPins")
        SetNumberPins(n);
    AxisChanged();
    return {};
}
