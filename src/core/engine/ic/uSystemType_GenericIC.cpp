// The interchangeable-core types: the control key and its rules, the control and top pins of the
// control chambers, their settings and the Corbin Russwin variant.
#include "core/engine/ic/uSystemType_GenericIC.h"

#include "core/common/TumbralTranslate.h"
#include "core/common/uClock.h"
#include "core/common/uTumbralException.h"
#include "core/engine/uPresets.h"
#include "core/engine/uSettingsText.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

namespace {

const char* const kICRow = "TSystemType_GenericIC";

// The low bound wins over the high one: Clamp(40, 11, 30) is 30 and Clamp(5, 11, 30) is 11.
int Clamp(int value, int low, int high)
{
    return std::max(low, std::min(high, value));
}

// Indexes outside 0–31 give 0, so a shear line beyond the 32 bits adds nothing: Bit(5) is 32 and
// Bit(32) is 0.
inline uint64_t Bit(int index)
{
    return (index >= 0 && index < 32) ? (uint64_t{1} << index) : 0;
}

// These are the names ApplySetting handles itself; all others go to the in-line type.
bool IsICSetting(const std::string& name)
{
    return name == "ICStackHeight" || name == "ICGap" || name == "ICFirstChamber"
           || name == "ICLastChamber" || name == "ICControlCode";
}

} // namespace

const TSystemTypeClass& TSystemType_GenericIC::StaticClass()
{
    static const TSystemTypeClass cls{"TSystemType_GenericIC",
                                      "Inline_GenericIC",
                                      [](TTumbralFile& file) -> std::unique_ptr<TSystemType> {
                                          return std::make_unique<TSystemType_GenericIC>(file);
                                      },
                                      {},
                                      {}};
    return cls;
}

const TSystemTypeClass& TSystemType_CorbinRusswinIC::StaticClass()
{
    static const TSystemTypeClass cls{"TSystemType_CorbinRusswinIC",
                                      "Inline_CorbinRusswinIC",
                                      [](TTumbralFile& file) -> std::unique_ptr<TSystemType> {
                                          return std::make_unique<TSystemType_CorbinRusswinIC>(
                                              file);
                                      },
                                      {},
                                      {}};
    return cls;
}

void RegisterGenericIC()
{
    RegisterSystemTypeClass(&TSystemType_GenericIC::StaticClass());
    RegisterSystemTypeClass(&TSystemType_CorbinRusswinIC::StaticClass());
    TSettingsText t;
    t.SetInt("NumberPins", 7);
    t.Set("CutSymbols", "0123456789");
    t.SetInt("DeepestFirstCut", 9);
    t.SetInt("MinCutDiff", 2);
    t.SetInt("MinPinSize", 2);
    t.SetInt("MaxAdjDiff", 9);
    t.SetBool("ReverseBitting", true);
    t.SetInt("MaxAlikeAdjCuts", 4);
    t.SetInt("ICStackHeight", 23);
    RegisterPreset({0, "Inline_GenericIC", "Generic Interchangeable Core", t.Text()});
}

TSystemType_GenericIC::TSystemType_GenericIC(TTumbralFile& file)
    : TSystemType_GenericInline(file)
{
    // The in-line constructor read the in-line row only; now the core's own.
    LoadSettings();
    UpdateControlsEnabled();
}

// m_controlDrawn is set by ReadICSettings when it drew a code because none was stored. It is
// redrawn here only on a system that is not frozen.
TSystemType_CorbinRusswinIC::TSystemType_CorbinRusswinIC(TTumbralFile& file)
    : TSystemType_GenericIC(file)
{
    // A control key drawn while the generic part was being made followed the generic rules.
    if (m_controlDrawn && !SettingsFrozen())
        SetICControlCode(CutsToString(RandomControlCuts()));
}

// --- setters ---

