// The 7x7, Abus Vitess and Mottura C28 types.
#include "core/manufacturers/uSystemType_InlineMakes.h"

#include "core/common/uClock.h"
#include "core/common/uTumbralException.h"
#include "core/engine/uPresets.h"
#include "core/manufacturers/uInlineExtras.h"
#include "core/storage/uTumbralFile.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace {

template <class T>
const TSystemTypeClass& MakeClass(const char* className, const char* identifier)
{
    static const TSystemTypeClass cls{className,
                                      identifier,
                                      [](TTumbralFile& file) -> std::unique_ptr<TSystemType> {
                                          return std::make_unique<T>(file);
                                      },
                                      {},
                                      {}};
    return cls;
}

// How many pins each child pattern keeps, given how many pins the master's mask has: 2 or 3 give
// 1, 4 gives 2, anything else gives 0 and so no patterns. For example a master mask of 1011 (three
// pins) leads to the one-pin patterns 0001, 0010 and 1000.
int MotturaK(int pins)
{
    return pins == 2 || pins == 3 ? 1 : pins == 4 ? 2 : 0;
}

} // namespace

// --- 7x7 ---

const TSystemTypeClass& TSystemType_7x7::StaticClass()
{
    // One class record per system type, built on the first call and handed out by reference
    // afterwards, with a factory that builds the type on a given project file; the identifier is
    // the one the preset registered below names.
    return MakeClass<TSystemType_7x7>("TSystemType_7x7", "Inline_7x7");
}

// Draws from the cuts in display order; with no key, or a text that yields no cuts, the rect
// collapses to its top-left corner and nothing is drawn.
bool TSystemType_7x7::DrawKey(TCanvas& canvas, const RKey* key, TRect& rect)
{
    TCuts cuts = key ? StringToCuts(DisplayOrder(key->key_cuts)) : TCuts();
    if (cuts.empty()) {
        rect.right = rect.left;
        rect.bottom = rect.top;
        return false;
    }
    DrawDimpleKey(canvas, cuts, *this, rect);
    return true;
}

// --- Abus Vitess ---

const TSystemTypeClass& TSystemType_AbusVites::StaticClass()
{
    return MakeClass<TSystemType_AbusVites>("TSystemType_AbusVites", "Abus_Vitess");
}

// On top of the in-line rules, at least two cuts are needed, the first must be exactly 8, the last
// at least 3, and the first two may differ by at most 4. For example 8,5,…,3 passes, while 8,3,…
// fails because the difference is 5.
bool TSystemType_AbusVites::ValidateCuts(const TCuts& cuts, bool isMaster) const
{
    if (!TSystemType_GenericInline::ValidateCuts(cuts, isMaster) || cuts.size() < 2)
        return false;
    return cuts.back() >= 3 && cuts[0] == 8 && std::abs(cuts[0] - cuts[1]) <= 4;
}

// --- Mottura C28 ---

const TSystemTypeClass& TSystemType_MotturaC28::StaticClass()
{
    return MakeClass<TSystemType_MotturaC28>("TSystemType_MotturaC28", "MotturaC28");
}

// The base constructor reads the settings while the chamber count is still the in-line one, so the
// override to NumberPins + 2 is set and the settings are read again. The check for missing
// settings is taken before that second read. m_loading is raised around SetMasterKey and then
// restored to its previous value.
TSystemType_MotturaC28::TSystemType_MotturaC28(TTumbralFile& file)
    : TSystemType_GenericInline(file)
{
    // Read again with the side and top positions known.
    bool fresh = file.GetInfo("TSystemType_GenericInline").empty();
    ChamberCountOverride = NumberPins + 2;
    LoadSettings();
    SetCylinderOrder(CylinderOrderText());
    // A project without settings gets a master key of this type, not the in-line one read as ours.
    if (fresh) {
        bool wasLoading = m_loading;
        m_loading = true;
        TCuts cuts;
        if (RandomMasterKey(cuts, true))
            SetMasterKey(CutsToString(cuts));
        m_loading = wasLoading;
    }
}

// Only the low four bits count, one for each of the four side or top pins.
std::vector<uint8_t> TSystemType_MotturaC28::Patterns(uint8_t mask)
{
    return PinPatterns(mask & 15u, 4, MotturaK);
}

