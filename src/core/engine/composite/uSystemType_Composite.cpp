// The composite system type: settings, master key, chamber order and the per-chamber hooks of
// the generator, each asked of the axis that owns the chamber.
#include "core/engine/composite/uSystemType_Composite.h"

#include "core/common/TumbralTranslate.h"
#include "core/common/uClock.h"
#include "core/common/uOneShotTimer.h"
#include "core/common/uPrompts.h"
#include "core/common/uTumbralException.h"
#include "core/engine/uSettingsText.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"

#include <algorithm>
#include <numeric>

namespace {

// Settings are saved under this info row. LoadSettings also tries the row named after the class
// when this one is empty.
const char* const kCompositeRow = "TSystemType_Composite";

std::string YesNo(bool value)
{
    return value ? "yes" : "no";
}

TSettingInfo
Info(const std::string& name, TSettingKind kind, bool stored, bool inPreset, bool frozen)
{
    TSettingInfo info;
    info.Name = name;
    info.Kind = kind;
    info.Stored = stored;
    info.InPreset = inPreset;
    info.FrozenByRelease = frozen;
    return info;
}

} // namespace

TSystemType_Composite::TSystemType_Composite(TTumbralFile& file)
    : TSystemType_GenericInline(file, false)
{
    // The composite has no cut symbols or pin count of its own. Its chamber counts come from the
    // axes through RecomputeChamberRanges.
    CutSymbols.clear();
    NumberPins = 0;
    ChamberCountOverride = 0;
}

TSystemType_Composite::~TSystemType_Composite()
{
    Notify(TSystemTypeEvent::Destroyed);
}

std::string TSystemType_Composite::AxisLetter(size_t index)
{
    // Letters wrap after Z, so index 26 is 'A' again.
    return std::string(1, static_cast<char>('A' + index % 26));
}

TAxis& TSystemType_Composite::AddAxis(std::unique_ptr<TAxis> axis)
{
    // Chamber ranges are laid out again after every change to Axes, so FirstChamber, LastChamber
    // and ChamberAxis always match the list. The axis lives in a unique_ptr, so the returned
    // reference survives later push_back calls.
    Axes.push_back(std::move(axis));
    RecomputeChamberRanges();
    return *Axes.back();
}

void TSystemType_Composite::ClearAxes()
{
    Axes.clear();
    RecomputeChamberRanges();
}

void TSystemType_Composite::RecomputeChamberRanges()
{
    // The axes are laid end to end. For chamber counts 2 and 1, the first axis gets chambers 0..1
    // and the second gets 2..2, ChamberAxis becomes [0,0,1] and TotalChambers becomes 3. An axis
    // with 0 chambers gets LastChamber = FirstChamber - 1 and no ChamberAxis entry.
    int32_t next = 0;
    ChamberAxis.clear();
    for (size_t i = 0; i < Axes.size(); ++i) {
        TAxis& a = *Axes[i];
        a.FirstChamber = next;
        a.LastChamber = next + a.ChamberCount - 1;
        next += a.ChamberCount;
        ChamberAxis.insert(
            ChamberAxis.end(), static_cast<size_t>(a.ChamberCount), static_cast<int32_t>(i));
    }
    TotalChambers = next;
    ChamberCountOverride = TotalChambers;
    // The skip flags are reset to zeros only when the total changes, so a layout of the same size
    // keeps them.
    if (SkipChambers.size() != static_cast<size_t>(TotalChambers))
        SkipChambers.assign(static_cast<size_t>(TotalChambers), 0);
}

TAxis* TSystemType_Composite::FindAxis(const std::string& axisName) const
{
    // The first axis whose name matches exactly is returned, or nullptr.
    for (const auto& a : Axes)
        if (a->AxisName == axisName)
            return a.get();
    return nullptr;
}

std::vector<RAxisInfo> TSystemType_Composite::AxisList() const
{
    std::vector<RAxisInfo> list;
    for (size_t i = 0; i < Axes.size(); ++i) {
        const TAxis& a = *Axes[i];
        list.push_back({AxisLetter(i),
                        a.AxisName,
                        a.Class().ClassName,
                        a.FirstChamber,
                        a.LastChamber,
                        a.ChamberCount});
    }
    return list;
}

// --- cut texts ---

