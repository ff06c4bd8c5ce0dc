// The generic in-line type: settings, cut rules, master key, cylinder order and presets.
#include "core/engine/uSystemType_GenericInline.h"

#include "core/common/uClock.h"
#include "core/common/uOneShotTimer.h"
#include "core/common/uTumbralException.h"
#include "core/engine/uPresets.h"
#include "core/engine/uSettingsText.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uMinSqlite3.h"
#include "core/storage/uTumbralFile.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace {

const char* const kSettingsRow = "TSystemType_GenericInline";
constexpr size_t kMaxCutSymbols = 32;

int Clamp(int value, int low, int high)
{
    return std::max(low, std::min(high, value));
}

std::string PresetData(int pins,
                       const char* symbols,
                       int deepestFirst,
                       int minCutDiff,
                       int minPinSize,
                       int maxAdjDiff,
                       int maxAlike)
{
    TSettingsText t;
    t.SetInt("NumberPins", pins);
    t.Set("CutSymbols", symbols);
    t.SetInt("DeepestFirstCut", deepestFirst);
    t.SetInt("MinCutDiff", minCutDiff);
    if (minPinSize > 0)
        t.SetInt("MinPinSize", minPinSize);
    t.SetInt("MaxAdjDiff", maxAdjDiff);
    t.SetBool("ReverseBitting", false);
    t.SetInt("MaxAlikeAdjCuts", maxAlike);
    return t.Text();
}

} // namespace

const TSystemTypeClass& TSystemType_GenericInline::StaticClass()
{
    static const TSystemTypeClass cls{"TSystemType_GenericInline",
                                      "Inline_Generic",
                                      [](TTumbralFile& file) -> std::unique_ptr<TSystemType> {
                                          return std::make_unique<TSystemType_GenericInline>(file);
                                      },
                                      {},
                                      {}};
    return cls;
}

void RegisterGenericInline()
{
    RegisterSystemTypeClass(&TSystemType_GenericInline::StaticClass());
    const char* id = "Inline_Generic";
    RegisterPreset({0, id, "Generic Inline", PresetData(6, "0123456789", 7, 2, 2, 6, 3)});
    RegisterPreset({0, id, "American Padlock", PresetData(5, "12345678", 7, 2, 2, 5, 3)});
    RegisterPreset({0, id, "Master Padlock", PresetData(5, "01234567", 7, 2, 2, 5, 3)});
    RegisterPreset({0, id, "Weiser", PresetData(6, "0123456789", 9, 2, 2, 6, 3)});
    RegisterPreset({-9, id, "Sargent", PresetData(6, "1234567890", 9, 2, 0, 7, 3)});
    RegisterPreset({0, id, "Prolox Zero Lift", PresetData(6, "12345678", 8, 2, 0, 5, 3)});
}

TSystemType_GenericInline::TSystemType_GenericInline(TTumbralFile& file)
    : TSystemType(file)
{
    ChamberCountOverride = -1;
    LoadSettings();
    UpdateControlsEnabled();
}

TSystemType_GenericInline::~TSystemType_GenericInline() = default;

void TSystemType_GenericInline::CheckNotFrozen() const
{
    if (!m_loading && SettingsFrozen())
        throw TTumbralException("Error_SettingsFrozen");
}

void TSystemType_GenericInline::SetNumberPins(int32_t value)
{
    CheckNotFrozen();
    NumberPins = Clamp(value, 2, 16);
    RevalidateMasterKey();
    Notify(TSystemTypeEvent::SettingsChanged);
}

bool TSystemType_GenericInline::SetCutSymbols(const std::string& text)
{
    CheckNotFrozen();
    std::string kept;
    bool all = true;
    for (char c : text) {
        bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!ok || kept.find(c) != std::string::npos)
            continue;
        if (kept.size() >= kMaxCutSymbols) {
            all = false;
            break;
        }
        kept += c;
    }
    CutSymbols = kept;
    ShallowestCut = 0;
    DeepestCut = CutSymbols.empty() ? 0 : static_cast<int32_t>(CutSymbols.size()) - 1;
    ClampCutIndexes();
    RevalidateMasterKey();
    Notify(TSystemTypeEvent::SettingsChanged);
    return all;
}

