// The in-line axis: a row of pin tumblers inside a composite system.
#include "core/engine/composite/uAxis_Inline.h"

#include "core/common/uClock.h"
#include "core/common/uTumbralException.h"
#include "core/engine/composite/uSystemType_Composite.h"
#include "core/storage/uTumbralFile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

namespace {

inline uint64_t Bit(int index)
{
    // Only bits 0..31 exist, so a cut of 32 or more sets or matches no bit.
    return (index >= 0 && index < 32) ? (uint64_t{1} << index) : 0;
}

// The upper bound first: with fewer symbols than the lower bound needs, the lower bound wins.
int ClampHighFirst(int value, int low, int high)
{
    // With one symbol, DeepestCut is 0, so a value of 5 clamped to 1..0 gives 1.
    return std::max(low, std::min(value, high));
}

std::string FilterSymbols(const std::string& text, bool& all)
{
    // Keeps the first occurrence of each digit or ASCII letter, up to 32; all turns false when a
    // 33rd distinct symbol had to be dropped.
    std::string kept;
    all = true;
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
    return kept;
}

TSettingInfo Info(const char* name, TSettingKind kind, int32_t low, int32_t high, bool frozen)
{
    // frozen sets FrozenByRelease; Stored is false for every setting built here.
    TSettingInfo info;
    info.Name = name;
    info.Kind = kind;
    info.Low = low;
    info.High = high;
    info.Stored = false;
    info.FrozenByRelease = frozen;
    return info;
}

int32_t Number(const TSettingInfo& info, const std::string& value)
{
    // Checks only that the text is a decimal number; the setters clamp, so out-of-range numbers
    // are adjusted rather than refused. The error carries the setting's name and bounds.
    int n = 0;
    if (!ParseDecimal(value, n))
        throw TTumbralException("Error_SettingNotANumber",
                                {info.Name, std::to_string(info.Low), std::to_string(info.High)});
    return n;
}

// Keeps an axis from telling its owner of every single value while it reads a whole text.
class TQuiet
{
public:
    explicit TQuiet(bool& flag)
        : m_flag(flag)
        , m_was(flag)
    {
        m_flag = true;
    }

    ~TQuiet() { m_flag = m_was; }

private:
    bool& m_flag;
    bool m_was;
};

} // namespace

const TAxisClass& TAxis_Inline::StaticClass()
{
    // SingleChamber is false, so the designer's size for this kind is its chamber count, at most
    // 20.
    static const TAxisClass cls{"TAxis_Inline",
                                [](TSystemType_Composite& owner,
                                   const std::string& name,
                                   const std::string& caption) -> std::unique_ptr<TAxis> {
                                    return std::make_unique<TAxis_Inline>(owner, name, caption);
                                },
                                false,
                                20};
    return cls;
}

TAxis_Inline::TAxis_Inline(TSystemType_Composite& owner, std::string axisName, std::string caption)
    : TAxis(owner, std::move(axisName), std::move(caption))
{}

bool TAxis_Inline::SetCutSymbols(const std::string& text)
{
    bool all = true;
    std::string kept = FilterSymbols(text, all);
    // The freeze check runs only when the filtered set differs from the current one.
    if (kept != CutSymbols)
        CheckNotFrozen();
    CutSymbols = kept;
    // Limits clamped against DeepestCut keep their values here. They are clamped again only when
    // their own setters next run, as SetSettingsText does right after.
    DeepestCut = SymbolCount() - 1;
    AxisChanged();
    return all;
}

void TAxis_Inline::SetDeepestFirstCut(int32_t value)
{
    // Not frozen by a release: only CutSymbols, MinPinSize and the chamber count check the freeze.
    DeepestFirstCut = ClampHighFirst(value, 0, DeepestCut);
    AxisChanged();
}

void TAxis_Inline::SetMinCutDiff(int32_t value)
{
    MinCutDiff = ClampHighFirst(value, 1, DeepestCut);
    AxisChanged();
}