void TSystemType_GenericIC::SetICStackHeight(int32_t value)
{
    CheckNotFrozen();
    // Heights outside 11–30 are clamped, not refused.
    ICStackHeight = Clamp(value, 11, 30);
    Notify(TSystemTypeEvent::SettingsChanged);
}

void TSystemType_GenericIC::SetICGap(int32_t value)
{
    CheckNotFrozen();
    // This setter never stores 0; a gap of 0 is written directly by the loaders and by
    // ApplySetting.
    ICGap = Clamp(value, 1, 4);
    Notify(TSystemTypeEvent::SettingsChanged);
}

void TSystemType_GenericIC::SetICFirstChamber(int32_t value)
{
    CheckNotFrozen();
    ICFirstChamber = Clamp(value, 1, 14);
    Notify(TSystemTypeEvent::SettingsChanged);
}

void TSystemType_GenericIC::SetICLastChamber(int32_t value)
{
    CheckNotFrozen();
    // Any value below 3, 0 included, means the last pin: with 7 pins, 0 becomes 7. Values are
    // capped at 16, so this setter never stores 0.
    if (value < 3)
        value = NumberPins;
    ICLastChamber = std::min(value, 16);
    Notify(TSystemTypeEvent::SettingsChanged);
}

void TSystemType_GenericIC::SetICControlCode(const std::string& text)
{
    CheckNotFrozen();
    // The text is kept as given; ControlCuts is what it converts to under the current symbols.
    ICControlCode = text;
    ControlCuts = StringToCuts(text);
    Notify(TSystemTypeEvent::SettingsChanged);
}

// Keeps the control range inside the pins, and is skipped on a frozen system. With 7 pins, a first
// chamber of 9 becomes 5, and a last chamber of 4 then becomes 6; a last chamber of 0 stays 0. The
// first chamber's setter clamps at 1, so with 2 pins the first chamber stays 1.
void TSystemType_GenericIC::ApplyChamberConstraints()
{
    if (SettingsFrozen())
        return;
    if (ICFirstChamber > NumberPins - 2)
        SetICFirstChamber(NumberPins - 2);
    if (ICLastChamber != 0 && ICLastChamber < ICFirstChamber + 1)
        SetICLastChamber(ICFirstChamber + 1);
    if (ICLastChamber > NumberPins)
        SetICLastChamber(NumberPins);
    // The symbols or chambers may have changed under the stored text.
    ControlCuts = StringToCuts(ICControlCode);
}

// --- control chambers ---

void TSystemType_GenericIC::ControlChambers(int& first, int& last) const
{
    // Gives a 0-based, inclusive range. A stored last chamber below 3 (0 means "Last") runs the
    // range to the final pin: first 2, last 0 and 7 pins give chambers 1 to 6.
    first = ICFirstChamber - 1;
    last = ICLastChamber - 1;
    if (last < 2)
        last = NumberPins - 1;
}

void TSystemType_GenericIC::ControlPinChambers(int& first, int& end, size_t sets) const
{
    // Gives the half-open range [first, end) of chambers that get control and top pins, never past
    // sets or the number of control cuts. A last chamber of 0 runs to that bound; first 2, last 5
    // and 7 cuts give chambers 1 to 4.
    first = std::max(0, ICFirstChamber - 1);
    int count = static_cast<int>(std::min(sets, ControlCuts.size()));
    end = ICLastChamber != 0 ? ICLastChamber : count;
    end = std::min(end, count);
}

