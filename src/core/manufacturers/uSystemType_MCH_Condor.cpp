// M&C Holland Condor: the Matrix with five side pins.
#include "core/manufacturers/uSystemType_MCH_Condor.h"

#include "core/common/TumbralTranslate.h"
#include "core/common/uClock.h"
#include "core/common/uTumbralException.h"
#include "core/engine/uPresets.h"
#include "core/engine/uSettingsText.h"
#include "core/manufacturers/uInlineExtras.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"

#include <algorithm>
#include <numeric>

namespace {

// Extends the Matrix with a side byte at index kSidePos, whose low five bits mark side pins A to
// E, so a key's cut array is the Matrix's dimples and snake followed by that byte, and the
// cylinder order has kChambers positions. The text conversions, validation and random keys carry
// the byte along. During generation CodeChildren fills SidePatternList from each parent's side
// byte, and NextCombination steps the side position through that list like one more odometer
// wheel. Shear lines keep the side byte as the AND of every key's byte, and the pinning text
// appends it after '^'. The pinning rows, hardware totals, drawings and SSI header show the side
// pins, and RegisterMCHTypes registers this type and the Matrix with a preset each.
const char* const kCondorRow = "TSystemType_MCH_Condor";
constexpr int kSidePos = TSystemType_MCH_Condor::kSidePos;
constexpr int kDimples = TSystemType_MCH_Matrix::kDimples;
constexpr int kSnakeLength = TSystemType_MCH_Matrix::kSnakeLength;

// Turns a side pin count into the k handed to PinPatterns: two or three pins give 1, four or five
// give 2, and any other count, zero included, gives 0.
int SideK(int pins)
{
    return pins == 2 || pins == 3 ? 1 : pins == 4 || pins == 5 ? 2 : 0;
}

} // namespace

const TSystemTypeClass& TSystemType_MCH_Condor::StaticClass()
{
    // Built once on first call; the factory builds a Condor over the open project file.
    static const TSystemTypeClass cls{"TSystemType_MCH_Condor",
                                      "MCH_Condor",
                                      [](TTumbralFile& file) -> std::unique_ptr<TSystemType> {
                                          return std::make_unique<TSystemType_MCH_Condor>(file);
                                      },
                                      {},
                                      {}};
    return cls;
}

TSystemType_MCH_Condor::TSystemType_MCH_Condor(TTumbralFile& file)
    : TSystemType_MCH_Matrix(file)
{
    // The Matrix part ran as a Matrix; now as a Condor.
    bool fresh = file.GetInfo("TSystemType_GenericInline").empty();
    // While the Matrix constructor runs, virtual calls reach only Matrix code, so it ran the
    // Matrix's own SetFixedSettings, LoadSettings and random master key. These steps repeat that
    // work with the Condor's overrides, which widen the cylinder order to kChambers and add the
    // side byte.
    m_loading = true;
    SetFixedSettings();
    m_loading = false;
    LoadSettings();
    // A project without settings gets a master key of this type, not the in-line one read as ours.
    if (fresh) {
        m_loading = true;
        TCuts cuts;
        // RandomMasterKey is called with isMaster true, so a fresh master key gets side byte 31,
        // all five side pins; the order set next matches the Condor preset.
        if (RandomMasterKey(cuts, true))
            SetMasterKey(CutsToString(cuts));
        SetCylinderOrder("FEDCBAG");
        m_loading = false;
    }
}

// Unlike the Matrix version, this leaves MaxAdjDiff and ReverseBitting alone and does not rebuild
// the cylinder order from the progression order, so an order chosen by the user survives; depths
// run 0 to 4, shown as 1 to 5.
void TSystemType_MCH_Condor::SetFixedSettings()
{
    NumberPins = kDimples;
    CutSymbols = "12345";
    DeepestCut = 4;
    ShallowestCut = 0;
    DeepestFirstCut = 4;
    MinPinSize = std::clamp(MinPinSize, 1, 3);
    ChamberCountOverride = kChambers;
    // An order of another length, such as the kDimples + 1 order left by the Matrix constructor,
    // is parsed again so NextCombination finds all kChambers positions.
    if (CylinderOrder.size() != static_cast<size_t>(kChambers))
        SetCylinderOrder(CylinderOrderText());
    RevalidateMasterKey();
}