void TSystemType_GenericInline::ClampCutIndexes()
{
    int last = std::max(0, static_cast<int>(CutSymbols.size()) - 1);
    DeepestCut = Clamp(DeepestCut, 0, last);
    ShallowestCut = Clamp(ShallowestCut, 0, last);
    DeepestFirstCut = Clamp(DeepestFirstCut, 0, last);
}

void TSystemType_GenericInline::SetDeepestCut(int32_t value)
{
    DeepestCut = value;
    ClampCutIndexes();
    Notify(TSystemTypeEvent::SettingsChanged);
}

void TSystemType_GenericInline::SetShallowestCut(int32_t value)
{
    ShallowestCut = value;
    ClampCutIndexes();
    Notify(TSystemTypeEvent::SettingsChanged);
}

void TSystemType_GenericInline::SetDeepestFirstCut(int32_t value)
{
    CheckNotFrozen();
    DeepestFirstCut = value;
    ClampCutIndexes();
    RevalidateMasterKey();
    Notify(TSystemTypeEvent::SettingsChanged);
}

void TSystemType_GenericInline::SetMinCutDiff(int32_t value)
{
    MinCutDiff = Clamp(value, 1, 6);
    Notify(TSystemTypeEvent::SettingsChanged);
}

void TSystemType_GenericInline::SetMinPinSize(int32_t value)
{
    CheckNotFrozen();
    MinPinSize = Clamp(value, 1, 6);
    Notify(TSystemTypeEvent::SettingsChanged);
}

void TSystemType_GenericInline::SetMaxAdjDiff(int32_t value)
{
    MaxAdjDiff = Clamp(value, 3, 9);
    Notify(TSystemTypeEvent::SettingsChanged);
}

void TSystemType_GenericInline::SetMaxAlikeAdjCuts(int32_t value)
{
    MaxAlikeAdjCuts = Clamp(value, 1, 15);
    Notify(TSystemTypeEvent::SettingsChanged);
}