TCuts TSystemType_Composite::StringToCuts(const std::string& text) const
{
    // The text holds one part per axis, separated by '.', and needs exactly one dot fewer than
    // there are axes. A missing dot, a dot inside the last part, or any part an axis rejects makes
    // the result empty, which callers treat as failure.
    if (Axes.empty())
        return {};
    TCuts cuts(static_cast<size_t>(TotalChambers), 0);
    size_t pos = 0;
    std::string part;
    for (size_t i = 0; i < Axes.size(); ++i) {
        size_t dot = text.find('.', pos);
        if ((dot == std::string::npos) != (i + 1 == Axes.size()))
            return {};
        part = text.substr(pos, dot == std::string::npos ? std::string::npos : dot - pos);
        if (!Axes[i]->TextToCuts(part, cuts))
            return {};
        pos = dot + 1;
    }
    return cuts;
}

std::string TSystemType_Composite::CutsToString(const TCuts& cuts) const
{
    // Each axis renders its own chambers from the full vector, and the parts are joined with '.'.
    // A vector of the wrong size yields empty text.
    if (Axes.empty() || cuts.size() != static_cast<size_t>(TotalChambers))
        return {};
    std::string text, part;
    for (size_t i = 0; i < Axes.size(); ++i) {
        Axes[i]->CutsToText(part, cuts);
        if (i > 0)
            text += '.';
        text += part;
    }
    return text;
}

bool TSystemType_Composite::ValidateCuts(const TCuts& cuts, bool isMaster) const
{
    if (Axes.empty() || cuts.size() != static_cast<size_t>(TotalChambers))
        return false;
    for (const auto& a : Axes)
        if (!a->ValidateCuts(cuts, isMaster))
            return false;
    return true;
}

// --- master key ---

bool TSystemType_Composite::SetMasterKey(const std::string& text)
{
    // The key is parsed and written back, so MasterKey holds each axis's normal form; a side-pin
    // part "1x01" becomes "1001". Bad text returns false with nothing changed, and nothing is
    // saved here: callers schedule the save.
    TCuts cuts = StringToCuts(text);
    if (cuts.empty() || !ValidateCuts(cuts, true))
        return false;
    std::string normal = CutsToString(cuts);
    // Freezing is checked only when the key actually changes, so setting the current key again
    // works on a frozen system.
    if (normal != MasterKey || TopMasterCuts != cuts)
        CheckNotFrozen();
    TopMasterCuts = cuts;
    MasterKey = normal;
    Notify(TSystemTypeEvent::SettingsChanged);
    return true;
}

bool TSystemType_Composite::RandomMasterKey(TCuts& cuts, bool isMaster)
{
    cuts.assign(static_cast<size_t>(TotalChambers), 0);
    if (Axes.empty())
        return false;
    // Each of up to 10001 tries lets every axis fill its own chambers and then checks the whole
    // key. On failure, cuts keeps the last try.
    for (int attempt = 0; attempt < 10001; ++attempt) {
        for (const auto& a : Axes)
            a->RandomCuts(isMaster, cuts);
        if (ValidateCuts(cuts, isMaster))
            return true;
    }
    return false;
}

bool TSystemType_Composite::RandomizeMasterKey()
{
    CheckNotFrozen();
    TCuts cuts;
    bool ok = RandomMasterKey(cuts, true);
    if (ok) {
        TopMasterCuts = cuts;
        MasterKey = CutsToString(cuts);
    } else {
        // No valid key exists (an axis without symbols): no key rather than a broken one.
        TopMasterCuts.clear();
        MasterKey.clear();
    }
    Notify(TSystemTypeEvent::SettingsChanged);
    ScheduleSave();
    return ok;
}

void TSystemType_Composite::AxisSettingsChanged()
{
    // While the axes are being changed in bulk, this call does nothing. During loading, it skips
    // the save, control refresh and key rebuild but still notifies.
    if (m_axesChanging)
        return;
    if (SkipChambers.size() != static_cast<size_t>(TotalChambers))
        SkipChambers.assign(static_cast<size_t>(TotalChambers), 0);
    if (!m_loading) {
        ScheduleSave();
        for (const auto& a : Axes)
            a->RefreshControls();
        // The master key follows the axes: read again from its text.
        TCuts cuts = StringToCuts(MasterKey);
        if (!cuts.empty() && ValidateCuts(cuts, true)) {
            TopMasterCuts = cuts;
            MasterKey = CutsToString(cuts);
        } else {
            TopMasterCuts.clear();
        }
        // The chamber order is reapplied from its own text so that it is parsed against the new
        // TotalChambers.
        SetCylinderOrder(CylinderOrderText());
    }
    Notify(TSystemTypeEvent::SettingsChanged);
}