// Overrides the Matrix setter, which would replace CylinderOrder. Matrix::ReadOwnRows calls this
// while loading, and here the value is only kept, clamped to 0 or 1, with no notification.
void TSystemType_MCH_Condor::SetProgressionOrder(int32_t value)
{
    // Not used by the Condor: its cylinder order is its own.
    ProgressionOrder = std::clamp(value, 0, 1);
}

void TSystemType_MCH_Condor::SetDontProgressSide(bool value)
{
    DontProgressSide = value;
    Notify(TSystemTypeEvent::SettingsChanged);
}

std::vector<uint8_t> TSystemType_MCH_Condor::SidePatterns(uint8_t mask)
{
    // Bits above the fifth are dropped before PinPatterns sees the mask; it works over five
    // positions, with SideK choosing k from the pin count.
    return PinPatterns(mask & 31u, 5, SideK);
}

std::string TSystemType_MCH_Condor::OrderToDisplay(const std::string& order)
{
    // Moves the entry at index 5 to the front, so "ABCDEFG" becomes "FABCDEG"; strings under six
    // characters come back unchanged.
    if (order.size() < 6)
        return order;
    std::string text = order;
    char snake = text[5];
    text.erase(5, 1);
    return snake + text;
}

std::string TSystemType_MCH_Condor::OrderFromDisplay(const std::string& text)
{
    // Undoes OrderToDisplay: pads with spaces to kChambers characters, then moves the first
    // character back to index 5, so "FABCDEG" gives "ABCDEFG".
    std::string order = text;
    order.resize(kChambers, ' ');
    char first = order[0];
    order.erase(0, 1);
    order.insert(order.begin() + 5, first);
    return order;
}

// --- conversions and rules ---

TCuts TSystemType_MCH_Condor::StringToCuts(const std::string& text) const
{
    // The text is a two-character snake code followed by any mix of digits '1' to '5' (dimple
    // depths 0 to 4) and letters 'A' to 'E' (side bits 0 to 4). An unknown code or any other
    // character gives an empty array. For example, the code followed by "21BD" gives dimples {1,
    // 0} and side byte 2 + 8 = 10; repeated letters change nothing, and the dimple count is left
    // to ValidateCuts.
    PSnake snake = FindSnakeByCode(text);
    if (!snake)
        return {};
    TCuts dimples;
    uint8_t side = 0;
    for (size_t i = 2; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '1' && c <= '5')
            dimples.push_back(static_cast<uint8_t>(c - '1'));
        else if (c >= 'A' && c <= 'E')
            side |= static_cast<uint8_t>(1u << (c - 'A'));
        else
            return {};
    }
    // The layout is dimples, then the snake, then the side byte last, as ValidateCuts and
    // CutsToString expect.
    TCuts cuts = dimples;
    cuts.insert(cuts.end(), snake->sequence.begin(), snake->sequence.end());
    cuts.push_back(side);
    return cuts;
}

std::string TSystemType_MCH_Condor::CutsToString(const TCuts& cuts) const
{
    TCuts dimples;
    uint8_t snake[kSnakeLength] = {0, 0, 0, 0, 0};
    uint8_t side = 0;
    // An array shorter than kSnakeLength + 1 keeps empty dimples, the all-zero snake and no side
    // letters; a snake missing from the table is written as "!!".
    if (cuts.size() >= static_cast<size_t>(kSnakeLength + 1)) {
        dimples.assign(cuts.begin(), cuts.end() - kSnakeLength - 1);
        std::copy(cuts.end() - kSnakeLength - 1, cuts.end() - 1, snake);
        side = cuts.back();
    }
    PSnake s = FindSnakeBySequence(snake);
    std::string text = s ? s->code : std::string("!!");
    text += TSystemType_GenericInline::CutsToString(dimples);
    for (int k = 0; k < 8; ++k)
        if (side & (1u << k))
            text += static_cast<char>('A' + k);
    return text;
}

// Shows three comma-separated groups: the dimple symbols, the snake digits 1 to 3, and five side
// characters, '2' where the bit is set and '1' where it is not, so side byte 10 shows as "12121".
// Text that does not parse to a full array is returned as stored.
std::string TSystemType_MCH_Condor::KeyCutsDisplayText(const std::string& text) const
{
    if (text.empty())
        return {};
    TCuts cuts = StringToCuts(DisplayOrder(text));
    if (cuts.size() < static_cast<size_t>(kSnakeLength + 1))
        return text;
    std::string out;
    size_t dimples = cuts.size() - kSnakeLength - 1;
    for (size_t i = 0; i < dimples; ++i)
        out += CutSymbol(cuts[i]);
    out += ',';
    for (size_t i = dimples; i < dimples + kSnakeLength; ++i)
        out += static_cast<char>('1' + cuts[i]);
    out += ',';
    for (int k = 0; k < 5; ++k)
        out += (cuts.back() & (1u << k)) ? '2' : '1';
    return out;
}