bool TSystemType_GenericIC::ControlCutsFit(const TCuts& cuts) const
{
    // The control key must be a valid key of the top master's length and differ from it. It must
    // also match the master outside the control chambers, and put every control line at bit 31 at
    // most and below the stack height. A cut of 3 with DeepestCut 9 and gap 1 puts the line at 13,
    // which fits a stack of 23.
    if (!ValidateCuts(cuts, true))
        return false;
    if (cuts.size() != TopMasterCuts.size() || cuts == TopMasterCuts)
        return false;
    int first = 0, last = 0;
    ControlChambers(first, last);
    for (size_t i = 0; i < cuts.size(); ++i) {
        int c = static_cast<int>(i);
        if ((c < first || c > last) && cuts[i] != TopMasterCuts[i])
            return false;
    }
    // Every control and top pin must fit the shear-line sets: the control line at most at
    // index 31 and below the top of the stack.
    int pinFirst = std::max(0, ICFirstChamber - 1);
    int end = ICLastChamber != 0 ? ICLastChamber : static_cast<int>(cuts.size());
    end = std::min(end, static_cast<int>(cuts.size()));
    for (int c = pinFirst; c < end; ++c) {
        int line = cuts[static_cast<size_t>(c)] + DeepestCut + ICGap;
        if (line > 31 || ICStackHeight <= line)
            return false;
    }
    return true;
}

bool TSystemType_GenericIC::ValidateControlCuts(const TCuts& cuts) const
{
    if (!ControlCutsFit(cuts))
        return false;
    // Relaxed rules stop after the fit check.
    if (RelaxedRules)
        return true;
    int first = 0, last = 0;
    ControlChambers(first, last);
    for (int c = std::max(0, first); c <= last && c < static_cast<int>(cuts.size()); ++c) {
        int cut = cuts[static_cast<size_t>(c)];
        // Within the control chambers, each cut must sit a whole number of MinCutDiff steps from
        // the master's cut, and the gap plus the cut must reach MinCutDiff. With MinCutDiff 2,
        // master 5 and cut 3 pass; master 4 and cut 0 with gap 1 fail, as 1 < 2.
        if (MinCutDiff > 0 && (TopMasterCuts[static_cast<size_t>(c)] - cut) % MinCutDiff != 0)
            return false;
        if (ICGap + cut < MinCutDiff)
            return false;
    }
    return true;
}

// Under these rules a cut of 0 in a control chamber is always refused and the gap check always
// applies. The MinCutDiff step, and the need for at least two chambers to differ from the master,
// hold only without relaxed rules. With C++'s remainder, a negative difference such as 3 - 5 = -2
// gives 0 and passes.
bool TSystemType_CorbinRusswinIC::ValidateControlCuts(const TCuts& cuts) const
{
    if (!ControlCutsFit(cuts))
        return false;
    int first = 0, last = 0;
    ControlChambers(first, last);
    int differing = 0;
    for (int c = std::max(0, first); c <= last && c < static_cast<int>(cuts.size()); ++c) {
        int cut = cuts[static_cast<size_t>(c)];
        int master = TopMasterCuts[static_cast<size_t>(c)];
        if (cut == 0)
            return false;
        if (cut != master)
            ++differing;
        if (!RelaxedRules && MinCutDiff > 0 && (master - cut) % MinCutDiff != 0)
            return false;
        if (ICGap + cut < MinCutDiff)
            return false;
    }
    return RelaxedRules || differing >= 2;
}

// Draws cuts from 0 to DeepestCut - 1 in the control chambers and copies the master elsewhere (0
// past its end), up to 10001 times. If no draw validates, the last one is returned, so callers
// still check it.
TCuts TSystemType_GenericIC::RandomControlCuts()
{
    auto& random = GlobalClock();
    int first = 0, last = 0;
    ControlChambers(first, last);
    TCuts cuts(static_cast<size_t>(std::max(0, NumberPins)), 0);
    for (int attempt = 0; attempt < 10001; ++attempt) {
        for (size_t i = 0; i < cuts.size(); ++i) {
            int c = static_cast<int>(i);
            if (c >= first && c <= last)
                cuts[i] = static_cast<uint8_t>(random.RandomInt(0, std::max(0, DeepestCut - 1)));
            else
                cuts[i] = i < TopMasterCuts.size() ? TopMasterCuts[i] : 0;
        }
        if (ValidateControlCuts(cuts))
            break;
    }
    return cuts;
}

