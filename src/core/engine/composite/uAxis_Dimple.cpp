// The dimple axis: dimples that carry the top master key's dimple or none.
#include "core/common/uClock.h"
#include "core/common/uTumbralException.h"
#include "core/engine/composite/uAxis_Inline.h"
#include "core/engine/composite/uAxis_Profile.h"
#include "core/engine/composite/uAxis_SidePin.h"
#include "core/engine/composite/uSystemType_Composite.h"
#include "core/storage/uTumbralFile.h"

#include <algorithm>
#include <bit>

namespace {

inline uint64_t Bit(int index)
{
    // Only bits 0..31 exist; any other index gives an empty mask. Sets therefore stay within the
    // low 32 bits that kNoPinMarker fills.
    return (index >= 0 && index < 32) ? (uint64_t{1} << index) : 0;
}

TSettingInfo Info(const char* name, TSettingKind kind, int32_t low, int32_t high)
{
    TSettingInfo info;
    info.Name = name;
    info.Kind = kind;
    info.Low = low;
    info.High = high;
    info.Stored = false;
    info.FrozenByRelease = true;
    return info;
}

} // namespace

const TAxisClass& TAxis_Dimple::StaticClass()
{
    // SingleChamber is false, so the designer's size for this kind is its chamber count, at most
    // 20.
    static const TAxisClass cls{"TAxis_Dimple",
                                [](TSystemType_Composite& owner,
                                   const std::string& name,
                                   const std::string& caption) -> std::unique_ptr<TAxis> {
                                    return std::make_unique<TAxis_Dimple>(owner, name, caption);
                                },
                                false,
                                20};
    return cls;
}

void RegisterAxisKinds()
{
    // This must run before FindAxisClass can return any of these four kinds by name.
    RegisterAxisClass(&TAxis_Inline::StaticClass());
    RegisterAxisClass(&TAxis_Dimple::StaticClass());
    RegisterAxisClass(&TAxis_SidePin::StaticClass());
    RegisterAxisClass(&TAxis_Profile::StaticClass());
}

TAxis_Dimple::TAxis_Dimple(TSystemType_Composite& owner, std::string axisName, std::string caption)
    : TAxis(owner, std::move(axisName), std::move(caption))
{}

bool TAxis_Dimple::SetCutSymbols(const std::string& text)
{
    // Keeps digits and ASCII letters and skips every other character and any repeat. It stops at
    // 32 symbols and returns false when more were given. "1122ab!" keeps "12ab" and returns true.
    // A symbol's position is its cut value.
    std::string kept;
    bool all = true;
    for (char c : text) {
        bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!ok || kept.find(c) != std::string::npos)
            continue;
        if (kept.size() >= 32) {
            all = false;
            break;
        }
        kept += c;
    }
    // The freeze check runs only when the kept set actually differs, so re-applying the same
    // symbols is allowed after a release.
    if (kept != CutSymbols)
        CheckNotFrozen();
    CutSymbols = kept;
    // An empty symbol set makes DeepestCut -1.
    DeepestCut = SymbolCount() - 1;
    // A no-cut symbol that became a cut symbol could no longer be told from it.
    if (CutSymbols.find(NoCutSymbol) != std::string::npos)
        NoCutSymbol = '*';
    AxisChanged();
    return all;
}

void TAxis_Dimple::SetNoCutSymbol(char ch)
{
    // Control characters, space, '.' and any current cut symbol all fall back to '*'.
    if (static_cast<unsigned char>(ch) < 33 || ch == '.'
        || CutSymbols.find(ch) != std::string::npos)
        ch = '*';
    if (ch == NoCutSymbol)
        return;
    CheckNotFrozen();
    NoCutSymbol = ch;
    AxisChanged();
}

uint8_t TAxis_Dimple::CharToCut(char ch) const
{
    // Any character that is not a cut symbol, the no-cut symbol among them, reads as kNoDimple.
    auto pos = CutSymbols.find(ch);
    return pos == std::string::npos ? kNoDimple : static_cast<uint8_t>(pos);
}

char TAxis_Dimple::CutToChar(int value) const
{
    // kNoDimple prints as the no-cut symbol; any other value outside the symbol range prints '?'.
    if (value == kNoDimple)
        return NoCutSymbol;
    return value >= 0 && value < SymbolCount() ? CutSymbols[static_cast<size_t>(value)] : '?';
}