// --- chamber order ---

void TSystemType_Composite::SetCylinderOrder(const std::string& text)
{
    // The override is set to TotalChambers before the base class parses the order text.
    ChamberCountOverride = TotalChambers;
    TSystemType_GenericInline::SetCylinderOrder(text);
}

void TSystemType_Composite::RandomCylinderOrder(TCuts& order)
{
    const int n = TotalChambers;
    order.resize(static_cast<size_t>(n));
    // The order starts as 0..n-1, and each position is then swapped with a random position
    // anywhere in the range. n = 0 gives an empty order.
    std::iota(order.begin(), order.end(), 0);
    auto& random = GlobalClock();
    for (int i = 0; i < n; ++i)
        std::swap(order[static_cast<size_t>(i)],
                  order[static_cast<size_t>(random.RandomInt(0, n - 1))]);
}

void TSystemType_Composite::SetChamberOrderAndSkips(const std::vector<uint8_t>& order,
                                                    const std::vector<uint8_t>& skips)
{
    std::string letters;
    // Chamber numbers become letters, so 0 is 'A' and 2 is 'C'. Skips of the wrong length are
    // ignored and the earlier skips kept.
    for (uint8_t c : order)
        letters += static_cast<char>('A' + c);
    if (skips.size() == static_cast<size_t>(TotalChambers))
        SkipChambers = skips;
    SetCylinderOrder(letters);
    ScheduleSave();
}

std::string TSystemType_Composite::SkipChambersText() const
{
    std::string text;
    for (uint8_t s : SkipChambers)
        text += s ? 'y' : 'n';
    return text;
}

void TSystemType_Composite::SetSkipChambersText(const std::string& text)
{
    // All skips are cleared first. Text of the wrong length leaves them all clear and sends no
    // notification, and any character but 'y' means not skipped.
    SkipChambers.assign(static_cast<size_t>(TotalChambers), 0);
    if (text.size() != static_cast<size_t>(TotalChambers))
        return;
    for (size_t c = 0; c < text.size(); ++c)
        SkipChambers[c] = text[c] == 'y';
    Notify(TSystemTypeEvent::SettingsChanged);
}

// --- settings ---

void TSystemType_Composite::SetReverseBitting(bool value)
{
    CompositeReverseBitting = value;
    Notify(TSystemTypeEvent::SettingsChanged);
}

void TSystemType_Composite::SetRelaxedRules(bool value)
{
    TSystemType::SetRelaxedRules(value);
    Notify(TSystemTypeEvent::SettingsChanged);
}

void TSystemType_Composite::SettingsChanged()
{
    Notify(TSystemTypeEvent::SettingsChanged);
    ScheduleSave();
}

std::vector<std::string> TSystemType_Composite::AxisTexts() const
{
    std::vector<std::string> texts;
    for (const auto& a : Axes) {
        std::string t;
        a->GetSettingsText(t);
        texts.push_back(t);
    }
    return texts;
}

void TSystemType_Composite::RestoreAxisTexts(const std::vector<std::string>& texts)
{
    // All texts are applied with the loading flag raised, then one AxisSettingsChanged runs with
    // the caller's flag back in place. If the caller was itself loading, that call skips the save.
    bool wasLoading = m_loading;
    m_loading = true;
    for (size_t i = 0; i < Axes.size() && i < texts.size(); ++i)
        Axes[i]->SetSettingsText(texts[i]);
    m_loading = wasLoading;
    AxisSettingsChanged();
}

void TSystemType_Composite::CheckChamberTotal(const std::vector<std::string>& previousTexts)
{
    if (TotalChambers <= kMaxCompositeChambers)
        return;
    // The total is read before restoring, since the restore can change it, so the error reports
    // the count that was refused.
    int32_t total = TotalChambers;
    RestoreAxisTexts(previousTexts);
    throw TTumbralException("Error_TooManyChambers",
                            {std::to_string(total), std::to_string(kMaxCompositeChambers)});
}