// The letters A–D set side bits and W–Z set top bits, in any order, and a repeated letter just
// sets the same bit again. Any other character makes the result empty. The two mask bytes are
// always appended, so "0123" gives 0,1,2,3,0,0, and an empty text gives 0,0 rather than an empty
// array. The number of digits is not checked here; ValidateCuts does that.
TCuts TSystemType_MotturaC28::StringToCuts(const std::string& text) const
{
    // The chamber digits are cut indexes as they stand.
    TCuts cuts;
    uint8_t side = 0, top = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9')
            cuts.push_back(static_cast<uint8_t>(c - '0'));
        else if (c >= 'A' && c <= 'D')
            side |= static_cast<uint8_t>(1u << (c - 'A'));
        else if (c >= 'W' && c <= 'Z')
            top |= static_cast<uint8_t>(1u << (c - 'W'));
        else
            return {};
    }
    cuts.push_back(side);
    cuts.push_back(top);
    return cuts;
}

// The inverse of StringToCuts: the chambers keep the in-line form, then the side letters and the
// top letters follow in ascending bit order, so the cuts 0,1,2,3,4,1,1 give "01234AW". Fewer than
// two entries fall back to the plain in-line text.
std::string TSystemType_MotturaC28::CutsToString(const TCuts& cuts) const
{
    if (cuts.size() < 2)
        return TSystemType_GenericInline::CutsToString(cuts);
    std::string text = TSystemType_GenericInline::CutsToString(TCuts(cuts.begin(), cuts.end() - 2));
    for (int k = 0; k < 8; ++k)
        if (cuts[cuts.size() - 2] & (1u << k))
            text += static_cast<char>('A' + k);
    for (int k = 0; k < 8; ++k)
        if (cuts.back() & (1u << k))
            text += static_cast<char>('W' + k);
    return text;
}

// The length must be NumberPins + 2, both masks must fit in four bits, and only the chamber part
// is held to the in-line rules.
bool TSystemType_MotturaC28::ValidateCuts(const TCuts& cuts, bool isMaster) const
{
    if (cuts.size() != CutArrayLength() || cuts.size() < 2)
        return false;
    if (cuts[cuts.size() - 2] > 15 || cuts.back() > 15)
        return false;
    return InlineRulesHold(*this, cuts, cuts.size() - 2, isMaster);
}

// A master gets all four side and top pins (15), so every child pattern is a subset of them. Other
// keys draw random masks. After 10001 failed tries the result is false and cuts still holds the
// last attempt.
bool TSystemType_MotturaC28::RandomMasterKey(TCuts& cuts, bool isMaster)
{
    auto& random = GlobalClock();
    size_t n = static_cast<size_t>(std::max(0, NumberPins));
    cuts.assign(n + 2, 0);
    for (int attempt = 0; attempt < 10001; ++attempt) {
        for (size_t i = 0; i < n; ++i)
            cuts[i] = static_cast<uint8_t>(random.RandomInt(0, std::max(0, DeepestCut)));
        cuts[n] = isMaster ? 15 : static_cast<uint8_t>(random.RandomInt(0, 15));
        cuts[n + 1] = isMaster ? 15 : static_cast<uint8_t>(random.RandomInt(0, 15));
        if (ValidateCuts(cuts, isMaster))
            return true;
    }
    return false;
}

// The override is set before the base parses the order, so the order covers the side and top
// positions as well as the chambers.
void TSystemType_MotturaC28::SetCylinderOrder(const std::string& text)
{
    ChamberCountOverride = NumberPins + 2;
    TSystemType_GenericInline::SetCylinderOrder(text);
}

