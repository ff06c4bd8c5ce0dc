// The generic in-line type: settings, cut rules, master key, cylinder order and presets.
#include "core/engine/uSystemType_GenericInline.h"

#include "core/common/uClock.h"
#include "core/common/uOneShotTimer.h"
#include "core/common/uTumbralException.h"
#include "core/engine/uPresets.h"
#include "core/engine/uSettingsText.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <unordered_map>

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
    : TSystemType_GenericInline(file, true)
{}

TSystemType_GenericInline::TSystemType_GenericInline(TTumbralFile& file, bool loadSettings)
    : TSystemType(file)
{
    ChamberCountOverride = -1;
    if (!loadSettings)
        return;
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
    DeepestFirstCut = DeepestCut;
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
    // The text stays the master key even when it breaks the rules: shown in red, refused by
    // the generator with this very text, and stored as it is.
    MasterKey = text;
    TopMasterCuts.clear();
    TCuts cuts = StringToCuts(text);
    bool valid = !cuts.empty() && ValidateCuts(cuts, true);
    if (valid)
        TopMasterCuts = cuts;
    Notify(TSystemTypeEvent::SettingsChanged);
    return valid;
}

void TSystemType_GenericInline::SetMasterKeyUnchecked(const std::string& text)
{
    MasterKey = text;
    TopMasterCuts = StringToCuts(text);
    Notify(TSystemTypeEvent::SettingsChanged);
}

bool TSystemType_GenericInline::MasterKeyValid() const
{
    return ValidateCuts(TopMasterCuts, true);
}