int TSystemType_GenericInline::CutIndex(char symbol) const
{
    auto pos = CutSymbols.find(symbol);
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

std::string TSystemType_GenericInline::CutSymbol(int index) const
{
    if (index < 0 || index >= static_cast<int>(CutSymbols.size()))
        return "?";
    return std::string(1, CutSymbols[index]);
}

std::string TSystemType_GenericInline::CylinderOrderText() const
{
    std::string text;
    for (uint8_t chamber : CylinderOrder)
        text += static_cast<char>('A' + chamber);
    return text;
}

TCuts TSystemType_GenericInline::StringToCuts(const std::string& text) const
{
    TCuts cuts;
    cuts.reserve(text.size());
    for (char c : text) {
        int index = CutIndex(c);
        if (index < 0)
            return {};
        cuts.push_back(static_cast<uint8_t>(index));
    }
    return cuts;
}

std::string TSystemType_GenericInline::CutsToString(const TCuts& cuts) const
{
    std::string text;
    for (uint8_t c : cuts)
        text += CutSymbol(c);
    return text;
}

bool TSystemType_GenericInline::ValidateCuts(const TCuts& cuts, bool isMaster) const
{
    if (cuts.empty() || static_cast<int>(cuts.size()) != NumberPins)
        return false;
    if (cuts[0] > DeepestFirstCut)
        return false;
    // A master key of another length than the chambers counts as no master key.
    if (!isMaster && (TopMasterCuts.empty() || TopMasterCuts.size() != cuts.size()))
        return false;
    int run = 0;
    for (size_t i = 0; i < cuts.size(); ++i) {
        int c = cuts[i];
        if (c > DeepestCut || c < ShallowestCut)
            return false;
        if (!isMaster && !RelaxedRules && MinCutDiff > 0
            && (static_cast<int>(TopMasterCuts[i]) - c) % MinCutDiff != 0)
            return false;
        if (i > 0) {
            int p = cuts[i - 1];
            if (std::abs(p - c) > MaxAdjDiff)
                return false;
            run = (p == c) ? run + 1 : 1;
        } else {
            run = 1;
        }
        if (run > MaxAlikeAdjCuts)
            return false;
    }
    return true;
}

bool TSystemType_GenericInline::ValidateKeyCuts(const std::string& cuts)
{
    return ValidateCuts(StringToCuts(cuts), false);
}

bool TSystemType_GenericInline::SetMasterKey(const std::string& text)
{
    CheckNotFrozen();
    MasterKeyText = text;
    TopMasterCuts.clear();
    MasterKey.clear();
    TCuts cuts = StringToCuts(text);
    if (!cuts.empty() && ValidateCuts(cuts, true)) {
        TopMasterCuts = cuts;
        MasterKey = CutsToString(cuts);
        Notify(TSystemTypeEvent::SettingsChanged);
        return true;
    }
    Notify(TSystemTypeEvent::SettingsChanged);
    return false;
}

void TSystemType_GenericInline::SetMasterKeyUnchecked(const std::string& text)
{
    MasterKeyText = text;
    TopMasterCuts = StringToCuts(text);
    MasterKey = CutsToString(TopMasterCuts);
    Notify(TSystemTypeEvent::SettingsChanged);
}

void TSystemType_GenericInline::RevalidateMasterKey()
{
    // The master key must follow changes of the chambers and symbols: re-read it from its text.
    // A released system keeps the master key it was released with, whatever the rules say now.
    if ((MasterKeyText.empty() && MasterKey.empty()) || (SettingsFrozen() && !m_loading))
        return;
    bool wasLoading = m_loading;
    m_loading = true;
    SetMasterKey(MasterKeyText.empty() ? MasterKey : MasterKeyText);
    m_loading = wasLoading;
}

bool TSystemType_GenericInline::RandomMasterKey(TCuts& cuts, bool isMaster)
{
    auto& random = GlobalClock();
    cuts.assign(std::max(0, NumberPins), 0);
    for (int attempt = 0; attempt < 10001; ++attempt) {
        for (auto& c : cuts)
            c = static_cast<uint8_t>(random.RandomInt(0, std::max(0, DeepestCut)));
        if (ValidateCuts(cuts, isMaster))
            return true;
    }
    return false;
}

bool TSystemType_GenericInline::RandomizeMasterKey()
{
    CheckNotFrozen();
    TCuts cuts;
    RandomMasterKey(cuts, true);
    bool ok = SetMasterKey(CutsToString(cuts));
    ScheduleSave();
    return ok;
}

bool TSystemType_GenericInline::EnsureValidMasterKey()
{
    if (ValidateCuts(TopMasterCuts, true))
        return true;
    if (!SettingsFrozen())
        RandomizeMasterKey();
    return false;
}

void TSystemType_GenericInline::RandomCylinderOrder(TCuts& order)
{
    int n = std::max(0, NumberPins);
    order.resize(n);
    std::iota(order.begin(), order.end(), 0);
    auto& random = GlobalClock();
    for (int i = 0; i < n; ++i)
        std::swap(order[i], order[random.RandomInt(0, n - 1)]);
}

void TSystemType_GenericInline::RandomizeCylinderOrder()
{
    TCuts order;
    RandomCylinderOrder(order);
    CylinderOrder = order;
    InverseOrder.assign(order.size(), 0);
    for (size_t p = 0; p < order.size(); ++p)
        if (order[p] < InverseOrder.size())
            InverseOrder[order[p]] = static_cast<uint8_t>(p);
    Notify(TSystemTypeEvent::SettingsChanged);
    ScheduleSave();
}

void TSystemType_GenericInline::SetCylinderOrder(const std::string& text)
{
    int n = ChamberCountOverride != -1 ? ChamberCountOverride : NumberPins;
    n = std::max(0, n);
    std::vector<int> list;
    for (char ch : text) {
        char c = (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 32) : ch;
        int v = c - 'A';
        if (v >= 0 && v < 25)
            list.push_back(v);
    }
    if (static_cast<int>(list.size()) < n) {
        int d = n - static_cast<int>(list.size());
        std::vector<int> front;
        for (int i = 0; i < d; ++i)
            front.push_back(n - i);
        list.insert(list.begin(), front.begin(), front.end());
    } else if (static_cast<int>(list.size()) > n) {
        list.resize(n);
    }
    // Rank the values: the smallest becomes 0; equal letters rank by their position.
    std::vector<int> idx(list.size());
    std::iota(idx.begin(), idx.end(), 0);
    std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) { return list[a] < list[b]; });
    CylinderOrder.assign(list.size(), 0);
    for (size_t rank = 0; rank < idx.size(); ++rank)
        CylinderOrder[idx[rank]] = static_cast<uint8_t>(rank);
    InverseOrder.assign(CylinderOrder.size(), 0);
    for (size_t p = 0; p < CylinderOrder.size(); ++p)
        InverseOrder[CylinderOrder[p]] = static_cast<uint8_t>(p);
    Notify(TSystemTypeEvent::SettingsChanged);
}