void TAxis_Dimple::GetSettingsText(std::string& text) const
{
    text = CommaValuesText({{"CutSymbols", CutSymbols},
                            {"NoCutSymbol", std::string(1, NoCutSymbol)},
                            {"ChamberCount", std::to_string(ChamberCount)}});
}

void TAxis_Dimple::SetSettingsText(const std::string& text)
{
    // Sets the owner's AxesChanging flag for the three setters, restores it even when a setter
    // throws, then sends one AxisChanged. Cut symbols are set before the no-cut symbol so that
    // symbol is checked against the new set. A missing CutSymbols entry leaves the symbol set
    // empty, and a missing ChamberCount gives 6.
    auto values = ParseCommaValues(text);
    {
        bool& quiet = Owner.AxesChanging();
        bool was = quiet;
        quiet = true;
        try {
            SetChamberCount(AxisSettingInt(values, "ChamberCount", 6));
            const std::string* symbols = FindCommaValue(values, "CutSymbols");
            SetCutSymbols(symbols ? *symbols : std::string());
            const std::string* noCut = FindCommaValue(values, "NoCutSymbol");
            SetNoCutSymbol(noCut && !noCut->empty() ? (*noCut)[0] : '*');
        } catch (...) {
            quiet = was;
            throw;
        }
        quiet = was;
    }
    AxisChanged();
}

void TAxis_Dimple::CutsToText(std::string& text, const TCuts& cuts) const
{
    text.clear();
    // Writes nothing unless cuts reaches LastChamber.
    if (static_cast<int64_t>(cuts.size()) <= LastChamber)
        return;
    for (int32_t c = FirstChamber; c <= LastChamber; ++c)
        text += CutToChar(cuts[static_cast<size_t>(c)]);
}

bool TAxis_Dimple::TextToCuts(const std::string& text, TCuts& cuts) const
{
    // Fails only on length. Unknown characters are accepted and stored as kNoDimple, and cuts
    // grows with zeros to reach LastChamber.
    if (static_cast<int64_t>(text.size()) != ChamberCount)
        return false;
    if (static_cast<int64_t>(cuts.size()) <= LastChamber)
        cuts.resize(static_cast<size_t>(LastChamber) + 1, 0);
    for (size_t k = 0; k < text.size(); ++k)
        cuts[static_cast<size_t>(FirstChamber) + k] = CharToCut(text[k]);
    return true;
}

void TAxis_Dimple::ChamberPinText(std::string& text, uint64_t set) const
{
    text.clear();
    // The marker prints as "*". Otherwise each set bit is written as its distance from the
    // previous one, starting from 0: bits {2,5} give "23".
    if (set == kNoPinMarker) {
        text = "*";
        return;
    }
    int previous = 0;
    for (int j = 0; j < 32; ++j) {
        if (set & Bit(j)) {
            text += PinDigit(j - previous);
            previous = j;
        }
    }
}

bool TAxis_Dimple::ChamberPinOk(uint64_t set) const
{
    // A chamber is acceptable when it is the marker or has at most one of bits 0..31 set, meaning
    // every key added there has the same dimple.
    return set == kNoPinMarker || std::popcount(set & kNoPinMarker) <= 1;
}

void TAxis_Dimple::AddKeyToShearLines(const TCuts& cuts, TShearLines& shearLines, bool) const
{
    // isExtra is ignored. A no-dimple cut replaces the chamber's set with the marker and drops any
    // bits already there. ORing a later dimple into a marker leaves it unchanged, because the
    // marker already holds all 32 bits.
    if (cuts.empty())
        return;
    // Bounded by both arrays, so shorter arrays are filled only as far as they reach.
    const int32_t last = std::min<int32_t>(
        LastChamber, static_cast<int32_t>(std::min(cuts.size(), shearLines.size())) - 1);
    for (int32_t c = FirstChamber; c <= last; ++c) {
        const uint8_t cut = cuts[static_cast<size_t>(c)];
        uint64_t& set = shearLines[static_cast<size_t>(c)];
        if (cut == kNoDimple)
            set = kNoPinMarker;
        else
            set |= Bit(cut);
    }
}