bool TSystemType_GenericIC::RandomizeControlCode()
{
    // On a frozen system nothing is drawn; the return value still tells whether the stored control
    // cuts are valid.
    if (!SettingsFrozen()) {
        SetICControlCode(CutsToString(RandomControlCuts()));
        ScheduleSave();
    }
    return ValidateControlCuts(ControlCuts);
}

bool TSystemType_GenericIC::ControlCodeEdited(const std::string& shownText)
{
    CheckNotFrozen();
    std::string text = shownText;
    // The text is upper-cased first, then turned from display order. The stored code is rebuilt
    // from the cuts, so it is kept in the form CutsToString gives. It is saved whether or not it
    // validates; the result says which.
    for (char& ch : text)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    ControlCuts = StringToCuts(DisplayOrder(text));
    ICControlCode = CutsToString(ControlCuts);
    ScheduleSave();
    return ValidateControlCuts(ControlCuts);
}

void TSystemType_GenericIC::SetControlKey(const std::string& cuts)
{
    CheckNotFrozen();
    TCuts c = StringToCuts(cuts);
    // Nothing changes when the key is invalid; the message shows it in display order.
    if (!ValidateControlCuts(c))
        throw TTumbralException("Error_InvalidControlKey", {DisplayOrder(cuts)});
    SetICControlCode(CutsToString(c));
    ScheduleSave();
}

void TSystemType_GenericIC::RandomizeControlKey()
{
    CheckNotFrozen();
    TCuts c = RandomControlCuts();
    // Raises when no draw of RandomControlCuts passed.
    if (!ValidateControlCuts(c))
        throw TTumbralException("Error_InvalidControlKey", {DisplayOrder(CutsToString(c))});
    SetICControlCode(CutsToString(c));
    ScheduleSave();
}

bool TSystemType_GenericIC::ControlKeyValid() const
{
    return ValidateControlCuts(StringToCuts(ICControlCode));
}

bool TSystemType_GenericIC::KeyOpensEveryLock(const TCuts& cuts) const
{
    // An empty control code never matches, so then no key opens every lock.
    return !ControlCuts.empty() && cuts == ControlCuts;
}

// --- overrides ---

void TSystemType_GenericIC::SettingsChanged()
{
    TSystemType_GenericInline::SettingsChanged();
    // The constraints run after the in-line settings have changed, as NumberPins may have moved.
    ApplyChamberConstraints();
    Notify(TSystemTypeEvent::SettingsChanged);
}

void TSystemType_GenericIC::Generate()
{
    // Re-read from the stored code so the symbols in force now are used.
    ControlCuts = StringToCuts(ICControlCode);
    // An invalid master key is reported as such by the in-line generator.
    if (ValidateCuts(TopMasterCuts, true) && !ValidateControlCuts(ControlCuts))
        throw TTumbralException("Error_InvalidControlKey", {DisplayOrder(ICControlCode)});
    TSystemType_GenericInline::Generate();
}

bool TSystemType_GenericIC::ValidateKeyCuts(const std::string& cuts)
{
    TCuts c = StringToCuts(cuts);
    // A key equal to the control key is refused as an ordinary key, and IsUnique below returns
    // false for it.
    return ValidateCuts(c, false) && !KeyOpensEveryLock(c);
}

bool TSystemType_GenericIC::EnsureValidMasterKey()
{
    bool valid = TSystemType_GenericInline::EnsureValidMasterKey();
    // A control code the current rules refuse is redrawn when the system is not frozen. The result
    // is the master key's validity alone.
    if (!ValidateControlCuts(StringToCuts(ICControlCode)))
        RandomizeControlCode();
    return valid;
}

bool TSystemType_GenericIC::IsUnique(const RCuts& node)
{
    if (KeyOpensEveryLock(node.cuts))
        return false;
    return TSystemType_GenericInline::IsUnique(node);
}