void TSystemType_GenericInline::SetReverseBitting(bool value)
{
    ReverseBitting = value;
    Notify(TSystemTypeEvent::SettingsChanged);
}

void TSystemType_GenericInline::SetRelaxedRules(bool value)
{
    TSystemType::SetRelaxedRules(value);
    SettingsChanged();
}

void TSystemType_GenericInline::SettingsChanged()
{
    Preset.clear();
    RevalidateMasterKey();
    SetCylinderOrder(CylinderOrderText());
    Notify(TSystemTypeEvent::SettingsChanged);
    ScheduleSave();
}

void TSystemType_GenericInline::UpdateControlsEnabled()
{
    Notify(TSystemTypeEvent::ControlsEnabled);
}

void TSystemType_GenericInline::LoadSettings()
{
    std::string row =
        m_file.Database().IsConnected() ? m_file.GetInfo(kSettingsRow) : std::string();
    if (row.empty() && !CutSymbols.empty())
        return;
    TSettingsText s(row);
    // Defaults made up here (a new project, an old file) still have to reach the file.
    if (row.empty())
        m_settingsUnsaved = true;
    m_loading = true;
    try {
        ReverseBitting = s.GetBool("ReverseBitting", false);
        NumberPins = Clamp(s.GetInt("NumberPins", 6), 2, 16);
        SetCutSymbols(s.Get("CutSymbols"));
        if (CutSymbols.empty()) {
            int deepest = s.GetInt("DeepestCut", 9);
            int shallowest = s.GetInt("ShallowestCut", 0);
            std::string symbols;
            for (int i = shallowest; i <= deepest; ++i)
                symbols += std::to_string(i);
            SetCutSymbols(symbols);
        }
        DeepestFirstCut = s.GetInt("DeepestFirstCut", 7);
        ClampCutIndexes();
        MinCutDiff = Clamp(s.GetInt("MinCutDiff", 2), 1, 6);
        MinPinSize = Clamp(s.GetInt("MinPinSize", MinCutDiff), 1, 6);
        MaxAdjDiff = Clamp(s.GetInt("MaxAdjDiff", 7), 3, 9);
        MaxAlikeAdjCuts = Clamp(s.GetInt("MaxAlikeAdjCuts", 2), 1, 15);
        Preset = s.Get("Preset");
        std::string master = s.Get("MasterKey");
        if (master.empty()) {
            TCuts cuts;
            RandomMasterKey(cuts, true);
            master = CutsToString(cuts);
        }
        SetMasterKey(master);
        std::string order = s.Get("CylinderOrder");
        int n = ChamberCountOverride != -1 ? ChamberCountOverride : NumberPins;
        if (order.rfind("012", 0) == 0) {
            order.clear();
            for (int i = 0; i < n; ++i)
                order += static_cast<char>('A' + i);
        } else if (order.empty()) {
            for (int i = n - 1; i >= 0; --i)
                order += static_cast<char>('A' + i);
        }
        SetCylinderOrder(order);
    } catch (...) {
        m_loading = false;
        throw;
    }
    m_loading = false;
    Notify(TSystemTypeEvent::SettingsChanged);
}