bool TSystemType_MCH_Condor::ValidateCuts(const TCuts& cuts, bool isMaster) const
{
    if (cuts.size() != CutArrayLength() || !SnakeOfCuts(cuts))
        return false;
    if (cuts[kSidePos] > 31)
        return false;
    // run counts equal neighbours among the snake values only; with MaxAlikeAdjCuts 2, a run of
    // three equal values passes and a fourth equal value fails.
    int run = 1;
    for (int i = kDimples + 1; i < kDimples + kSnakeLength; ++i) {
        run = cuts[static_cast<size_t>(i)] == cuts[static_cast<size_t>(i - 1)] ? run + 1 : 1;
        if (run > MaxAlikeAdjCuts + 1)
            return false;
    }
    return ValidateDimples(TCuts(cuts.begin(), cuts.begin() + kDimples), isMaster);
}

bool TSystemType_MCH_Condor::RandomMasterKey(TCuts& cuts, bool isMaster)
{
    // The fixed depths are reset first, so the even dimple depths drawn below are 0, 2 or 4.
    SetFixedSettings();
    std::vector<PSnake> choice;
    int high = MaxAlikeAdjCuts;
    int low = std::min(MaxAlikeAdjCuts, 4);
    for (PSnake s : SnakesByCode) {
        int twos = static_cast<int>(std::count(s->sequence.begin(), s->sequence.end(), 1));
        if (twos <= high && twos >= low)
            choice.push_back(s);
    }
    auto& random = GlobalClock();
    cuts.assign(CutArrayLength(), 0);
    for (int attempt = 0; attempt < 10001; ++attempt) {
        // Even indexes only: every family has room to progress in steps of two.
        for (int i = 0; i < kDimples; ++i)
            cuts[static_cast<size_t>(i)] =
                static_cast<uint8_t>(2 * random.RandomInt(0, std::max(0, DeepestCut) / 2));
        if (!choice.empty()) {
            PSnake s = choice[static_cast<size_t>(
                random.RandomInt(0, static_cast<int>(choice.size()) - 1))];
            std::copy(s->sequence.begin(), s->sequence.end(), cuts.begin() + kDimples);
        }
        // A master key always gets all five side pins; any other key draws a byte from 0 to 31.
        cuts[kSidePos] = isMaster ? 31 : static_cast<uint8_t>(random.RandomInt(0, 31));
        if (ValidateCuts(cuts, isMaster))
            return true;
    }
    return false;
}

bool TSystemType_MCH_Condor::SetMasterKey(const std::string& text)
{
    bool ok = TSystemType_MCH_Matrix::SetMasterKey(text);
    // UsableSnakes is rebuilt only after the base accepts the key, so the snake list follows the
    // new master key's snake.
    if (ok)
        BuildUsableSnakes();
    return ok;
}

void TSystemType_MCH_Condor::SetCylinderOrder(const std::string& text)
{
    // Seven positions whatever the chamber count: the snake and the side pins follow the five
    // dimple chambers.
    ChamberCountOverride = kChambers;
    // Skips the Matrix version, which ignores its text; the override is set first so the in-line
    // parser runs with it in place.
    TSystemType_GenericInline::SetCylinderOrder(text);
}