void TSystemType_GenericIC::ComputeShearLines(TShearLines& shearLines,
                                              const RLock* lock,
                                              const TCuts& extraCuts,
                                              const RKey* excludeKey) const
{
    TSystemType_GenericInline::ComputeShearLines(shearLines, lock, extraCuts, excludeKey);
    // Without a lock, only the in-line lines are given.
    if (!lock)
        return;
    int first = 0, end = 0;
    ControlPinChambers(first, end, shearLines.size());
    const uint64_t top = Bit(ICStackHeight);
    for (int c = first; c < end; ++c) {
        size_t i = static_cast<size_t>(c);
        // Each control pin chamber gets the top of the stack and its control line: cut 3,
        // DeepestCut 9, gap 1 and stack 23 add bits 13 and 23.
        shearLines[i] |= top | Bit(ControlCuts[i] + DeepestCut + ICGap);
    }
}

bool TSystemType_GenericIC::KeyOpensLock(const RKey* key, const RLock* lock)
{
    // The control key opens every lock without any shear line being computed.
    if (key && lock && !key->key_cuts.empty() && KeyOpensEveryLock(StringToCuts(key->key_cuts)))
        return true;
    return TSystemType_GenericInline::KeyOpensLock(key, lock);
}

APinningRows TSystemType_GenericIC::GetPinningRows(const RLock* lock)
{
    APinningRows rows = TSystemType_GenericInline::GetPinningRows(lock);
    if (rows.empty())
        return rows;
    const size_t n = rows[0].Values.size();
    const size_t inlineRows = rows.size();
    RPinningRow control, top;
    control.RowType = TPinningRowType::pr_Control;
    control.Values.assign(n, 255);
    top.RowType = TPinningRowType::pr_Top;
    top.Values.assign(n, 255);
    int first = 0, end = 0;
    ControlPinChambers(first, end, n);
    // For each control pin chamber, the rows are walked from the last toward row 1; row 0 is never
    // taken. The first filled value moves to the top row and the second to the control row, each
    // leaving 255, the empty mark, behind. With ReverseBitting and 7 columns, chamber 0 is column
    // 6.
    for (int c = first; c < end; ++c) {
        // The rows are in display order.
        size_t col = ReverseBitting ? n - 1 - static_cast<size_t>(c) : static_cast<size_t>(c);
        int moved = 0;
        for (size_t r = inlineRows - 1; r >= 1 && moved < 2; --r) {
            uint8_t& v = rows[r].Values[col];
            if (v == 255)
                continue;
            (moved == 0 ? top : control).Values[col] = v;
            v = 255;
            ++moved;
        }
    }
    rows.push_back(std::move(control));
    rows.push_back(std::move(top));
    // Rows left with nothing but 255 are removed, including a new control or top row that no
    // chamber filled.
    rows.erase(std::remove_if(rows.begin(),
                              rows.end(),
                              [](const RPinningRow& row) {
                                  return std::all_of(row.Values.begin(),
                                                     row.Values.end(),
                                                     [](uint8_t v) { return v == 255; });
                              }),
               rows.end());
    return rows;
}

// 255 is shown as empty. A control value is shown relative to 6, with a plus sign from 1 up: 8
// gives "+2", 6 gives "0" and 4 gives "-2". A top value is shown as 7 minus it, so 3 gives "4".
std::string TSystemType_CorbinRusswinIC::PinText(int value, TPinningRowType rowType) const
{
    if (value == 255)
        return {};
    if (rowType == TPinningRowType::pr_Control) {
        int d = value - 6;
        return d < 1 ? std::to_string(d) : "+" + std::to_string(d);
    }
    if (rowType == TPinningRowType::pr_Top)
        return std::to_string(7 - value);
    return TSystemType_GenericIC::PinText(value, rowType);
}