bool TAxis_Dimple::ValidateCuts(const TCuts& cuts, bool isMaster) const
{
    if (cuts.empty() || static_cast<int64_t>(cuts.size()) <= LastChamber)
        return false;
    // A non-master key needs a full-length top master key. Each of its cuts must then be that
    // key's dimple or no dimple, unless RelaxedRules is on.
    if (!isMaster && (Owner.MasterKey.empty() || Tmk(FirstChamber) < 0))
        return false;
    for (int32_t c = FirstChamber; c <= LastChamber; ++c) {
        const uint8_t cut = cuts[static_cast<size_t>(c)];
        if (isMaster) {
            // The top master key has a dimple everywhere, one that can be written down.
            if (cut == kNoDimple || cut >= SymbolCount())
                return false;
        } else if (cut != kNoDimple && cut != Tmk(c) && !Owner.RelaxedRules) {
            return false;
        }
    }
    return true;
}

// For this kind, keys add nothing to the totals.
void TAxis_Dimple::AddKeyToTotals(const RKey*, int32_t, THardwareCounter&) {}

void TAxis_Dimple::AddLockToTotals(const RLock* lock, int32_t quantity, THardwareCounter& counter)
{
    if (quantity <= 0 || !lock)
        return;
    // Registered in the counter passed in, not only in Owner.Counter, so the caption also exists
    // in counters made elsewhere.
    if (!DimplePinCaption.empty())
        counter.RegisterPinType(DimplePinType, DimplePinCaption);
    const std::string pin = Translated("pin") + " ";
    // Each readable pin character counts quantity pins named by its cut symbol: with symbols
    // "ABCDEF", the part "3" counts "pin D".
    for (int32_t c = FirstChamber; c <= LastChamber; ++c) {
        for (char ch : PinningPart(lock, c)) {
            int v = PinValue(ch);
            if (v >= 0)
                counter.AddNamedCount(DimplePinType, pin + CutToChar(v), quantity);
        }
    }
}

bool TAxis_Dimple::Opens(const TCuts& cuts, const TShearLines& shearLines) const
{
    if (cuts.empty() || shearLines.empty())
        return false;
    if (static_cast<int64_t>(cuts.size()) <= LastChamber
        || static_cast<int64_t>(shearLines.size()) <= LastChamber)
        return false;
    for (int32_t c = FirstChamber; c <= LastChamber; ++c) {
        const uint8_t cut = cuts[static_cast<size_t>(c)];
        const uint64_t set = shearLines[static_cast<size_t>(c)];
        // A no-dimple cut opens only a marker chamber. A dimple opens when its bit is in the set,
        // so a cut of 32 or more never opens.
        if (cut == kNoDimple ? set != kNoPinMarker : !(set & Bit(cut)))
            return false;
    }
    return true;
}

bool TAxis_Dimple::NextCut(const TCuts&, int32_t chamber, RCuts& node)
{
    // Has only two states. No dimple becomes the master key's dimple (0 without a master key) and
    // the call returns true; any dimple becomes no dimple and the call returns false.
    uint8_t& cut = node.cuts[static_cast<size_t>(chamber)];
    if (cut == kNoDimple) {
        cut = static_cast<uint8_t>(std::max(0, Tmk(chamber)));
        return true;
    }
    cut = kNoDimple;
    return false;
}

void TAxis_Dimple::DecideRotating()
{
    // Empty flags leave RequiredTMKCount unchanged. Otherwise half of the flag-1 chambers, rounded
    // down, must match: five such chambers require 2.
    const auto& flags = Flags();
    if (flags.empty())
        return;
    int k = 0;
    for (int32_t c = FirstChamber; c <= LastChamber && c < static_cast<int32_t>(flags.size()); ++c)
        k += flags[static_cast<size_t>(c)] == 1;
    RequiredTMKCount = k / 2;
}

bool TAxis_Dimple::CheckTopMasterCuts(const RCuts& node) const
{
    const auto& flags = Flags();
    int matches = 0;
    for (int32_t c = FirstChamber; c <= LastChamber && c < static_cast<int32_t>(flags.size()); ++c)
        if (flags[static_cast<size_t>(c)] == 1 && static_cast<size_t>(c) < node.cuts.size()
            && node.cuts[static_cast<size_t>(c)] == Tmk(c))
            ++matches;
    // The match count must be exact, not a minimum.
    return matches == RequiredTMKCount;
}