void TSystemType_MCH_Condor::RandomCylinderOrder(TCuts& order)
{
    // Builds the identity order 0 to NumberPins + 1, then swaps each entry with one drawn from the
    // first NumberPins indexes.
    int n = NumberPins + 2;
    order.resize(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    auto& random = GlobalClock();
    for (int i = 0; i < n; ++i)
        std::swap(order[static_cast<size_t>(i)],
                  order[static_cast<size_t>(random.RandomInt(0, NumberPins - 1))]);
}

// --- settings ---

void TSystemType_MCH_Condor::LoadSettings()
{
    // Matrix::LoadSettings reaches the Condor's SetFixedSettings and SetProgressionOrder through
    // virtual calls. After it, the Condor row supplies DontProgressSide, where only "T" means
    // true. m_loading is put back both on success and on any exception.
    bool wasLoading = m_loading;
    m_loading = true;
    try {
        TSystemType_MCH_Matrix::LoadSettings();
        TSettingsText s(m_file.GetInfo(kCondorRow));
        SetDontProgressSide(s.Get("DontProgressSide") == "T");
        ReverseBitting = false;
        SetFixedSettings();
    } catch (...) {
        m_loading = wasLoading;
        throw;
    }
    m_loading = wasLoading;
}

void TSystemType_MCH_Condor::SaveSettings()
{
    // The Matrix row is written without ProgressionOrder. Matrix::ReadOwnRows reads that row
    // before falling back to the Condor row, so the snake limit and flags are found there, and the
    // Condor row holds only DontProgressSide.
    TSystemType_GenericInline::SaveSettings();
    m_file.SetInfo("TSystemType_MCH_Matrix", OwnRowText(false));
    TSettingsText s;
    s.Set("DontProgressSide", DontProgressSide ? "T" : "F");
    m_file.SetInfo(kCondorRow, s.Text());
}

void TSystemType_MCH_Condor::ApplyPreset(int64_t presetId)
{
    TSystemType_MCH_Matrix::ApplyPreset(presetId);
    // The in-line presets carry no order; the Condor's does.
    RPreset preset;
    if (!Global().GetPreset(presetId, preset))
        return;
    // The Matrix part has already saved once; when the preset is found and carries a
    // CylinderOrder, that order goes through this class's SetCylinderOrder and the settings are
    // saved again.
    std::string order = SettingsValue(preset.Data, "CylinderOrder");
    if (!order.empty()) {
        SetCylinderOrder(order);
        SaveSettings();
    }
}

// MaxAdjDiff and CylinderOrder, which are fixed for the Matrix, are absent here, so a Condor user
// may change them.
bool TSystemType_MCH_Condor::IsFixedSetting(const std::string& name) const
{
    for (const char* fixed : {"NumberPins",
                              "CutSymbols",
                              "DeepestCut",
                              "ShallowestCut",
                              "DeepestFirstCut",
                              "ReverseBitting"})
        if (name == fixed)
            return true;
    return false;
}

std::vector<TSettingInfo> TSystemType_MCH_Condor::Settings() const
{
    std::vector<TSettingInfo> list = TSystemType_MCH_Matrix::Settings();
    TSettingInfo info;
    info.Name = "DontProgressSide";
    info.Kind = TSettingKind::Boolean;
    list.push_back(info);
    return list;
}

std::string TSystemType_MCH_Condor::GetSetting(const std::string& name) const
{
    if (name == "DontProgressSide")
        return DontProgressSide ? "T" : "F";
    return TSystemType_MCH_Matrix::GetSetting(name);
}

std::string TSystemType_MCH_Condor::ApplySetting(const std::string& name, const std::string& value)
{
    // Handled before the Matrix version, so it skips that version's FindSetting and fixed-setting
    // checks; "yes" or "T" mean true, and a save is scheduled.
    if (name == "DontProgressSide") {
        SetDontProgressSide(value == "yes" || value == "T");
        ScheduleSave();
        return {};
    }
    return TSystemType_MCH_Matrix::ApplySetting(name, value);
}

// --- generation ---

void TSystemType_MCH_Condor::Generate()
{
    // The cut array must have the full CutArrayLength, side byte included; the top master's side
    // byte is kept in TopMasterSide before the Matrix checks the snake.
    if (TopMasterCuts.size() != CutArrayLength())
        throw TTumbralException("Error_InvalidMasterKey", {DisplayOrder(MasterKey)});
    TopMasterSide = TopMasterCuts[kSidePos];
    BuildUsableSnakes();
    TSystemType_MCH_Matrix::Generate();
}

void TSystemType_MCH_Condor::CodeChildren(RCuts& node)
{
    // Side patterns follow the parent: a node with children and a full cut array fills
    // SidePatternList from its own side byte before its children are coded; otherwise the list is
    // emptied.
    if (!node.children.empty() && node.cuts.size() == CutArrayLength())
        SidePatternList = SidePatterns(node.cuts[kSidePos]);
    else
        SidePatternList.clear();
    TSystemType_MCH_Matrix::CodeChildren(node);
}

void TSystemType_MCH_Condor::InitialChamberFlags(std::vector<uint8_t>& flags, const RCuts& node)
{
    // One flag per cylinder order position: each dimple, the snake and the side byte get 0 when
    // equal to the top master's and 2 otherwise; BruteModeStarted then applies the two
    // do-not-progress settings.
    flags.assign(kChambers, 2);
    for (int c = 0; c < kDimples; ++c) {
        size_t i = static_cast<size_t>(c);
        bool same =
            i < node.cuts.size() && i < TopMasterCuts.size() && node.cuts[i] == TopMasterCuts[i];
        flags[i] = same ? 0 : 2;
    }
    PSnake snake = SnakeOfCuts(node.cuts);
    flags[kDimples] = snake && snake == SnakeOfCuts(TopMasterCuts) ? 0 : 2;
    bool sameSide = node.cuts.size() == CutArrayLength() && TopMasterCuts.size() == CutArrayLength()
                    && node.cuts[kSidePos] == TopMasterCuts[kSidePos];
    flags[kDimples + 1] = sameSide ? 0 : 2;
    BruteModeStarted(flags);
}

void TSystemType_MCH_Condor::BruteModeStarted(std::vector<uint8_t>& flags)
{
    if (flags.size() < static_cast<size_t>(kChambers))
        return;
    if (DontProgressSnake)
        flags[kDimples] = 2;
    if (DontProgressSide)
        flags[kDimples + 1] = 2;
}

int32_t TSystemType_MCH_Condor::NextCombination(const TCuts& base, int32_t position, RCuts& node)
{
    const int32_t positions = kChambers;
    const size_t length = CutArrayLength();
    if (position >= positions)
        return position;
    if (node.cuts.size() < length || base.size() < length || TopMasterCuts.size() < length
        || ChamberFlags.size() < static_cast<size_t>(positions)
        || CylinderOrder.size() < static_cast<size_t>(positions))
        return positions;
    for (; position < positions; ++position) {
        int ch = CylinderOrder[static_cast<size_t>(position)];
        bool carry;
        // Chamber numbers below kDimples are dimples, kDimples is the snake, and any higher number
        // is the side byte. The side byte steps through SidePatternList only when its flag is 1;
        // otherwise it takes the base byte and carries.
        if (ch < kDimples) {
            carry = DimpleStep(base, ch, node);
        } else if (ch == kDimples) {
            carry = SnakeStep(base, node);
        } else if (ChamberFlags[static_cast<size_t>(ch)] != 1) {
            node.cuts[kSidePos] = base[kSidePos];
            carry = true;
        } else {
            carry = PatternStep(node.cuts[kSidePos], base[kSidePos], SidePatternList);
        }
        if (!carry)
            return position;
    }
    return position;
}

bool TSystemType_MCH_Condor::CheckTopMasterCuts(const RCuts& node)
{
    if (node.cuts.size() != CutArrayLength() || TopMasterCuts.size() != CutArrayLength()
        || ChamberFlags.size() < static_cast<size_t>(kChambers))
        return false;
    int progressing = 0, matches = 0;
    for (int c = 0; c < kDimples; ++c) {
        if (ChamberFlags[static_cast<size_t>(c)] != 1)
            continue;
        ++progressing;
        matches += node.cuts[static_cast<size_t>(c)] == TopMasterCuts[static_cast<size_t>(c)];
    }
    // With Rotating, exactly half of the progressing dimple chambers, rounded down, must equal the
    // top master's: 4 progressing need 2 matches and 3 need 1. Without Rotating, none may match.
    int required = Rotating ? progressing / 2 : 0;
    if (matches != required)
        return false;
    // A progressing snake or side byte must differ from the top master's for the node to pass.
    if (ChamberFlags[kDimples] == 1
        && std::equal(node.cuts.begin() + kDimples,
                      node.cuts.begin() + kDimples + kSnakeLength,
                      TopMasterCuts.begin() + kDimples))
        return false;
    if (ChamberFlags[kDimples + 1] == 1 && node.cuts[kSidePos] == TopMasterCuts[kSidePos])
        return false;
    return true;
}

// --- shear lines and pinning ---

void TSystemType_MCH_Condor::ClearShearLines(TShearLines& shearLines) const
{
    shearLines.assign(CutArrayLength(), 0);
    shearLines[kSidePos] = 31; // a side pin stays only when every key has it
}

void TSystemType_MCH_Condor::AddCutsToShearLines(TShearLines& shearLines,
                                                 const TCuts& cuts,
                                                 const RLock* lock,
                                                 bool isExtra) const
{
    TSystemType_MCH_Matrix::AddCutsToShearLines(shearLines, cuts, lock, isExtra);
    // After the base has added the cuts, the side entry is ANDed with each key's side byte, so
    // keys with side bytes 31 and 10 leave 10.
    if (shearLines.size() > static_cast<size_t>(kSidePos)
        && cuts.size() > static_cast<size_t>(kSidePos))
        shearLines[kSidePos] &= cuts[kSidePos];
}

bool TSystemType_MCH_Condor::Opens(const TCuts& cuts, const TShearLines& shearLines) const
{
    if (cuts.size() < shearLines.size())
        return false;
    // Entries before kSidePos need the key's cut bit in the shear line. The side byte needs every
    // bit of the mask, so mask 10 opens with side byte 14 but not with 8.
    size_t n = std::min(shearLines.size(), static_cast<size_t>(kSidePos));
    for (size_t i = 0; i < n; ++i)
        if ((shearLines[i] & CutBit(cuts[i])) == 0)
            return false;
    if (shearLines.size() > static_cast<size_t>(kSidePos)) {
        uint64_t mask = shearLines[kSidePos];
        if ((mask & cuts[kSidePos]) != mask)
            return false;
    }
    return true;
}

std::string TSystemType_MCH_Condor::ShearLinesToPinning(const TShearLines& shearLines) const
{
    size_t n = std::min(shearLines.size(), static_cast<size_t>(kSidePos));
    TShearLines chambers(shearLines.begin(), shearLines.begin() + static_cast<long>(n));
    uint64_t mask = shearLines.size() > static_cast<size_t>(kSidePos) ? shearLines[kSidePos] : 0;
    // The side mask follows '^' in decimal; SplitPinning cuts it off before the Matrix splits the
    // rest.
    return TSystemType_GenericInline::ShearLinesToPinning(chambers) + "^" + std::to_string(mask);
}

std::vector<std::string> TSystemType_MCH_Condor::SplitPinning(const std::string& pinning) const
{
    // Without a '^', find gives npos and the whole string is passed on.
    return TSystemType_MCH_Matrix::SplitPinning(pinning.substr(0, pinning.find('^')));
}

APinningRows TSystemType_MCH_Condor::GetPinningRows(const RLock* lock)
{
    APinningRows rows = TSystemType_MCH_Matrix::GetPinningRows(lock);
    if (rows.empty() || rows[0].Values.size() < static_cast<size_t>(kSnakeLength))
        return rows;
    size_t columns = rows[0].Values.size();
    // At least two rows are needed so the snake values get a row of their own; padding rows are
    // master rows filled with 255.
    while (rows.size() < 2) {
        RPinningRow row;
        row.RowType = TPinningRowType::pr_Master;
        row.Values.assign(columns, 255);
        rows.push_back(row);
    }
    // The snake kinds go to the top row; row 0 shows the side pins.
    int mask = PinningMask(lock->lock_pinning, 1);
    // The last kSnakeLength columns of row 0 move to the last row. Row 0 then shows side pin k as
    // 0 when its bit is set in the mask PinningMask gives for the lock, and 255 when it is not.
    for (size_t c = columns - kSnakeLength; c < columns; ++c) {
        rows.back().Values[c] = rows[0].Values[c];
        rows[0].Values[c] = 254;
    }
    for (int k = 0; k < kSnakeLength; ++k)
        rows[0].Values[columns - kSnakeLength + static_cast<size_t>(k)] =
            (mask & (1 << k)) ? 0 : 255;
    return rows;
}

void TSystemType_MCH_Condor::AddLockToTotals(const RLock* lock,
                                             int32_t quantity,
                                             THardwareCounter& counter)
{
    // Nothing is counted, the Matrix totals included, for a null lock or a quantity of zero or
    // less.
    if (quantity <= 0 || !lock)
        return;
    TSystemType_MCH_Matrix::AddLockToTotals(lock, quantity, counter);
    // PinCount over five positions of the lock's pinning mask, times the quantity, is added to
    // slot 0 of SidePins.
    int pins = PinCount(static_cast<uint32_t>(PinningMask(lock->lock_pinning, 1)), 5);
    if (pins > 0)
        THardwareCounter::AddAt(counter.SidePins, 0, pins * quantity);
}

std::string TSystemType_MCH_Condor::ExportHeader(const std::string& formatName)
{
    if (formatName != "SSI")
        return {};
    const std::string dimple = Translate("Dimple");
    const std::string snake = Translate("Snake");
    const std::string side = Translate("Side Pins");
    auto section = [](const std::string& card,
                      const std::string& names,
                      const std::string& info,
                      const std::string& order) {
        return "[" + card + " " + names + "]\nCardNumber=" + card + "\nAxisInfo=" + info
               + "\nAxisOrder=" + order;
    };
    // Each section's AxisOrder numbers the axes 0 dimple, 1 snake and 2 side pins, as the names
    // show: the dimple-side section lists "0,2" and the side-only section lists "2".
    return section("4206", dimple + "-" + snake + "-" + side, "#1,2,3,4,5#1,2,3#1,2", "0,1,2")
           + "\n" + section("4234", dimple + "-" + snake, "#1,2,3,4,5#1,2,3", "0,1") + "\n"
           + section("4218", dimple + "-" + side, "#1,2,3,4,5#1,2", "0,2") + "\n"
           + section("4233", dimple, "#1,2,3,4,5", "0") + "\n" + section("4429", side, "#1,2", "2")
           + "\n" + section("4428", snake, "#1,2,3", "1");
}

bool TSystemType_MCH_Condor::DrawKey(TCanvas& canvas, const RKey* key, TRect& rect)
{
    if (!TSystemType_MCH_Matrix::DrawKey(canvas, key, rect))
        return false;
    // The side pins as letters below the snake depths.
    TCuts cuts = StringToCuts(key->key_cuts);
    std::string letters;
    // A set bit prints its letter and a clear bit prints '-', so side byte 10 gives "-B-D-".
    for (int k = 0; k < 5; ++k)
        letters += (cuts.back() & (1u << k)) ? static_cast<char>('A' + k) : '-';
    canvas.SetFont({}, canvas.TextHeight("0"), false, kClBlack);
    canvas.TextOut(rect.left, rect.bottom + 1, letters);
    // rect grows by the text line, so whatever the caller draws next lands below the letters.
    rect.bottom += 1 + canvas.TextHeight("0");
    return true;
}

bool TSystemType_MCH_Condor::DrawLockPins(TCanvas& canvas, const RLock* lock, TRect& rect)
{
    if (!TSystemType_MCH_Matrix::DrawLockPins(canvas, lock, rect))
        return false;
    int mask = PinningMask(lock->lock_pinning, 1);
    std::vector<int> heights;
    std::vector<std::string> captions;
    for (int k = 0; k < 5; ++k) {
        heights.push_back((mask & (1 << k)) ? 1 : 0);
        captions.push_back(std::string(1, static_cast<char>('A' + k)));
    }
    // Each side pin has height 1 when its mask bit is set and 0 when not, captioned A to E.
    DrawExtraPins(canvas, heights, captions, RGBColor(112, 224, 112), rect);
    return true;
}

// --- registration ---

void RegisterMCHTypes()
{
    RegisterSystemTypeClass(&TSystemType_MCH_Matrix::StaticClass());
    // Both presets have id 0. Hardware-fixed values in their text are overwritten by each type's
    // SetFixedSettings when applied, while the Condor's CylinderOrder is read by its ApplyPreset.
    RegisterPreset({0,
                    "MCH_Matrix",
                    "M&C Holland - Matrix",
                    "NumberPins=5\r\nCutSymbols=1234567\r\nDeepestFirstCut=7\r\nMinCutDiff=2\r\n"
                    "MinPinSize=2\r\nMaxAdjDiff=3\r\nReverseBitting=no\r\nMaxAlikeAdjCuts=4"});
    RegisterSystemTypeClass(&TSystemType_MCH_Condor::StaticClass());
    RegisterPreset({0,
                    "MCH_Condor",
                    "M&C Holland - Condor",
                    "NumberPins=5\r\nCutSymbols=12345\r\nDeepestFirstCut=7\r\nMinCutDiff=2\r\n"
                    "MinPinSize=2\r\nMaxAdjDiff=7\r\nReverseBitting=no\r\nMaxAlikeAdjCuts=4\r\n"
                    "CylinderOrder=FEDCBAG"});
}