void TAxis_Inline::SetMinPinSize(int32_t value)
{
    value = ClampHighFirst(value, 1, DeepestCut);
    // The freeze check compares the clamped value, so a request that clamps to the current size
    // passes after a release.
    if (value != MinPinSize)
        CheckNotFrozen();
    MinPinSize = value;
    AxisChanged();
}

void TAxis_Inline::SetMaxAdjCutDiff(int32_t value)
{
    MaxAdjCutDiff = ClampHighFirst(value, 1, DeepestCut);
    AxisChanged();
}

void TAxis_Inline::SetMaxAlikeCuts(int32_t value)
{
    // Bounded by the chamber count, so the chamber count has to be set first.
    MaxAlikeCuts = ClampHighFirst(value, 1, ChamberCount);
    AxisChanged();
}

int TAxis_Inline::CharToCut(char ch) const
{
    // Gives -1 for an unknown character, so TextToCuts rejects text that has one.
    auto pos = CutSymbols.find(ch);
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

char TAxis_Inline::CutToChar(int value) const
{
    return value >= 0 && value < SymbolCount() ? CutSymbols[static_cast<size_t>(value)] : '?';
}

void TAxis_Inline::GetSettingsText(std::string& text) const
{
    text = CommaValuesText({{"CutSymbols", CutSymbols},
                            {"DeepestFirstCut", std::to_string(DeepestFirstCut)},
                            {"MinCutDiff", std::to_string(MinCutDiff)},
                            {"MinPinSize", std::to_string(MinPinSize)},
                            {"MaxAdjCutDiff", std::to_string(MaxAdjCutDiff)},
                            {"MaxAlikeCuts", std::to_string(MaxAlikeCuts)},
                            {"ChamberCount", std::to_string(ChamberCount)}});
}

void TAxis_Inline::SetSettingsText(const std::string& text)
{
    // Order matters: the chamber count comes before MaxAlikeCuts, symbols come before the limits
    // clamped to DeepestCut, and MinCutDiff comes before MinPinSize, whose default is MinCutDiff.
    // An empty text gives 6 chambers and "123456789" (DeepestCut 8), with DeepestFirstCut 8,
    // MinCutDiff 2, MinPinSize 2, MaxAdjCutDiff 8 and MaxAlikeCuts 3.
    auto values = ParseCommaValues(text);
    {
        // The flag is restored when this block ends, before the single AxisChanged below.
        TQuiet quiet(Owner.AxesChanging());
        SetChamberCount(AxisSettingInt(values, "ChamberCount", 6));
        const std::string* symbols = FindCommaValue(values, "CutSymbols");
        SetCutSymbols(symbols && !symbols->empty() ? *symbols : "123456789");
        SetDeepestFirstCut(AxisSettingInt(values, "DeepestFirstCut", SymbolCount() - 1));
        SetMinCutDiff(AxisSettingInt(values, "MinCutDiff", 2));
        SetMinPinSize(AxisSettingInt(values, "MinPinSize", MinCutDiff));
        SetMaxAdjCutDiff(AxisSettingInt(values, "MaxAdjCutDiff", DeepestCut));
        SetMaxAlikeCuts(AxisSettingInt(values, "MaxAlikeCuts", 3));
    }
    AxisChanged();
}

void TAxis_Inline::CutsToText(std::string& text, const TCuts& cuts) const
{
    text.clear();
    if (static_cast<int64_t>(cuts.size()) <= LastChamber)
        return;
    for (int32_t c = FirstChamber; c <= LastChamber; ++c)
        text += CutToChar(cuts[static_cast<size_t>(c)]);
}

bool TAxis_Inline::TextToCuts(const std::string& text, TCuts& cuts) const
{
    // Needs exactly ChamberCount characters, each one a cut symbol; cuts grows with zeros to reach
    // LastChamber.
    if (static_cast<int64_t>(text.size()) != ChamberCount)
        return false;
    if (static_cast<int64_t>(cuts.size()) <= LastChamber)
        cuts.resize(static_cast<size_t>(LastChamber) + 1, 0);
    for (size_t k = 0; k < text.size(); ++k) {
        int v = CharToCut(text[k]);
        if (v < 0)
            return false;
        cuts[static_cast<size_t>(FirstChamber) + k] = static_cast<uint8_t>(v);
    }
    return true;
}

void TAxis_Inline::ChamberPinText(std::string& text, uint64_t set) const
{
    text.clear();
    // Each set bit is written as its distance from the previous one, starting from 0: shear lines
    // {2,5,7} give "232".
    int previous = 0;
    for (int j = 0; j < 32; ++j) {
        if (set & Bit(j)) {
            text += PinDigit(j - previous);
            previous = j;
        }
    }
}

bool TAxis_Inline::ChamberPinOk(uint64_t set) const
{
    if (MinPinSize == 0)
        return true;
    // Adjacent set bits must be at least MinPinSize apart: with MinPinSize 2, {2,5} passes and
    // {2,3} fails.
    int previous = -1;
    for (int j = 0; j < 32; ++j) {
        if (!(set & Bit(j)))
            continue;
        if (previous >= 0 && j - previous < MinPinSize)
            return false;
        previous = j;
    }
    return true;
}

void TAxis_Inline::AddKeyToShearLines(const TCuts& cuts, TShearLines& shearLines, bool) const
{
    if (cuts.empty())
        return;
    // Bounded by both arrays; isExtra is ignored.
    const int32_t last = std::min<int32_t>(
        LastChamber, static_cast<int32_t>(std::min(cuts.size(), shearLines.size())) - 1);
    for (int32_t c = FirstChamber; c <= last; ++c)
        shearLines[static_cast<size_t>(c)] |= Bit(cuts[static_cast<size_t>(c)]);
}

bool TAxis_Inline::ValidateCuts(const TCuts& cuts, bool isMaster) const
{
    if (cuts.empty() || static_cast<int64_t>(cuts.size()) <= LastChamber)
        return false;
    // Checked for master keys as well, before any master-key rule.
    if (cuts[static_cast<size_t>(FirstChamber)] > DeepestFirstCut)
        return false;
    if (!isMaster && (Owner.MasterKey.empty() || Tmk(FirstChamber) < 0))
        return false;
    // The rules for each chamber are: the cut is a symbol, and a non-master cut differs from the
    // master key's by a multiple of MinCutDiff unless RelaxedRules is on. With master cut 5 and
    // MinCutDiff 2, only 1, 3, 5 and 7 pass. Neighbours may differ by at most MaxAdjCutDiff, and a
    // run of equal cuts may be at most MaxAlikeCuts long.
    int run = 0;
    for (int32_t c = FirstChamber; c <= LastChamber; ++c) {
        const int cut = cuts[static_cast<size_t>(c)];
        if (cut >= SymbolCount())
            return false;
        if (!isMaster && !Owner.RelaxedRules && (Tmk(c) - cut) % std::max(1, MinCutDiff) != 0)
            return false;
        if (c > FirstChamber) {
            const int p = cuts[static_cast<size_t>(c) - 1];
            if (std::abs(p - cut) > MaxAdjCutDiff)
                return false;
            // Cuts 4,4,4,2 give runs 1,2,3,1, so MaxAlikeCuts 2 rejects them at the third chamber.
            run = p == cut ? run + 1 : 1;
        } else {
            run = 1;
        }
        if (run > MaxAlikeCuts)
            return false;
    }
    return true;
}

void TAxis_Inline::AddKeyToTotals(const RKey*, int32_t, THardwareCounter&) {}

void TAxis_Inline::AddLockToTotals(const RLock* lock, int32_t quantity, THardwareCounter& counter)
{
    // Keys add nothing to the totals for this kind.
    if (quantity <= 0 || !lock)
        return;
    // Any counter a job's totals are made in shows the captions.
    if (!BottomPinCaption.empty()) {
        counter.RegisterPinType(BottomPinType, BottomPinCaption);
        counter.RegisterPinType(MasterPinType, MasterPinCaption);
    }
    const std::string pin = Translated("pin") + " ";
    const std::string size = Translated("size") + " ";
    for (int32_t c = FirstChamber; c <= LastChamber; ++c) {
        const std::string part = PinningPart(lock, c);
        for (size_t i = 0; i < part.size(); ++i) {
            int v = PinValue(part[i]);
            if (v < 0)
                continue;
            // The first character of a chamber's part is the bottom pin, counted by its cut symbol
            // and skipped when it is past the symbols. Each later character is a master pin,
            // counted by its size number.
            if (i == 0) {
                if (v < SymbolCount())
                    counter.AddNamedCount(BottomPinType, pin + CutToChar(v), quantity);
            } else {
                counter.AddNamedCount(MasterPinType, size + std::to_string(v), quantity);
            }
        }
    }
}

bool TAxis_Inline::Opens(const TCuts& cuts, const TShearLines& shearLines) const
{
    if (cuts.empty() || shearLines.empty())
        return false;
    if (static_cast<int64_t>(cuts.size()) <= LastChamber
        || static_cast<int64_t>(shearLines.size()) <= LastChamber)
        return false;
    // Every chamber in range must have the key's cut bit in its shear lines.
    for (int32_t c = FirstChamber; c <= LastChamber; ++c)
        if (!(shearLines[static_cast<size_t>(c)] & Bit(cuts[static_cast<size_t>(c)])))
            return false;
    return true;
}

bool TAxis_Inline::NextCut(const TCuts&, int32_t chamber, RCuts& node)
{
    // Steps the cut by MinCutDiff and wraps past DeepestCut to the lowest value in the master
    // key's residue class. It returns true on landing back on the master key's cut. With master
    // cut 5, step 2 and DeepestCut 8, the values run 5, 7, 1, 3, 5, and only the last step returns
    // true.
    const int step = std::max(1, MinCutDiff);
    const int t = std::max(0, Tmk(chamber));
    int v = node.cuts[static_cast<size_t>(chamber)] + step;
    if (v > DeepestCut)
        v = t % step;
    node.cuts[static_cast<size_t>(chamber)] = static_cast<uint8_t>(v);
    return v == t;
}

void TAxis_Inline::DecideRotating()
{
    // Both are reset first, so empty flags leave the axis not rotating.
    Rotating = false;
    IncludeTMK = false;
    const auto& flags = Flags();
    if (flags.empty())
        return;
    bool fixed = false;
    for (int32_t c = FirstChamber; c <= LastChamber && c < static_cast<int32_t>(flags.size()); ++c)
        fixed = fixed || flags[static_cast<size_t>(c)] == 2;
    // The master key's cut is counted as an extra value only when the owner has turned the check
    // off and no chamber here is fixed (flag 2).
    IncludeTMK = Owner.TmkCheckOff() && !fixed;
    const int step = std::max(1, MinCutDiff);
    double totNormal = 1, sum = 0;
    int k = 0;
    for (int32_t c = FirstChamber; c <= LastChamber && c < static_cast<int32_t>(flags.size());
         ++c) {
        if (flags[static_cast<size_t>(c)] != 1)
            continue;
        const int t = std::max(0, Tmk(c));
        // Each flag-1 chamber contributes ceil((DeepestCut - t % step) / step) values, plus 1 with
        // IncludeTMK: DeepestCut 8, step 2 and t 5 give ceil(7/2) = 4.
        double steps =
            (IncludeTMK ? 1 : 0) + std::ceil(static_cast<double>(DeepestCut - t % step) / step);
        totNormal *= steps;
        sum += steps;
        ++k;
    }
    // Rotation is only considered for two or more progressing chambers without IncludeTMK. It is
    // chosen when the plain product is smaller than the rotating sequence count times the mean
    // steps raised to k minus k/2.
    double totRotate = 0;
    if (k > 1 && !IncludeTMK)
        totRotate = static_cast<double>(TSystemType::GetRotatingSequenceCount(std::min(k, 32)))
                    * std::pow(sum / k, k - k / 2);
    Rotating = totNormal < totRotate;
}

bool TAxis_Inline::CheckTopMasterCuts(const RCuts& node) const
{
    const auto& flags = Flags();
    int progressing = 0, matches = 0;
    for (int32_t c = FirstChamber; c <= LastChamber && c < static_cast<int32_t>(flags.size());
         ++c) {
        if (flags[static_cast<size_t>(c)] != 1)
            continue;
        ++progressing;
        if (static_cast<size_t>(c) < node.cuts.size()
            && node.cuts[static_cast<size_t>(c)] == Tmk(c))
            ++matches;
    }
    // While rotating, exactly half of the progressing chambers, rounded down, must match the
    // master key; otherwise none may.
    return matches == (Rotating ? progressing / 2 : 0);
}

void TAxis_Inline::RandomCuts(bool, TCuts& cuts)
{
    // isMaster is ignored. Every symbol is equally likely, and with no symbols every cut is 0.
    if (static_cast<int64_t>(cuts.size()) <= LastChamber)
        cuts.resize(static_cast<size_t>(LastChamber) + 1, 0);
    auto& random = GlobalClock();
    for (int32_t c = FirstChamber; c <= LastChamber; ++c)
        cuts[static_cast<size_t>(c)] =
            static_cast<uint8_t>(random.RandomInt(0, std::max(0, SymbolCount() - 1)));
}

void TAxis_Inline::RegisterPinTypes(const std::string& prefix)
{
    BottomPinType = prefix + "_Bottom";
    MasterPinType = prefix + "_Master";
    BottomPinCaption = "[" + prefix + "] " + Translated("Bottom Pins");
    MasterPinCaption = "[" + prefix + "] " + Translated("Master Pins");
    Owner.Counter.RegisterPinType(BottomPinType, BottomPinCaption);
    Owner.Counter.RegisterPinType(MasterPinType, MasterPinCaption);
}

void TAxis_Inline::GetAxisPinningRows(APinningRows& rows, const RLock* lock) const
{
    rows.clear();
    if (!lock || lock->lock_pinning.empty())
        return;
    // Rows are as tall as the longest part of any chamber, not only this axis's chambers. Row 0
    // holds bottom pins and later rows hold master pins. Each row has one value per composite
    // chamber, prefilled with 255 for none, and values outside 0..253 also become 255.
    std::vector<std::string> parts = Owner.SplitPinning(lock->lock_pinning);
    size_t height = 0;
    for (const auto& p : parts)
        height = std::max(height, p.size());
    if (height == 0)
        return;
    rows.resize(height);
    for (size_t r = 0; r < height; ++r) {
        rows[r].RowType = r == 0 ? TPinningRowType::pr_Bottom : TPinningRowType::pr_Master;
        rows[r].Values.assign(parts.size(), 255);
    }
    for (int32_t c = FirstChamber; c <= LastChamber && c < static_cast<int32_t>(parts.size());
         ++c) {
        const std::string& part = parts[static_cast<size_t>(c)];
        for (size_t k = 0; k < part.size(); ++k) {
            int v = PinValue(part[k]);
            rows[k].Values[static_cast<size_t>(c)] =
                (v < 0 || v > 253) ? 255 : static_cast<uint8_t>(v);
        }
    }
}

void TAxis_Inline::RowValueText(std::string& text, int value, TPinningRowType rowType) const
{
    // 255 gives an empty cell; bottom values show as cut symbols and master values as numbers.
    if (value == 255)
        text.clear();
    else if (rowType == TPinningRowType::pr_Bottom)
        text = std::string(1, CutToChar(value));
    else
        text = std::to_string(value);
}

void TAxis_Inline::ChartText(std::string& text, const RLock* lock) const
{
    // Prints the top row first and the bottom row last, with lines separated by "\r\n". Cells are
    // right-aligned to three characters, and an empty value, such as another axis's chamber, shows
    // ".".
    text.clear();
    APinningRows rows;
    GetAxisPinningRows(rows, lock);
    std::string cell;
    for (size_t r = rows.size(); r-- > 0;) {
        std::string line;
        for (uint8_t v : rows[r].Values) {
            cell.clear();
            if (v != 254) {
                RowValueText(cell, v, rows[r].RowType);
                if (cell.empty())
                    cell = ".";
            }
            if (cell.size() < 3)
                cell.insert(0, 3 - cell.size(), ' ');
            line += cell;
        }
        if (r + 1 != rows.size())
            text += "\r\n";
        text += line;
    }
}

std::vector<TSettingInfo> TAxis_Inline::Settings() const
{
    // The bounds follow the current DeepestCut and chamber count. FrozenByRelease is set exactly
    // for the settings whose setters run the freeze check.
    const int32_t last = std::max(0, DeepestCut);
    return {Info("CutSymbols", TSettingKind::Text, 0, 0, true),
            Info("DeepestFirstCut", TSettingKind::Integer, 0, last, false),
            Info("MinCutDiff", TSettingKind::Integer, 1, std::max(1, DeepestCut), false),
            Info("MinPinSize", TSettingKind::Integer, 1, std::max(1, DeepestCut), true),
            Info("MaxAdjCutDiff", TSettingKind::Integer, 1, std::max(1, DeepestCut), false),
            Info("MaxAlikeCuts", TSettingKind::Integer, 1, ChamberCount, false),
            Info("ChamberCount", TSettingKind::Integer, 1, 20, true)};
}

std::string TAxis_Inline::GetSetting(const std::string& name) const
{
    if (name == "CutSymbols")
        return CutSymbols;
    if (name == "DeepestFirstCut")
        return std::to_string(DeepestFirstCut);
    if (name == "MinCutDiff")
        return std::to_string(MinCutDiff);
    if (name == "MinPinSize")
        return std::to_string(MinPinSize);
    if (name == "MaxAdjCutDiff")
        return std::to_string(MaxAdjCutDiff);
    if (name == "MaxAlikeCuts")
        return std::to_string(MaxAlikeCuts);
    if (name == "ChamberCount")
        return std::to_string(ChamberCount);
    throw TTumbralException("Error_UnknownSetting", {name});
}

std::string TAxis_Inline::ApplySetting(const std::string& name, const std::string& value)
{
    // Finds the name in Settings() so that Number can report that setting's bounds. CutSymbols
    // returns early, with a warning code when symbols were dropped, because its setter already
    // called AxisChanged.
    for (const auto& info : Settings()) {
        if (info.Name != name)
            continue;
        if (name == "CutSymbols")
            return SetCutSymbols(value) ? std::string() : std::string("Error_TooManyCutSymbols");
        const int32_t n = Number(info, value);
        if (name == "DeepestFirstCut")
            SetDeepestFirstCut(n);
        else if (name == "MinCutDiff")
            SetMinCutDiff(n);
        else if (name == "MinPinSize")
            SetMinPinSize(n);
        else if (name == "MaxAdjCutDiff")
            SetMaxAdjCutDiff(n);
        else if (name == "MaxAlikeCuts")
            SetMaxAlikeCuts(n);
        else if (name == "ChamberCount")
            SetChamberCount(n);
        AxisChanged();
        return {};
    }
    throw TTumbralException("Error_UnknownSetting", {name});
}