std::string TSystemType_Composite::CompositeSettingsText() const
{
    TSettingsText s;
    // The order is TMK, ChamberOrder, ReverseBitting and SkipChambers, then one axis_<name> entry
    // holding each axis's own settings text.
    s.Set("TMK", MasterKey);
    s.Set("ChamberOrder", CylinderOrderText());
    s.SetBool("ReverseBitting", CompositeReverseBitting);
    s.Set("SkipChambers", SkipChambersText());
    for (const auto& a : Axes) {
        std::string t;
        a->GetSettingsText(t);
        s.Set("axis_" + a->AxisName, t);
    }
    return s.Text();
}

void TSystemType_Composite::ReadCompositeText(const std::string& text)
{
    TSettingsText s(text);
    bool wasLoading = m_loading;
    m_loading = true;
    try {
        SetReverseBitting(s.GetBool("ReverseBitting", false));
        // The axes are read first and the chamber ranges laid out, because the order, the skips
        // and the master key below are all checked against the new TotalChambers. An axis missing
        // from the text is given empty settings text.
        for (const auto& a : Axes)
            a->SetSettingsText(s.Get("axis_" + a->AxisName));
        RecomputeChamberRanges();
        SetCylinderOrder(s.Get("ChamberOrder"));
        SetSkipChambersText(s.Get("SkipChambers"));
        // The file's own key stays the key, even one the rules now break (shown in red).
        std::string master = s.Get("TMK");
        TopMasterCuts.clear();
        MasterKey = master;
        TCuts cuts = StringToCuts(master);
        if (!cuts.empty() && ValidateCuts(cuts, true)) {
            TopMasterCuts = cuts;
            MasterKey = CutsToString(cuts);
        }
        // Empty text means a new project, which gets a random master key when one can be found.
        if (text.empty() && TotalChambers > 0) {
            // A new project: a master key to start with, when one can be found.
            if (RandomMasterKey(cuts, true)) {
                TopMasterCuts = cuts;
                MasterKey = CutsToString(cuts);
            }
        }
    } catch (...) {
        // The loading flag is restored before any error is passed on.
        m_loading = wasLoading;
        throw;
    }
    m_loading = wasLoading;
}

void TSystemType_Composite::LoadSettings()
{
    std::string row = m_file.GetInfo(kCompositeRow);
    if (row.empty())
        row = m_file.GetInfo(Class().ClassName);
    // A file with no settings row is marked unsaved so that the settings read now get written.
    if (row.empty())
        m_settingsUnsaved = true;
    ReadCompositeText(row);
    // The limit is checked after the text has been applied, and the error names the file.
    if (TotalChambers > kMaxCompositeChambers)
        throw TTumbralException("Error_TooManyChambersInFile",
                                {m_file.FileName(),
                                 std::to_string(TotalChambers),
                                 std::to_string(kMaxCompositeChambers)});
    Notify(TSystemTypeEvent::SettingsChanged);
}

void TSystemType_Composite::SaveSettings()
{
    // A pending delayed save is stopped, since this save writes the current text at once.
    m_saveTimer->Stop();
    m_settingsUnsaved = false;
    m_file.SetInfo(kCompositeRow, CompositeSettingsText());
}

void TSystemType_Composite::ApplyPreset(int64_t presetId)
{
    RPreset preset;
    // An unknown preset id changes nothing.
    if (!Global().GetPreset(presetId, preset))
        return;
    CheckNotFrozen();
    const std::string old = m_file.GetInfo(kCompositeRow);
    // The preset data is loaded through the settings row. If loading throws, the old row is put
    // back in the file and read again before the error is passed on.
    m_file.SetInfo(kCompositeRow, preset.Data);
    try {
        LoadSettings();
    } catch (...) {
        m_file.SetInfo(kCompositeRow, old);
        ReadCompositeText(old);
        throw;
    }
    // Preset data has no TMK item, so the master key is checked afterwards and the result saved at
    // once.
    EnsureValidMasterKey();
    SaveSettings();
    Notify(TSystemTypeEvent::SettingsChanged);
}