// Starts from the order 0..n+1, then swaps each position with one drawn by RandomInt(0, NumberPins
// - 1).
void TSystemType_MotturaC28::RandomCylinderOrder(TCuts& order)
{
    int n = NumberPins + 2;
    order.resize(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    auto& random = GlobalClock();
    for (int i = 0; i < n; ++i)
        std::swap(order[static_cast<size_t>(i)],
                  order[static_cast<size_t>(random.RandomInt(0, NumberPins - 1))]);
}

std::vector<TSettingInfo> TSystemType_MotturaC28::Settings() const
{
    return TSystemType_GenericInline::Settings();
}

// ReverseBitting is refused with an error because of the letters; every other setting goes to the
// base.
std::string TSystemType_MotturaC28::ApplySetting(const std::string& name, const std::string& value)
{
    // The side and top letters of a key's text cannot be read backwards.
    if (name == "ReverseBitting")
        throw TTumbralException("Error_SettingFixedByType", {name});
    return TSystemType_GenericInline::ApplySetting(name, value);
}

// Generation needs a top master key of full length; its masks are recorded before the in-line
// generation runs.
void TSystemType_MotturaC28::Generate()
{
    if (TopMasterCuts.size() != CutArrayLength())
        throw TTumbralException("Error_InvalidMasterKey", {DisplayOrder(MasterKey)});
    TopMasterSide = TopMasterCuts[TopMasterCuts.size() - 2];
    TopMasterTop = TopMasterCuts.back();
    TSystemType_GenericInline::Generate();
}

// The pattern lists are rebuilt for each node from that node's side and top masks. They stay empty
// for a node without children or with cuts of the wrong length.
void TSystemType_MotturaC28::CodeChildren(RCuts& node)
{
    SidePatternList.clear();
    TopPatternList.clear();
    if (!node.children.empty() && node.cuts.size() == CutArrayLength()) {
        SidePatternList = Patterns(node.cuts[node.cuts.size() - 2]);
        TopPatternList = Patterns(node.cuts.back());
    }
    TSystemType_GenericInline::CodeChildren(node);
}

// Every position starts at 2, then becomes 0 where the node matches the top master.
// NextCombination varies only positions flagged 1 and resets all others to their base value.
void TSystemType_MotturaC28::InitialChamberFlags(std::vector<uint8_t>& flags, const RCuts& node)
{
    size_t n = static_cast<size_t>(std::max(0, NumberPins));
    flags.assign(n + 2, 2);
    for (size_t c = 0; c < n + 2; ++c) {
        bool same =
            c < node.cuts.size() && c < TopMasterCuts.size() && node.cuts[c] == TopMasterCuts[c];
        flags[c] = same ? 0 : 2;
    }
    DecideRotating();
}

// An odometer over the positions in CylinderOrder, starting at `position`. It returns the first
// position that did not carry, or `positions` once every position has carried, or at once if any
// array is too short. A chamber adds the step, wraps to t % step once it passes DeepestCut, and
// carries when it is back at the master cut t. For example, with DeepestCut 6, step 2 and master
// cut 3, the cut runs 3, 5, 1, 3 and carries.
int32_t TSystemType_MotturaC28::NextCombination(const TCuts& base, int32_t position, RCuts& node)
{
    const int n = std::max(0, NumberPins);
    const int32_t positions = n + 2;
    const size_t length = static_cast<size_t>(positions);
    if (position >= positions)
        return position;
    if (node.cuts.size() < length || base.size() < length || TopMasterCuts.size() < length
        || ChamberFlags.size() < length || CylinderOrder.size() < length)
        return positions;
    const int step = std::max(1, MinCutDiff);
    for (; position < positions; ++position) {
        size_t ch = CylinderOrder[static_cast<size_t>(position)];
        bool carry;
        if (ChamberFlags[ch] != 1) {
            node.cuts[ch] = base[ch];
            carry = true;
        } else if (ch < static_cast<size_t>(n)) {
            int t = TopMasterCuts[ch];
            int v = node.cuts[ch] + step;
            if (v > DeepestCut)
                v = t % step;
            node.cuts[ch] = static_cast<uint8_t>(v);
            carry = v == t;
        } else {
            // Position n holds the side mask and position n + 1 the top mask.
            const auto& patterns = ch == static_cast<size_t>(n) ? SidePatternList : TopPatternList;
            carry = PatternStep(node.cuts[ch], base[ch], patterns);
        }
        if (!carry)
            return position;
    }
    return position;
}

// Chambers collect a shear bit for each key cut, while the masks are ANDed, so the lock keeps only
// the pins every key has. For example, key side masks 1011 and 0011, starting from 15, leave 0011.
void TSystemType_MotturaC28::AddCutsToShearLines(TShearLines& shearLines,
                                                 const TCuts& cuts,
                                                 const RLock*,
                                                 bool) const
{
    size_t n = static_cast<size_t>(std::max(0, NumberPins));
    for (size_t c = 0; c < std::min({n, shearLines.size(), cuts.size()}); ++c)
        shearLines[c] |= CutBit(cuts[c]);
    if (shearLines.size() == n + 2 && cuts.size() == n + 2) {
        shearLines[n] &= cuts[n];
        shearLines[n + 1] &= cuts[n + 1];
    }
}

// The masks start at 15, so a lock without keys gets all pins. The walk starts at the lock's first
// link and stops at the first link of another lock, so one lock's links must be contiguous.
// excludeKey and keys with no cuts are skipped, and extraCuts are applied last.
void TSystemType_MotturaC28::ComputeShearLines(TShearLines& shearLines,
                                               const RLock* lock,
                                               const TCuts& extraCuts,
                                               const RKey* excludeKey) const
{
    size_t n = static_cast<size_t>(std::max(0, NumberPins));
    shearLines.assign(n + 2, 0);
    shearLines[n] = 15;
    shearLines[n + 1] = 15;
    if (!lock)
        return;
    const auto& links = m_file.KeyLocksByLock();
    int first = m_file.FirstKeyLockOfLock(lock->lock_id);
    if (first >= 0) {
        for (size_t i = static_cast<size_t>(first);
             i < links.size() && links[i]->lock_id == lock->lock_id;
             ++i) {
            PKey key = m_file.FindKey(links[i]->key_id);
            if (!key || key == excludeKey || key->key_cuts.empty())
                continue;
            TCuts cuts = StringToCuts(key->key_cuts);
            if (!cuts.empty())
                AddCutsToShearLines(shearLines, cuts, lock, false);
        }
    }
    if (!extraCuts.empty())
        AddCutsToShearLines(shearLines, extraCuts, lock, true);
}

// For example, top 3 and side 9 give the chamber text followed by "^3^9"; the top mask comes
// first.
std::string TSystemType_MotturaC28::ShearLinesToPinning(const TShearLines& shearLines) const
{
    size_t n = std::min(shearLines.size(), static_cast<size_t>(std::max(0, NumberPins)));
    TShearLines chambers(shearLines.begin(), shearLines.begin() + static_cast<long>(n));
    uint64_t side = shearLines.size() > n ? shearLines[n] : 0;
    uint64_t top = shearLines.size() > n + 1 ? shearLines[n + 1] : 0;
    return TSystemType_GenericInline::ShearLinesToPinning(chambers) + "^" + std::to_string(top)
           + "^" + std::to_string(side);
}

// Only the text before the first "^" is split, so the masks never appear as chambers.
std::vector<std::string> TSystemType_MotturaC28::SplitPinning(const std::string& pinning) const
{
    return TSystemType_GenericInline::SplitPinning(pinning.substr(0, pinning.find('^')));
}

// Each chamber cut must hit the shear set. Each pin the lock holds must also be in the key's mask,
// while the key may carry extra pins: against lock side 0011, key 0111 opens but 0001 does not.
bool TSystemType_MotturaC28::Opens(const TCuts& cuts, const TShearLines& shearLines) const
{
    if (cuts.size() < shearLines.size())
        return false;
    size_t n = static_cast<size_t>(std::max(0, NumberPins));
    for (size_t i = 0; i < std::min(n, shearLines.size()); ++i)
        if ((shearLines[i] & CutBit(cuts[i])) == 0)
            return false;
    for (size_t i = n; i < shearLines.size(); ++i)
        if ((shearLines[i] & cuts[i]) != shearLines[i])
            return false;
    return true;
}

// Nothing is added without a lock or for a quantity of zero or less.
void TSystemType_MotturaC28::AddLockToTotals(const RLock* lock,
                                             int32_t quantity,
                                             THardwareCounter& counter)
{
    if (quantity <= 0 || !lock)
        return;
    AddCylinderToTotals(m_file, lock, quantity, counter);
    std::vector<std::string> chambers = SplitPinning(lock->lock_pinning);
    AddChamberPinsToTotals(chambers, chambers.size(), quantity, counter);
    // The pinning text holds the top pins first, then the side pins.
    int top = PinCount(static_cast<uint32_t>(PinningMask(lock->lock_pinning, 1)), 4);
    int side = PinCount(static_cast<uint32_t>(PinningMask(lock->lock_pinning, 2)), 4);
    if (top > 0)
        THardwareCounter::AddAt(counter.TopPins, 0, top * quantity);
    if (side > 0)
        THardwareCounter::AddAt(counter.SidePins, 0, side * quantity);
}

// The export has no header for this type.
std::string TSystemType_MotturaC28::ExportHeader(const std::string&)
{
    return {};
}

// Under the dimple picture goes a line such as "AB-D -X--", showing side mask 1011 and top mask
// 0100. The rect grows down by one text line plus one.
bool TSystemType_MotturaC28::DrawKey(TCanvas& canvas, const RKey* key, TRect& rect)
{
    TCuts cuts = key ? StringToCuts(key->key_cuts) : TCuts();
    if (cuts.size() != CutArrayLength()) {
        rect.right = rect.left;
        rect.bottom = rect.top;
        return false;
    }
    uint8_t side = cuts[cuts.size() - 2], top = cuts.back();
    cuts.resize(cuts.size() - 2);
    DrawDimpleKey(canvas, cuts, *this, rect);
    std::string letters;
    for (int k = 0; k < 4; ++k)
        letters += (side & (1u << k)) ? static_cast<char>('A' + k) : '-';
    letters += ' ';
    for (int k = 0; k < 4; ++k)
        letters += (top & (1u << k)) ? static_cast<char>('W' + k) : '-';
    canvas.SetFont({}, canvas.TextHeight("0"), false, kClBlack);
    canvas.TextOut(rect.left, rect.bottom + 1, letters);
    rect.bottom += 1 + canvas.TextHeight("0");
    return true;
}

// With no rows the result is false and no side or top pins are drawn. Otherwise the green side
// pins A–D and then the orange top pins W–Z follow to the right, each one step tall when present.
bool TSystemType_MotturaC28::DrawLockPins(TCanvas& canvas, const RLock* lock, TRect& rect)
{
    APinningRows rows = GetPinningRows(lock);
    if (!DrawPinStacks(
            canvas,
            rows,
            DeepestCut,
            [this](int v, TPinningRowType t) { return PinText(v, t); },
            rect))
        return false;
    int top = PinningMask(lock->lock_pinning, 1);
    int side = PinningMask(lock->lock_pinning, 2);
    std::vector<int> heights;
    std::vector<std::string> captions;
    for (int k = 0; k < 4; ++k) {
        heights.push_back((side & (1 << k)) ? 1 : 0);
        captions.push_back(std::string(1, static_cast<char>('A' + k)));
    }
    DrawExtraPins(canvas, heights, captions, RGBColor(112, 224, 112), rect);
    heights.clear();
    captions.clear();
    for (int k = 0; k < 4; ++k) {
        heights.push_back((top & (1 << k)) ? 1 : 0);
        captions.push_back(std::string(1, static_cast<char>('W' + k)));
    }
    DrawExtraPins(canvas, heights, captions, RGBColor(234, 108, 6), rect);
    return true;
}

// --- registration ---

void RegisterInlineMakes()
{
    // Each class is registered next to its preset, whose identifier matches the one given to
    // MakeClass; the preset's settings are CRLF-separated name=value pairs.
    RegisterSystemTypeClass(&TSystemType_7x7::StaticClass());
    RegisterPreset({0,
                    "Inline_7x7",
                    "7x7",
                    "NumberPins=7\r\nCutSymbols=123456\r\nDeepestFirstCut=6\r\nMinCutDiff=2\r\n"
                    "MinPinSize=2\r\nMaxAdjDiff=6\r\nReverseBitting=no"});
    RegisterSystemTypeClass(&TSystemType_AbusVites::StaticClass());
    RegisterPreset({0,
                    "Abus_Vitess",
                    "ABUS Vitess - BETA",
                    "NumberPins=6\r\nCutSymbols=ZYX0123456789\r\nDeepestFirstCut=13\r\n"
                    "MinCutDiff=2\r\nMinPinSize=4\r\nMaxAdjDiff=6\r\nReverseBitting=no\r\n"
                    "MaxAlikeAdjCuts=4"});
    RegisterSystemTypeClass(&TSystemType_MotturaC28::StaticClass());
    RegisterPreset({0,
                    "MotturaC28",
                    "Mottura C28",
                    "NumberPins=5\r\nCutSymbols=0123456\r\nDeepestFirstCut=7\r\nMinCutDiff=2\r\n"
                    "MinPinSize=2\r\nMaxAdjDiff=6\r\nReverseBitting=no\r\nMaxAlikeAdjCuts=4"});
}