void TSystemType_GenericIC::AddLockToTotals(const RLock* lock,
                                            int32_t quantity,
                                            THardwareCounter& counter)
{
    // A lock with no positive quantity adds nothing.
    if (quantity <= 0 || !lock)
        return;
    counter.Cylinders += quantity;
    int64_t hw = lock->hardware_id;
    // A lock without hardware uses the project's default when the counter allows it; otherwise it
    // counts as without hardware. A hardware id the file cannot find adds to no per-hardware
    // count.
    if (hw == 0 && counter.UseDefaultHardware)
        hw = m_file.DefaultHardwareId();
    if (hw == 0) {
        counter.CylindersWithoutHardware += quantity;
    } else if (PHardware item = m_file.FindHardware(hw)) {
        THardwareCounter::AddAt(counter.CylindersPerHardware, m_file.HardwareIndex(item), quantity);
    }
    std::vector<std::string> chambers = SplitPinning(lock->lock_pinning);
    int first = 0, end = 0;
    ControlPinChambers(first, end, chambers.size());
    for (size_t c = 0; c < chambers.size(); ++c) {
        const std::string& text = chambers[c];
        // In a control pin chamber with at least two pins, the last two are the control and driver
        // pins: "347" counts 3 as bottom, 4 as control and 7 as driver. Elsewhere the first pin is
        // bottom and the rest are master pins. A character PinValue refuses is skipped but still
        // holds its position.
        const bool control =
            static_cast<int>(c) >= first && static_cast<int>(c) < end && text.size() >= 2;
        const size_t operating = control ? text.size() - 2 : text.size();
        for (size_t i = 0; i < text.size(); ++i) {
            int v = PinValue(text[i]);
            if (v < 0)
                continue;
            std::vector<int32_t>* counts = nullptr;
            if (i >= operating)
                counts = i == operating ? &counter.ControlPins : &counter.DriverPins;
            else
                counts = i == 0 ? &counter.BottomPins : &counter.MasterPins;
            THardwareCounter::AddAt(*counts, v, quantity);
        }
    }
}

// --- settings ---

std::vector<TSettingInfo> TSystemType_GenericIC::Settings() const
{
    // Adds the five core settings, all frozen by a release; the control code is kept out of
    // presets.
    std::vector<TSettingInfo> list = TSystemType_GenericInline::Settings();
    auto add = [&](const char* name, TSettingKind kind, int32_t low, int32_t high, bool preset) {
        TSettingInfo info;
        info.Name = name;
        info.Kind = kind;
        info.Low = low;
        info.High = high;
        info.InPreset = preset;
        info.FrozenByRelease = true;
        list.push_back(info);
    };
    add("ICStackHeight", TSettingKind::Integer, 11, 30, true);
    add("ICGap", TSettingKind::Integer, 0, 4, true);
    add("ICFirstChamber", TSettingKind::Integer, 1, 14, true);
    add("ICLastChamber", TSettingKind::Integer, 0, 16, true);
    add("ICControlCode", TSettingKind::Text, 0, 0, false);
    return list;
}

std::string TSystemType_GenericIC::GetSetting(const std::string& name) const
{
    if (name == "ICStackHeight")
        return std::to_string(ICStackHeight);
    if (name == "ICGap")
        return std::to_string(ICGap);
    if (name == "ICFirstChamber")
        return std::to_string(ICFirstChamber);
    if (name == "ICLastChamber")
        return std::to_string(ICLastChamber);
    if (name == "ICControlCode")
        return ICControlCode;
    return TSystemType_GenericInline::GetSetting(name);
}