RPreset TSystemType_Composite::GetPresetRecord()
{
    // A preset leaves out TMK and ChamberOrder; it holds only the reverse-bitting flag, the skips
    // and each axis's text.
    RPreset p;
    p.Id = 0;
    p.Identifier = Identifier();
    TSettingsText s;
    s.SetBool("ReverseBitting", CompositeReverseBitting);
    s.Set("SkipChambers", SkipChambersText());
    for (const auto& a : Axes) {
        std::string t;
        a->GetSettingsText(t);
        s.Set("axis_" + a->AxisName, t);
    }
    p.Data = s.Text();
    return p;
}

bool TSystemType_Composite::SplitAxisSetting(const std::string& name,
                                             TAxis*& axis,
                                             std::string& setting) const
{
    // The name is split at its last dot: "Side.NumberPins" gives axis Side and setting NumberPins.
    // A name with no dot or a leading dot fails. True requires the axis to exist, though axis is
    // assigned either way.
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return false;
    axis = FindAxis(name.substr(0, dot));
    setting = name.substr(dot + 1);
    return axis != nullptr;
}

std::vector<TSettingInfo> TSystemType_Composite::Settings() const
{
    std::vector<TSettingInfo> list{
        Info("TMK", TSettingKind::Text, true, false, true),
        Info("ChamberOrder", TSettingKind::Text, true, false, false),
        Info("ReverseBitting", TSettingKind::Boolean, true, true, false),
        Info("SkipChambers", TSettingKind::Text, true, true, false),
    };
    for (const auto& a : Axes)
        list.push_back(Info("axis_" + a->AxisName, TSettingKind::Text, true, true, false));
    list.push_back(Info("RelaxedRules", TSettingKind::Boolean, false, false, false));
    for (const auto& a : Axes) {
        // Each axis setting is listed as "<axis>.<setting>" and marked neither stored nor in a
        // preset, because its value already travels in that axis's axis_<name> text.
        for (TSettingInfo info : a->Settings()) {
            info.Name = a->AxisName + "." + info.Name;
            info.Stored = false;
            info.InPreset = false;
            list.push_back(info);
        }
    }
    return list;
}

std::string TSystemType_Composite::GetSetting(const std::string& name) const
{
    if (name == "TMK" || name == "MasterKey")
        return MasterKey;
    if (name == "ChamberOrder")
        return CylinderOrderText();
    if (name == "ReverseBitting")
        return YesNo(CompositeReverseBitting);
    if (name == "SkipChambers")
        return SkipChambersText();
    if (name == "RelaxedRules")
        return YesNo(RelaxedRules);
    // "axis_<name>" returns the axis's whole settings text. If no axis has that name, the dotted
    // form below is still tried.
    if (name.rfind("axis_", 0) == 0) {
        if (TAxis* a = FindAxis(name.substr(5))) {
            std::string t;
            a->GetSettingsText(t);
            return t;
        }
    }
    TAxis* axis = nullptr;
    std::string setting;
    if (SplitAxisSetting(name, axis, setting))
        return axis->GetSetting(setting);
    throw TTumbralException("Error_UnknownSetting", {name});
}

std::string TSystemType_Composite::ApplySetting(const std::string& name, const std::string& value)
{
    if (name == "TMK" || name == "MasterKey") {
        // The master key is checked for freezing only when it changes. An invalid key throws and
        // leaves the current key in place.
        if (value != MasterKey)
            CheckNotFrozen();
        if (!SetMasterKey(value))
            throw TTumbralException("Error_InvalidMasterKey", {value});
        ScheduleSave();
        return {};
    }
    if (name == "ChamberOrder") {
        SetCylinderOrder(value);
        ScheduleSave();
        return {};
    }
    if (name == "SkipChambers") {
        SetSkipChambersText(value);
        ScheduleSave();
        return {};
    }
    if (name == "ReverseBitting") {
        SetReverseBitting(value == "yes");
        ScheduleSave();
        return {};
    }
    if (name == "RelaxedRules") {
        // RelaxedRules is not scheduled for saving, since Settings lists it as not stored.
        SetRelaxedRules(value == "yes");
        return {};
    }
    TAxis* axis = nullptr;
    std::string setting;
    // "axis_<name>" replaces the axis's whole text, leaving setting empty. "<axis>.<setting>"
    // applies a single setting.
    if (name.rfind("axis_", 0) == 0)
        axis = FindAxis(name.substr(5));
    if (axis || SplitAxisSetting(name, axis, setting)) {
        // Every axis's text is captured first, so an exception or a chamber total over
        // kMaxCompositeChambers puts all axes back. Only an accepted change reaches
        // AxisSettingsChanged, and the axis's warning is returned.
        const std::vector<std::string> before = AxisTexts();
        std::string warning;
        try {
            if (setting.empty())
                axis->SetSettingsText(value);
            else
                warning = axis->ApplySetting(setting, value);
        } catch (...) {
            RestoreAxisTexts(before);
            throw;
        }
        CheckChamberTotal(before);
        AxisSettingsChanged();
        return warning;
    }
    throw TTumbralException("Error_UnknownSetting", {name});
}