void TSystemType_GenericInline::SaveSettings()
{
    m_saveTimer->Stop();
    m_settingsUnsaved = false;
    if (!m_file.Database().IsConnected())
        return;
    TSettingsText s;
    s.SetInt("NumberPins", NumberPins);
    s.Set("CutSymbols", CutSymbols);
    s.SetInt("DeepestCut", DeepestCut);
    s.SetInt("ShallowestCut", ShallowestCut);
    s.SetInt("DeepestFirstCut", DeepestFirstCut);
    s.SetInt("MinCutDiff", MinCutDiff);
    s.SetInt("MinPinSize", MinPinSize);
    s.SetInt("MaxAdjDiff", MaxAdjDiff);
    s.SetInt("MaxAlikeAdjCuts", MaxAlikeAdjCuts);
    s.Set("MasterKey", MasterKey);
    s.Set("CylinderOrder", CylinderOrderText());
    s.Set("Preset", Preset);
    s.SetBool("ReverseBitting", ReverseBitting);
    m_file.SetInfo(kSettingsRow, s.Text());
}

void TSystemType_GenericInline::ApplyPreset(int64_t presetId)
{
    RPreset preset;
    if (!Global().GetPreset(presetId, preset))
        return;
    CheckNotFrozen();
    TSettingsText s(preset.Data);
    NumberPins = Clamp(s.GetInt("NumberPins", 6), 2, 16);
    SetCutSymbols(s.Get("CutSymbols"));
    DeepestCut = s.GetInt("DeepestCut", static_cast<int>(CutSymbols.size()));
    ShallowestCut = s.GetInt("ShallowestCut", 0);
    DeepestFirstCut = s.GetInt("DeepestFirstCut", DeepestCut);
    ClampCutIndexes();
    MinCutDiff = Clamp(s.GetInt("MinCutDiff", 2), 1, 6);
    MinPinSize = Clamp(s.GetInt("MinPinSize", MinCutDiff), 1, 6);
    MaxAdjDiff = Clamp(s.GetInt("MaxAdjDiff", 5), 3, 9);
    MaxAlikeAdjCuts = Clamp(s.GetInt("MaxAlikeAdjCuts", 2), 1, 15);
    ReverseBitting = s.GetBool("ReverseBitting", ReverseBitting);
    SetCylinderOrder(s.Get("CylinderOrder"));
    SettingsChanged();
    Preset = preset.Name;
    if (MasterKey.empty())
        RandomizeMasterKey();
    SaveSettings();
    Notify(TSystemTypeEvent::SettingsChanged);
}

RPreset TSystemType_GenericInline::GetPresetRecord()
{
    RPreset p;
    p.Id = 0;
    p.Identifier = Identifier();
    TSettingsText s;
    s.SetInt("NumberPins", NumberPins);
    s.Set("CutSymbols", CutSymbols);
    s.SetInt("DeepestCut", DeepestCut);
    s.SetInt("ShallowestCut", ShallowestCut);
    s.SetInt("DeepestFirstCut", DeepestFirstCut);
    s.SetInt("MinCutDiff", MinCutDiff);
    s.SetInt("MinPinSize", MinPinSize);
    s.SetInt("MaxAdjDiff", MaxAdjDiff);
    s.SetInt("MaxAlikeAdjCuts", MaxAlikeAdjCuts);
    s.SetBool("ReverseBitting", ReverseBitting);
    p.Data = s.Text();
    return p;
}