std::string TSystemType_GenericIC::ApplySetting(const std::string& name, const std::string& value)
{
    if (!IsICSetting(name))
        return TSystemType_GenericInline::ApplySetting(name, value);
    // A frozen system raises before any core setting changes.
    if (SettingsFrozen())
        throw TTumbralException("Error_SettingsFrozen");
    if (name == "ICControlCode") {
        // The control code goes through SetControlKey, so an invalid one raises and leaves the old
        // one in place.
        SetControlKey(value);
        return {};
    }
    TSettingInfo info;
    FindSetting(name, info);
    int32_t n = SettingNumber(info, value);
    // The gap and the last chamber take the values of their lists, 0 included ("Last" is 0).
    if (name == "ICGap") {
        if (n < 0 || n > 4)
            throw TTumbralException("Error_SettingNotInList", {name, "0–4", value});
        // Written directly, skipping the setters' clamping, so 0 is kept; the stack height and the
        // first chamber still go through their setters.
        ICGap = n;
    } else if (name == "ICLastChamber") {
        if (n != 0 && (n < 3 || n > 16))
            throw TTumbralException("Error_SettingNotInList", {name, "0, 3–16", value});
        ICLastChamber = n;
    } else if (name == "ICStackHeight") {
        SetICStackHeight(n);
    } else {
        SetICFirstChamber(n);
    }
    // Re-applies the chamber constraints and notifies, since the direct writes above do neither.
    SettingsChanged();
    return {};
}

// m_loading is raised for the whole read and restored on both the normal and the exception path.
// Missing keys give stack 23, gap 1, first chamber 1 (0 clamped) and last chamber NumberPins (0
// read as "Last" by the setter).
void TSystemType_GenericIC::ReadICSettings(const std::string& row)
{
    TSettingsText s(row);
    bool wasLoading = m_loading;
    m_loading = true;
    try {
        SetICStackHeight(s.GetInt("ICStackHeight", 23));
        // A gap of 0 is what the gap list stores; it is kept, so reopening a project never
        // moves its control lines.
        int gap = s.GetInt("ICGap", 1);
        if (gap == 0)
            ICGap = 0;
        else
            SetICGap(gap);
        SetICFirstChamber(s.GetInt("ICFirstChamber", 0));
        SetICLastChamber(s.GetInt("ICLastChamber", 0));
        SetICControlCode(s.Get("ICControlCode"));
        // A stored code that converts stays, valid or not: a released lock's pinning never
        // changes on opening. Only a system without a release gets a new one.
        m_controlDrawn = false;
        if (ControlCuts.empty() && !SettingsFrozen()) {
            SetICControlCode(CutsToString(RandomControlCuts()));
            m_controlDrawn = true;
        }
    } catch (...) {
        m_loading = wasLoading;
        throw;
    }
    m_loading = wasLoading;
}

void TSystemType_GenericIC::LoadSettings()
{
    TSystemType_GenericInline::LoadSettings();
    std::string row = m_file.GetInfo(kICRow);
    // Once the core row has been read, an empty row keeps the values already in memory.
    if (row.empty() && m_icLoaded)
        return;
    // Defaults made up here (a new project, an older file) still have to reach the file.
    if (row.empty())
        m_settingsUnsaved = true;
    ReadICSettings(row);
    if (m_controlDrawn)
        m_settingsUnsaved = true;
    m_icLoaded = true;
    Notify(TSystemTypeEvent::SettingsChanged);
}

void TSystemType_GenericIC::SaveSettings()
{
    // The in-line row is written first, then the core's own row under kICRow.
    TSystemType_GenericInline::SaveSettings();
    TSettingsText s;
    s.SetInt("ICStackHeight", ICStackHeight);
    s.SetInt("ICGap", ICGap);
    s.SetInt("ICFirstChamber", ICFirstChamber);
    s.SetInt("ICLastChamber", ICLastChamber);
    s.Set("ICControlCode", ICControlCode);
    m_file.SetInfo(kICRow, s.Text());
}

RPreset TSystemType_GenericIC::GetPresetRecord()
{
    // The control code is not part of a preset, so applying one never copies a control key between
    // projects.
    RPreset p = TSystemType_GenericInline::GetPresetRecord();
    TSettingsText s(p.Data);
    s.SetInt("ICStackHeight", ICStackHeight);
    s.SetInt("ICGap", ICGap);
    s.SetInt("ICFirstChamber", ICFirstChamber);
    s.SetInt("ICLastChamber", ICLastChamber);
    p.Data = s.Text();
    return p;
}