// --- the generator's hooks ---

void TSystemType_Composite::Generate()
{
    // FlagStack is emptied before and after a run, and on exception, so flags pushed in one run
    // never carry into the next.
    FlagStack.clear();
    try {
        TSystemType_GenericInline::Generate();
    } catch (...) {
        FlagStack.clear();
        throw;
    }
    FlagStack.clear();
}

int32_t TSystemType_Composite::NextCombination(const TCuts& base, int32_t position, RCuts& node)
{
    const int32_t n = TotalChambers;
    // Any size mismatch returns n at once, which reports that no further combination was produced.
    if (CylinderOrder.size() != static_cast<size_t>(n)
        || ChamberFlags.size() != static_cast<size_t>(n)
        || node.cuts.size() != static_cast<size_t>(n) || base.size() != static_cast<size_t>(n))
        return n;
    while (position < n) {
        const int32_t ch = CylinderOrder[static_cast<size_t>(position)];
        // Positions follow CylinderOrder. A chamber flagged 1 is advanced by its owning axis;
        // false means it took a new value, so that position is returned. True means it wrapped,
        // and the walk carries on to the next position. Every other chamber copies base. Returning
        // n means every varied chamber wrapped.
        if (ChamberFlags[static_cast<size_t>(ch)] == 1) {
            if (!Axes[static_cast<size_t>(ChamberAxis[static_cast<size_t>(ch)])]->NextCut(
                    base, ch, node))
                return position;
        } else {
            node.cuts[static_cast<size_t>(ch)] = base[static_cast<size_t>(ch)];
        }
        ++position;
    }
    return position;
}

bool TSystemType_Composite::CheckTopMasterCuts(const RCuts& node)
{
    for (const auto& a : Axes)
        if (!a->CheckTopMasterCuts(node))
            return false;
    return true;
}

bool TSystemType_Composite::Opens(const TCuts& cuts, const TShearLines& shearLines) const
{
    // Vectors shorter than the layout never open. Otherwise every axis must open its own chambers.
    if (Axes.empty() || cuts.size() < static_cast<size_t>(TotalChambers)
        || shearLines.size() < static_cast<size_t>(TotalChambers))
        return false;
    for (const auto& a : Axes)
        if (!a->Opens(cuts, shearLines))
            return false;
    return true;
}

bool TSystemType_Composite::CheckMinPinSize(const TShearLines& shearLines, const RLock*) const
{
    // Each chamber's lock value is checked by the axis that owns it.
    const size_t n = std::min(shearLines.size(), ChamberAxis.size());
    for (size_t c = 0; c < n; ++c)
        if (!Axes[static_cast<size_t>(ChamberAxis[c])]->ChamberPinOk(shearLines[c]))
            return false;
    return true;
}

void TSystemType_Composite::DecideRotating()
{
    for (const auto& a : Axes)
        a->DecideRotating();
}

void TSystemType_Composite::BruteModeStarted(std::vector<uint8_t>&) {}

void TSystemType_Composite::InitialChamberFlags(std::vector<uint8_t>& flags, const RCuts& node)
{
    // All flags start at 0 and each axis then sets flags for its own chambers. Skipped chambers
    // are forced to 3 last, overriding the axis, so NextCombination copies them from base.
    flags.assign(static_cast<size_t>(TotalChambers), 0);
    for (const auto& a : Axes)
        a->InitialChamberFlags(node, flags);
    for (size_t c = 0; c < flags.size() && c < SkipChambers.size(); ++c)
        if (SkipChambers[c])
            flags[c] = 3;
}