void TSystemType_GenericInline::RevalidateMasterKey()
{
    // The master key must follow changes of the chambers and symbols: re-read it from its text.
    // A released system keeps the master key it was released with, whatever the rules say now.
    if (MasterKey.empty() || (SettingsFrozen() && !m_loading))
        return;
    bool wasLoading = m_loading;
    m_loading = true;
    SetMasterKey(MasterKey);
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

namespace {

using TInline = TSystemType_GenericInline;

constexpr unsigned kPreset = 1;   // part of a preset's data
constexpr unsigned kFrozen = 2;   // fixed once the project has a release
constexpr unsigned kRule = 4;     // a keying rule: a change clears the preset and re-fits the rest
constexpr unsigned kOwnRow = 8;   // kept in an info row of its own, not in the settings text
constexpr unsigned kNotRead = 16; // read by ReadSettingsText in a way of its own

// One setting of the in-line type: its name, kind and limits, and how it is read and written
// through the type's own setters. The table below is the one list of names: the settings text,
// presets, the command line and the settings panel all go through it.
struct TInlineSetting
{
    const char* Name;
    TSettingKind Kind;
    unsigned Flags;
    void (*Limits)(const TInline& t, int32_t& low, int32_t& high);
    std::string (*Get)(const TInline& t);
    // Sets the value (an integer arrives as number, every kind as text); a warning code or "".
    std::string (*Set)(TInline& t, const std::string& text, int32_t number);
};

void NoLimits(const TInline&, int32_t& low, int32_t& high)
{
    low = high = 0;
}

void CutIndexLimits(const TInline& t, int32_t& low, int32_t& high)
{
    low = 0;
    high = std::max(0, static_cast<int32_t>(t.CutSymbols.size()) - 1);
}

template <int32_t Low, int32_t High>
void FixedLimits(const TInline&, int32_t& low, int32_t& high)
{
    low = Low;
    high = High;
}

std::string YesNo(bool value)
{
    return value ? "yes" : "no";
}

// In the order the settings text is written. A plain constant array: the project file may still
// save settings while the program's statics are torn down.
constexpr TInlineSetting kInlineSettings[] = {
    {"NumberPins",
     TSettingKind::Integer,
     kPreset | kFrozen | kRule,
     FixedLimits<2, 16>,
     [](const TInline& t) { return std::to_string(t.NumberPins); },
     [](TInline& t, const std::string&, int32_t n) {
         t.SetNumberPins(n);
         return std::string();
     }},
    {"CutSymbols",
     TSettingKind::Text,
     kPreset | kFrozen | kRule | kNotRead,
     NoLimits,
     [](const TInline& t) { return t.CutSymbols; },
     [](TInline& t, const std::string& text, int32_t) {
         return t.SetCutSymbols(text) ? std::string() : std::string("Error_TooManyCutSymbols");
     }},
    {"DeepestCut",
     TSettingKind::Integer,
     kPreset | kRule | kNotRead,
     CutIndexLimits,
     [](const TInline& t) { return std::to_string(t.DeepestCut); },
     [](TInline& t, const std::string&, int32_t n) {
         t.SetDeepestCut(n);
         return std::string();
     }},
    {"ShallowestCut",
     TSettingKind::Integer,
     kPreset | kRule | kNotRead,
     CutIndexLimits,
     [](const TInline& t) { return std::to_string(t.ShallowestCut); },
     [](TInline& t, const std::string&, int32_t n) {
         t.SetShallowestCut(n);
         return std::string();
     }},
    {"DeepestFirstCut",
     TSettingKind::Integer,
     kPreset | kFrozen | kRule,
     CutIndexLimits,
     [](const TInline& t) { return std::to_string(t.DeepestFirstCut); },
     [](TInline& t, const std::string&, int32_t n) {
         t.SetDeepestFirstCut(n);
         return std::string();
     }},
    {"MinCutDiff",
     TSettingKind::Integer,
     kPreset | kRule,
     FixedLimits<1, 6>,
     [](const TInline& t) { return std::to_string(t.MinCutDiff); },
     [](TInline& t, const std::string&, int32_t n) {
         t.SetMinCutDiff(n);
         return std::string();
     }},
    {"MinPinSize",
     TSettingKind::Integer,
     kPreset | kFrozen | kRule,
     FixedLimits<1, 6>,
     [](const TInline& t) { return std::to_string(t.MinPinSize); },
     [](TInline& t, const std::string&, int32_t n) {
         t.SetMinPinSize(n);
         return std::string();
     }},
    {"MaxAdjDiff",
     TSettingKind::Integer,
     kPreset | kRule,
     FixedLimits<3, 9>,
     [](const TInline& t) { return std::to_string(t.MaxAdjDiff); },
     [](TInline& t, const std::string&, int32_t n) {
         t.SetMaxAdjDiff(n);
         return std::string();
     }},
    {"MaxAlikeAdjCuts",
     TSettingKind::Integer,
     kPreset | kRule,
     FixedLimits<1, 15>,
     [](const TInline& t) { return std::to_string(t.MaxAlikeAdjCuts); },
     [](TInline& t, const std::string&, int32_t n) {
         t.SetMaxAlikeAdjCuts(n);
         return std::string();
     }},
    {"MasterKey",
     TSettingKind::Text,
     kFrozen | kNotRead,
     NoLimits,
     [](const TInline& t) { return t.MasterKey; },
     [](TInline& t, const std::string& text, int32_t) {
         // A key that breaks the rules is refused and the old one stays; the settings
         // panel keeps a half-typed key through SetMasterKey instead.
         std::string old = t.MasterKey;
         if (!t.SetMasterKey(text)) {
             t.SetMasterKey(old);
             throw TTumbralException("Error_InvalidMasterKey", {text});
         }
         return std::string();
     }},
    {"CylinderOrder",
     TSettingKind::Text,
     kNotRead,
     NoLimits,
     [](const TInline& t) { return t.CylinderOrderText(); },
     [](TInline& t, const std::string& text, int32_t) {
         t.SetCylinderOrder(text);
         return std::string();
     }},
    {"Preset",
     TSettingKind::Text,
     0,
     NoLimits,
     [](const TInline& t) { return t.Preset; },
     [](TInline& t, const std::string& text, int32_t) {
         t.Preset = text;
         return std::string();
     }},
    {"ReverseBitting",
     TSettingKind::Boolean,
     kPreset,
     NoLimits,
     [](const TInline& t) { return YesNo(t.ReverseBitting); },
     [](TInline& t, const std::string& text, int32_t) {
         t.SetReverseBitting(text == "yes");
         return std::string();
     }},
    {"RelaxedRules",
     TSettingKind::Boolean,
     kRule | kOwnRow,
     NoLimits,
     [](const TInline& t) { return YesNo(t.RelaxedRules); },
     [](TInline& t, const std::string& text, int32_t) {
         t.SetRelaxedRules(text == "yes");
         return std::string();
     }},
};

const auto& InlineSettings()
{
    return kInlineSettings;
}

const TInlineSetting* FindInlineSetting(const std::string& name)
{
    for (const auto& s : InlineSettings())
        if (name == s.Name)
            return &s;
    return nullptr;
}

TSettingInfo InfoOf(const TInlineSetting& s, const TInline& t)
{
    TSettingInfo info;
    info.Name = s.Name;
    info.Kind = s.Kind;
    s.Limits(t, info.Low, info.High);
    info.Stored = !(s.Flags & kOwnRow);
    info.InPreset = s.Flags & kPreset;
    info.FrozenByRelease = s.Flags & kFrozen;
    return info;
}

// The defaults a missing or unreadable value takes: a stored row's, or a preset's where they
// differ.
int32_t DefaultOf(const std::string& name, const TInline& t, bool preset)
{
    if (name == "NumberPins")
        return 6;
    if (name == "DeepestFirstCut")
        return preset ? t.DeepestCut : 7;
    if (name == "MinCutDiff")
        return 2;
    if (name == "MinPinSize")
        return t.MinCutDiff;
    if (name == "MaxAdjDiff")
        return preset ? 5 : 7;
    if (name == "MaxAlikeAdjCuts")
        return 2;
    return 0;
}

// Cut symbols made of the decimal numbers from shallowest to deepest (the settings of older
// files). Both are cut indexes, so at most as many as the type has symbols: a stored text can
// never make this loop long.
std::string NumberSymbols(int32_t shallowest, int32_t deepest)
{
    shallowest = Clamp(shallowest, 0, static_cast<int>(kMaxCutSymbols) - 1);
    deepest = Clamp(deepest, 0, static_cast<int>(kMaxCutSymbols) - 1);
    std::string symbols;
    for (int32_t i = shallowest; i <= deepest; ++i)
        symbols += std::to_string(i);
    return symbols;
}

} // namespace

std::vector<TSettingInfo> TSystemType_GenericInline::Settings() const
{
    std::vector<TSettingInfo> list;
    for (const auto& s : InlineSettings())
        list.push_back(InfoOf(s, *this));
    return list;
}

std::string TSystemType_GenericInline::GetSetting(const std::string& name) const
{
    const TInlineSetting* s = FindInlineSetting(name);
    if (!s)
        return TSystemType::GetSetting(name);
    return s->Get(*this);
}

std::string TSystemType_GenericInline::ApplySetting(const std::string& name,
                                                    const std::string& value)
{
    const TInlineSetting* s = FindInlineSetting(name);
    if (!s)
        return TSystemType::ApplySetting(name, value);
    if ((s->Flags & kFrozen) && SettingsFrozen())
        throw TTumbralException("Error_SettingsFrozen");
    int32_t number = 0;
    if (s->Kind == TSettingKind::Integer)
        number = SettingNumber(InfoOf(*s, *this), value);
    std::string warning = s->Set(*this, value, number);
    if (s->Flags & kRule) {
        SettingsChanged();
    } else {
        Notify(TSystemTypeEvent::SettingsChanged);
        ScheduleSave();
    }
    return warning;
}

void TSystemType_GenericInline::ReadSettingsText(const std::string& text, bool preset)
{
    TSettingsText s(text);
    bool wasLoading = m_loading;
    m_loading = true;
    try {
        bool numberSymbols = false;
        for (const auto& setting : InlineSettings()) {
            const std::string name = setting.Name;
            if ((setting.Flags & kOwnRow) || (preset && !(setting.Flags & kPreset)))
                continue;
            if (!(setting.Flags & kNotRead)) {
                if (setting.Kind == TSettingKind::Integer) {
                    setting.Set(*this, {}, s.GetInt(name, DefaultOf(name, *this, preset)));
                } else if (setting.Kind == TSettingKind::Boolean) {
                    // The reverse bitting: a preset without it keeps the current one.
                    setting.Set(*this, YesNo(s.GetBool(name, preset && ReverseBitting)), 0);
                } else {
                    setting.Set(*this, s.Get(name), 0);
                }
            } else if (name == "CutSymbols") {
                SetCutSymbols(s.Get(name));
                if (CutSymbols.empty()) {
                    numberSymbols = true;
                    SetCutSymbols(
                        NumberSymbols(s.GetInt("ShallowestCut", 0), s.GetInt("DeepestCut", 9)));
                }
                if (CutSymbols.empty())
                    SetCutSymbols("0123456789");
            } else if (name == "DeepestCut" || name == "ShallowestCut") {
                // With symbols of their own they are indexes into them (missing: the whole
                // range); otherwise they were the numbers the symbols were made of.
                if (!numberSymbols && s.Has(name))
                    setting.Set(*this, {}, s.GetInt(name, name == "DeepestCut" ? DeepestCut : 0));
            } else if (name == "MasterKey") {
                // Only a project without any settings gets a new master key: a file's own key,
                // even an empty or broken one, is what the user sees, codes with and is told
                // about.
                std::string master = s.Get(name);
                if (text.empty()) {
                    TCuts cuts;
                    RandomMasterKey(cuts, true);
                    master = CutsToString(cuts);
                }
                SetMasterKey(master);
            } else if (name == "CylinderOrder") {
                std::string order = s.Get(name);
                int n = ChamberCountOverride != -1 ? ChamberCountOverride : NumberPins;
                if (order.rfind("012", 0) == 0) {
                    order.clear();
                    for (int i = 0; i < n; ++i)
                        order += static_cast<char>('A' + i);
                }
                // An empty order becomes the reverse order (FEDCBA for six chambers).
                SetCylinderOrder(order);
            }
        }
        // Presets carry no order: it returns to the default reverse order.
        if (preset)
            SetCylinderOrder({});
    } catch (...) {
        m_loading = wasLoading;
        throw;
    }
    m_loading = wasLoading;
}

void TSystemType_GenericInline::LoadSettings()
{
    std::string row = m_file.GetInfo(kSettingsRow);
    if (row.empty() && !CutSymbols.empty())
        return;
    // Defaults made up here (a new project, an old file) still have to reach the file.
    if (row.empty())
        m_settingsUnsaved = true;
    ReadSettingsText(row, false);
    Notify(TSystemTypeEvent::SettingsChanged);
}

void TSystemType_GenericInline::SaveSettings()
{
    m_saveTimer->Stop();
    m_settingsUnsaved = false;
    TSettingsText s;
    for (const auto& setting : InlineSettings())
        if (!(setting.Flags & kOwnRow))
            s.Set(setting.Name, setting.Get(*this));
    m_file.SetInfo(kSettingsRow, s.Text());
}

void TSystemType_GenericInline::ApplyPreset(int64_t presetId)
{
    RPreset preset;
    if (!Global().GetPreset(presetId, preset))
        return;
    CheckNotFrozen();
    ReadSettingsText(preset.Data, true);
    SettingsChanged();
    Preset = preset.Name;
    // A preset makes a working system: a master key its rules break is replaced, as an empty
    // one is.
    if (!MasterKeyValid())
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
    for (const auto& setting : InlineSettings())
        if (setting.Flags & kPreset)
            s.Set(setting.Name, setting.Get(*this));
    p.Data = s.Text();
    return p;
}

namespace {

// Openings decided as the in-line type decides them, with each lock's shear lines and each
// key's cuts worked out once.
class TInlineOpenings : public TOpeningsCache
{
public:
    explicit TInlineOpenings(TSystemType_GenericInline& type)
        : m_type(type)
    {}

    bool Opens(const RKey* key, const RLock* lock) override
    {
        if (!key || !lock || key->key_cuts.empty())
            return false;
        auto sl = m_shearLines.find(lock->lock_id);
        if (sl == m_shearLines.end()) {
            TShearLines lines;
            m_type.ComputeShearLines(lines, lock);
            sl = m_shearLines.emplace(lock->lock_id, std::move(lines)).first;
        }
        auto cuts = m_cuts.find(key->key_id);
        if (cuts == m_cuts.end())
            cuts = m_cuts.emplace(key->key_id, m_type.StringToCuts(key->key_cuts)).first;
        return m_type.Opens(cuts->second, sl->second);
    }

private:
    TSystemType_GenericInline& m_type;
    std::unordered_map<int64_t, TShearLines> m_shearLines;
    std::unordered_map<int64_t, TCuts> m_cuts;
};

} // namespace

std::unique_ptr<TOpeningsCache> TSystemType_GenericInline::CreateOpeningsCache()
{
    // Only this very type is known to decide openings from shear lines alone; a type derived
    // from it may decide differently in its own KeyOpensLock.
    if (!IsPlainInline())
        return TSystemType::CreateOpeningsCache();
    return std::make_unique<TInlineOpenings>(*this);
}