void TSystemType_GenericIC::ApplyPreset(int64_t presetId)
{
    RPreset preset;
    if (!Global().GetPreset(presetId, preset))
        return;
    CheckNotFrozen();
    // The in-line part as the in-line type reads a preset, but the cylinder order stays.
    const std::string order = CylinderOrderText();
    ReadSettingsText(preset.Data, true);
    SetCylinderOrder(order);
    TSettingsText s(preset.Data);
    // Missing keys default to a stack of 2 × DeepestCut + 1 (19 when DeepestCut is 9), a gap of 1,
    // first chamber 1 and last chamber 2, which the setter turns into NumberPins.
    SetICStackHeight(s.GetInt("ICStackHeight", 2 * DeepestCut + 1));
    int gap = s.GetInt("ICGap", 1);
    if (gap == 0)
        ICGap = 0;
    else
        SetICGap(gap);
    SetICFirstChamber(s.GetInt("ICFirstChamber", 1));
    SetICLastChamber(s.GetInt("ICLastChamber", 2));
    // Applies the chamber constraints before the keys are checked against the new rules.
    SettingsChanged();
    Preset = preset.Name;
    // A preset makes a working system: keys its rules break are replaced.
    if (!MasterKeyValid())
        RandomizeMasterKey();
    if (!ControlKeyValid())
        RandomizeControlCode();
    SaveSettings();
    Notify(TSystemTypeEvent::SettingsChanged);
}

std::vector<RNameValue> TSystemType_GenericIC::ReportDetailRows()
{
    // A last chamber below 3 is reported as the translated "Last", since the range then runs to
    // the final pin.
    return {{"lblICControlCode.Caption", DisplayOrder(ICControlCode)},
            {"lblICStackHeight.Caption", std::to_string(ICStackHeight)},
            {"lblICGap.Caption", std::to_string(ICGap)},
            {"lblICFirstChamber.Caption", std::to_string(ICFirstChamber)},
            {"lblICLastChamber.Caption",
             ICLastChamber < 3 ? Translate("Last") : std::to_string(ICLastChamber)}};
}

namespace {

// Openings as the interchangeable core decides them, each lock's shear lines and each key's
// cuts worked out once.
class TICOpenings : public TOpeningsCache
{
public:
    explicit TICOpenings(TSystemType_GenericIC& type)
        : m_type(type)
    {}

    // The control key is checked before any shear lines, so it opens every lock without lines
    // being computed. Cached lines and cuts are kept for as long as the object lives.
    bool Opens(const RKey* key, const RLock* lock) override
    {
        if (!key || !lock || key->key_cuts.empty())
            return false;
        auto cuts = m_cuts.find(key->key_id);
        if (cuts == m_cuts.end())
            cuts = m_cuts.emplace(key->key_id, m_type.StringToCuts(key->key_cuts)).first;
        if (m_type.KeyOpensEveryLock(cuts->second))
            return true;
        auto sl = m_shearLines.find(lock->lock_id);
        if (sl == m_shearLines.end()) {
            TShearLines lines;
            m_type.ComputeShearLines(lines, lock);
            sl = m_shearLines.emplace(lock->lock_id, std::move(lines)).first;
        }
        return m_type.Opens(cuts->second, sl->second);
    }

private:
    // Held by reference, so the type must outlive the cache.
    TSystemType_GenericIC& m_type;
    std::unordered_map<int64_t, TShearLines> m_shearLines;
    std::unordered_map<int64_t, TCuts> m_cuts;
};

} // namespace

// Returns the core's cache bound to this type; through it, KeyOpensEveryLock is consulted before
// the shear lines.
std::unique_ptr<TOpeningsCache> TSystemType_GenericIC::CreateOpeningsCache()
{
    return std::make_unique<TICOpenings>(*this);
}