void TAxis_Dimple::InitialChamberFlags(const RCuts& node, std::vector<uint8_t>& flags)
{
    // Unlike the base version, a chamber is free (0) only when its cut equals the master key's and
    // the parent level on Owner.FlagStack also had it free. A chamber also counts as free at the
    // parent level when there is no parent level or the parent is too short to reach it. Every
    // other chamber gets 2.
    const size_t total = static_cast<size_t>(Owner.TotalChambers);
    flags.resize(total, 0);
    const std::vector<uint8_t>* parent =
        Owner.FlagStack.empty() ? nullptr : &Owner.FlagStack.back();
    for (int32_t c = FirstChamber; c <= LastChamber && static_cast<size_t>(c) < total; ++c) {
        const size_t i = static_cast<size_t>(c);
        const bool parentFree = !parent || i >= parent->size() || (*parent)[i] == 0;
        const bool same = i < node.cuts.size() && node.cuts[i] == Tmk(c);
        flags[i] = same && parentFree ? 0 : 2;
    }
    DecideRotating();
}

void TAxis_Dimple::RandomCuts(bool isMaster, TCuts& cuts)
{
    // Master keys get a random symbol in each chamber, or kNoDimple when there are no symbols.
    // Other keys take either the master key's dimple (0 without a master key) or none, with even
    // odds.
    if (static_cast<int64_t>(cuts.size()) <= LastChamber)
        cuts.resize(static_cast<size_t>(LastChamber) + 1, 0);
    auto& random = GlobalClock();
    for (int32_t c = FirstChamber; c <= LastChamber; ++c) {
        uint8_t& cut = cuts[static_cast<size_t>(c)];
        if (isMaster)
            cut = SymbolCount() > 0 ? static_cast<uint8_t>(random.RandomInt(0, SymbolCount() - 1))
                                    : kNoDimple;
        else
            cut =
                random.RandomInt(0, 1) == 0 ? static_cast<uint8_t>(std::max(0, Tmk(c))) : kNoDimple;
    }
}

void TAxis_Dimple::RegisterPinTypes(const std::string& prefix)
{
    // Pin types are named by prefix plus "_Dimple", so dimple axes with different prefixes are
    // counted separately.
    DimplePinType = prefix + "_Dimple";
    DimplePinCaption = "[" + prefix + "] " + Translated("Pins");
    Owner.Counter.RegisterPinType(DimplePinType, DimplePinCaption);
}

void TAxis_Dimple::ChartText(std::string& text, const RLock* lock) const
{
    text.clear();
    if (!lock)
        return;
    // Prints two spaces and one cell per chamber. The cell is the no-cut symbol for an empty or
    // unreadable part. Otherwise it shows the part's first pin character, as a cut symbol when
    // ChartUsesSymbols is set or as a pin digit when it is not.
    std::vector<std::string> parts = Owner.SplitPinning(lock->lock_pinning);
    // Bounded by the number of parts, so a short pinning prints fewer cells.
    const int32_t last = std::min<int32_t>(LastChamber, static_cast<int32_t>(parts.size()) - 1);
    for (int32_t c = FirstChamber; c <= last; ++c) {
        const std::string& part = parts[static_cast<size_t>(c)];
        const int v = part.empty() ? -1 : PinValue(part[0]);
        char cell = v == -1 ? NoCutSymbol : ChartUsesSymbols ? CutToChar(v) : PinDigit(v);
        text += "  ";
        text += cell;
    }
}

std::vector<TSettingInfo> TAxis_Dimple::Settings() const
{
    return {Info("CutSymbols", TSettingKind::Text, 0, 0),
            Info("NoCutSymbol", TSettingKind::Text, 0, 0),
            Info("ChamberCount", TSettingKind::Integer, 1, 20)};
}

std::string TAxis_Dimple::GetSetting(const std::string& name) const
{
    if (name == "CutSymbols")
        return CutSymbols;
    if (name == "NoCutSymbol")
        return std::string(1, NoCutSymbol);
    if (name == "ChamberCount")
        return std::to_string(ChamberCount);
    throw TTumbralException("Error_UnknownSetting", {name});
}

std::string TAxis_Dimple::ApplySetting(const std::string& name, const std::string& value)
{
    // An unknown name, or a ChamberCount that is not a number, throws before AxisChanged. Only
    // more than 32 cut symbols gives a warning code; everything else returns "".
    std::string warning;
    if (name == "CutSymbols") {
        if (!SetCutSymbols(value))
            warning = "Error_TooManyCutSymbols";
    } else if (name == "NoCutSymbol") {
        SetNoCutSymbol(value.empty() ? '*' : value[0]);
    } else if (name == "ChamberCount") {
        int n = 0;
        if (!ParseDecimal(value, n))
            throw TTumbralException("Error_SettingNotANumber", {name, "1", "20"});
        SetChamberCount(n);
    } else {
        throw TTumbralException("Error_UnknownSetting", {name});
    }
    AxisChanged();
    return warning;
}