void TSystemType_Composite::EnterChildren(RCuts&)
{
    // A copy of the current chamber flags is pushed on entering a child level and popped on
    // leaving it. A pop with nothing pushed is ignored.
    FlagStack.push_back(ChamberFlags);
}

void TSystemType_Composite::LeaveChildren(RCuts&)
{
    if (!FlagStack.empty())
        FlagStack.pop_back();
}

// --- shear lines and pinning ---

void TSystemType_Composite::ComputeShearLines(TShearLines& shearLines,
                                              const RLock* lock,
                                              const TCuts& extraCuts,
                                              const RKey* excludeKey) const
{
    ComputeShearLines(shearLines, lock, extraCuts, excludeKey, false);
}

void TSystemType_Composite::ComputeShearLines(TShearLines& shearLines,
                                              const RLock* lock,
                                              const TCuts& extraCuts,
                                              const RKey* excludeKey,
                                              bool finish) const
{
    // Each axis first sets its own chambers' starting value. A null lock stops here, so extra cuts
    // are also ignored.
    shearLines.assign(static_cast<size_t>(TotalChambers), 0);
    for (const auto& a : Axes)
        a->ClearShearLines(shearLines);
    if (!lock)
        return;
    const auto& links = m_file.KeyLocksByLock();
    int first = m_file.FirstKeyLockOfLock(lock->lock_id);
    if (first >= 0) {
        // The loop starts at the lock's first link and stops at the first link of another lock, so
        // KeyLocksByLock must keep each lock's links together. Missing keys, the excluded key and
        // keys without cuts are skipped.
        for (size_t i = static_cast<size_t>(first);
             i < links.size() && links[i]->lock_id == lock->lock_id;
             ++i) {
            PKey key = m_file.FindKey(links[i]->key_id);
            if (!key || key == excludeKey || key->key_cuts.empty())
                continue;
            // Key text that no longer parses gives an empty vector. The side-pin axis skips a
            // vector too short for its chamber.
            TCuts cuts = StringToCuts(key->key_cuts);
            for (const auto& a : Axes)
                a->AddKeyToShearLines(cuts, shearLines, false);
        }
    }
    if (!extraCuts.empty())
        for (const auto& a : Axes)
            a->AddKeyToShearLines(extraCuts, shearLines, true);
    // FinishShearLines runs once, after every key and the extra cuts have been added.
    if (finish)
        for (const auto& a : Axes)
            a->FinishShearLines(shearLines);
}

void TSystemType_Composite::ComputeStoredShearLines(TShearLines& shearLines,
                                                    const RLock* lock) const
{
    ComputeShearLines(shearLines, lock, {}, nullptr, true);
}

void TSystemType_Composite::AddCutsToShearLines(TShearLines& shearLines,
                                                const TCuts& cuts,
                                                const RLock*,
                                                bool isExtra) const
{
    for (const auto& a : Axes)
        a->AddKeyToShearLines(cuts, shearLines, isExtra);
}

std::string TSystemType_Composite::ShearLinesToPinning(const TShearLines& shearLines) const
{
    std::string text, part;
    // Each chamber's text is written by its owning axis, and the parts are joined with '/'. A
    // single side-pin chamber with mask 5 gives "5".
    const size_t n = std::min(shearLines.size(), ChamberAxis.size());
    for (size_t c = 0; c < n; ++c) {
        Axes[static_cast<size_t>(ChamberAxis[c])]->ChamberPinText(part, shearLines[c]);
        if (c > 0)
            text += '/';
        text += part;
    }
    return text;
}

bool TSystemType_Composite::KeyOpensLock(const RKey* key, const RLock* lock)
{
    if (!key || !lock || key->key_cuts.empty())
        return false;
    TShearLines shearLines;
    // The lock is computed from all of its keys with none excluded, so the key's own cuts take
    // part whenever it is linked to the lock.
    ComputeShearLines(shearLines, lock, {}, nullptr, true);
    return Opens(StringToCuts(key->key_cuts), shearLines);
}

void TSystemType_Composite::UpdateLockPinning(RLock* lock, bool save)
{
    if (!lock)
        return;
    std::string old = lock->lock_pinning;
    TShearLines shearLines;
    ComputeShearLines(shearLines, lock, {}, nullptr, true);
    // The warning appears only when not Busy and while WarnMinPinViolation is set. Clearing the
    // flag keeps later violations from warning again through this path.
    if (!Busy && WarnMinPinViolation && !CheckMinPinSize(shearLines, lock)) {
        WarnMinPinViolation = false;
        GlobalPrompts().Warning(Translate("Warning"), Translate("Warning_PinViolation"));
    }
    lock->lock_pinning = ShearLinesToPinning(shearLines);
    // Only a real change marks the lock changed and resets its version to 0. It is written to the
    // file only when save is true.
    if (lock->lock_pinning != old) {
        lock->changed = true;
        lock->lock_version = 0;
        if (save)
            m_file.UpdateLock(*lock);
    }
}

APinningRows TSystemType_Composite::GetPinningRows(const RLock* lock)
{
    APinningRows rows;
    if (!lock || lock->lock_pinning.empty())
        return rows;
    std::vector<std::string> parts = SplitPinning(lock->lock_pinning);
    size_t height = 0;
    for (const auto& p : parts)
        height = std::max(height, p.size());
    // Each pinning part is a column and each of its characters a row, so the row count is the
    // longest part. Row 0 is the bottom row and the rest are master rows. For parts "12" and "3",
    // row 1 holds the value of '2' and 255.
    rows.resize(height);
    for (size_t r = 0; r < height; ++r) {
        rows[r].RowType = r == 0 ? TPinningRowType::pr_Bottom : TPinningRowType::pr_Master;
        rows[r].Values.assign(parts.size(), 255);
    }
    for (size_t c = 0; c < parts.size(); ++c) {
        for (size_t r = 0; r < parts[c].size(); ++r) {
            int v = PinValue(parts[c][r]);
            // 255 marks an empty cell, so any PinValue outside 0..253 is stored as 255.
            rows[r].Values[c] = (v < 0 || v > 253) ? 255 : static_cast<uint8_t>(v);
        }
    }
    return rows;
}

std::string TSystemType_Composite::PinText(int value, TPinningRowType rowType) const
{
    return TSystemType::PinText(value, rowType);
}

std::string TSystemType_Composite::PinningChartText(const RLock* lock)
{
    std::string text, part;
    for (size_t i = 0; i < Axes.size(); ++i) {
        if (i > 0)
            text += "\r\n";
        // Axes are separated by CRLF. An "[A]", "[B]" header appears only when there are two or
        // more axes.
        if (Axes.size() >= 2)
            text += "[" + AxisLetter(i) + "]\r\n";
        Axes[i]->ChartText(part, lock);
        text += part;
    }
    return text;
}

bool TSystemType_Composite::GetAxisCharts(const RLock* lock, std::vector<RAxisChart>& charts)
{
    charts.clear();
    for (const auto& a : Axes) {
        RAxisChart chart;
        chart.AxisName = a->AxisName;
        a->ChartText(chart.ChartText, lock);
        charts.push_back(chart);
    }
    // Always true, with one chart per axis in axis order.
    return true;
}

// --- totals ---

void TSystemType_Composite::AddKeyToTotals(const RKey* key,
                                           int32_t quantity,
                                           THardwareCounter& counter)
{
    // One key blank is counted per key in the quantity, then each axis adds its own hardware.
    if (quantity > 0)
        counter.KeyBlanks += quantity;
    for (const auto& a : Axes)
        a->AddKeyToTotals(key, quantity, counter);
}

void TSystemType_Composite::AddLockToTotals(const RLock* lock,
                                            int32_t quantity,
                                            THardwareCounter& counter)
{
    if (quantity <= 0 || !lock)
        return;
    counter.Cylinders += quantity;
    int64_t hw = lock->hardware_id;
    // A lock without hardware uses the file's default hardware when the counter allows it. A lock
    // still without hardware is counted as such, and an id the file cannot find is counted only in
    // Cylinders.
    if (hw == 0 && counter.UseDefaultHardware)
        hw = m_file.DefaultHardwareId();
    if (hw == 0) {
        counter.CylindersWithoutHardware += quantity;
    } else if (PHardware item = m_file.FindHardware(hw)) {
        THardwareCounter::AddAt(counter.CylindersPerHardware, m_file.HardwareIndex(item), quantity);
    }
    for (const auto& a : Axes)
        a->AddLockToTotals(lock, quantity, counter);
}
