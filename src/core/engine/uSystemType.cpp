#include "core/engine/uSystemType.h"

#include "core/common/uOneShotTimer.h"
#include "core/common/uProgress.h"
#include "core/storage/uMinSqlite3.h"
#include "core/storage/uTumbralFile.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <vector>

namespace {

// One second after the last change, as the settings panels expect.
constexpr int kSaveDelayMs = 1000;

std::vector<const TSystemTypeClass*>& Classes()
{
    static std::vector<const TSystemTypeClass*> classes;
    return classes;
}

THardwareEditor& HardwareEditor()
{
    static THardwareEditor editor;
    return editor;
}

} // namespace

TSystemType::TSystemType(TTumbralFile& file)
    : m_file(file)
    , m_saveTimer(CreateOneShotTimer())
{
    RelaxedRules = file.Database().IsConnected() && file.GetInfo("RelaxedRules") == "yes";
    m_saveTimer->SetCallback([this]() {
        m_settingsUnsaved = false;
        SaveSettings();
    });
    m_file.AddPendingSaver(this, [this]() { FlushSave(); });
}

TSystemType::~TSystemType()
{
    m_file.RemovePendingSaver(this);
    Notify(TSystemTypeEvent::Destroyed);
}

void TSystemType::SetReverseBitting(bool value)
{
    ReverseBitting = value;
    Notify(TSystemTypeEvent::SettingsChanged);
}

void TSystemType::SetRelaxedRules(bool value)
{
    RelaxedRules = value;
    m_file.SetInfo("RelaxedRules", value ? "yes" : "no");
}

void TSystemType::SettingsChanged()
{
    Notify(TSystemTypeEvent::SettingsChanged);
    ScheduleSave();
}

void TSystemType::UpdateControlsEnabled()
{
    Notify(TSystemTypeEvent::ControlsEnabled);
}

bool TSystemType::SettingsFrozen() const
{
    return m_file.CurrentRelease() > 0;
}

std::string TSystemType::KeyCutsDisplayText(const std::string& cuts) const
{
    return DisplayOrder(cuts);
}

bool TSystemType::KeyOpensLock(const RKey*, const RLock*)
{
    return false;
}

std::vector<PLock> TSystemType::GetPhantomLocks(const RKey* key)
{
    std::vector<PLock> result;
    if (!key)
        return result;
    for (PLock lock : m_file.LocksByOrder())
        if (!m_file.IsKeyLock(key->key_id, lock->lock_id) && KeyOpensLock(key, lock))
            result.push_back(lock);
    return result;
}

std::string TSystemType::PinningChartText(const RLock*)
{
    return {};
}

bool TSystemType::UpdateLocksOfKey(const RKey* key, bool force, bool save)
{
    if (!key)
        return true;
    bool result = true;
    const auto& links = m_file.KeyLocksByKey();
    int first = m_file.FirstKeyLockOfKey(key->key_id);
    if (first >= 0) {
        for (size_t i = static_cast<size_t>(first);
             i < links.size() && links[i]->key_id == key->key_id;
             ++i) {
            PLock lock = m_file.FindLock(links[i]->lock_id);
            if (!lock)
                continue;
            if (lock->lock_version > 0) {
                if (!force) {
                    result = false;
                    break;
                }
                lock->lock_version = 0;
                lock->changed = true;
            }
            UpdateLockPinning(lock, false);
        }
    }
    if (save)
        m_file.SaveDirtyLocks();
    return result;
}

bool TSystemType::DrawKey(TCanvas&, const RKey*, TRect& rect)
{
    rect.right = rect.left;
    rect.bottom = rect.top;
    return false;
}

bool TSystemType::DrawLockPins(TCanvas&, const RLock*, TRect& rect)
{
    rect.right = rect.left;
    rect.bottom = rect.top;
    return false;
}

std::string TSystemType::ExportHeader(const std::string&)
{
    return {};
}

bool TSystemType::EditHardware(RHardware& hardware)
{
    if (!HardwareEditor())
        return false;
    RHardware copy = hardware;
    if (!HardwareEditor()(copy))
        return false;
    hardware = copy;
    return true;
}

void TSystemType::DoProgress(int percent)
{
    if (OnProgress)
        OnProgress(this, percent);
    GlobalProgress().SetPercent(percent);
}

std::string TSystemType::DisplayOrder(const std::string& text) const
{
    if (ReverseBitting && !text.empty())
        return std::string(text.rbegin(), text.rend());
    return text;
}

void TSystemType::ScheduleSave()
{
    m_settingsUnsaved = true;
    m_saveTimer->Stop();
    m_saveTimer->Start(kSaveDelayMs);
}

void TSystemType::FlushSave()
{
    m_saveTimer->Stop();
    if (m_settingsUnsaved) {
        m_settingsUnsaved = false;
        SaveSettings();
    }
}

bool TSystemType::SavePending() const
{
    return m_saveTimer->IsActive() || m_settingsUnsaved;
}

bool TSystemType::HasKeys() const
{
    return m_file.KeyCount() > 0;
}

void TSystemType::RecalculateAllPinnings()
{
    for (PLock lock : m_file.LocksById())
        UpdateLockPinning(lock, false);
    m_file.SaveDirtyLocks();
}

int TSystemType::FindKeysWithPhantoms()
{
    KeysWithPhantomIds.clear();
    const auto& keys = m_file.KeysById();
    int n = static_cast<int>(keys.size());
    auto last = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) {
        if (!GetPhantomLocks(keys[i]).empty())
            KeysWithPhantomIds.push_back(keys[i]->key_id);
        auto now = std::chrono::steady_clock::now();
        if (now - last >= std::chrono::milliseconds(250)) {
            last = now;
            DoProgress((i + 1) * 100 / n);
        }
    }
    DoProgress(100);
    std::sort(KeysWithPhantomIds.begin(), KeysWithPhantomIds.end());
    return static_cast<int>(KeysWithPhantomIds.size());
}

bool TSystemType::HasPhantoms(uint64_t keyId) const
{
    return std::binary_search(KeysWithPhantomIds.begin(), KeysWithPhantomIds.end(), keyId);
}

int64_t TSystemType::GetRotatingSequenceCount(int numberOfChambers)
{
    if (numberOfChambers < 0 || numberOfChambers > 32)
        throw std::out_of_range("[TSystemType.GetRotatingSequenceCount] Invalid NumberOfChambers");
    if (numberOfChambers == 0)
        return 0;
    int k = numberOfChambers / 2;
    int64_t c = 1;
    for (int i = 1; i <= k; ++i)
        c = c * (numberOfChambers - k + i) / i;
    return c;
}

void TSystemType::AddListener(const void* owner, TListener listener)
{
    RemoveListener(owner);
    m_listeners.emplace_back(owner, std::move(listener));
}

void TSystemType::RemoveListener(const void* owner)
{
    m_listeners.erase(std::remove_if(m_listeners.begin(),
                                     m_listeners.end(),
                                     [owner](const auto& l) { return l.first == owner; }),
                      m_listeners.end());
}

void TSystemType::Notify(TSystemTypeEvent event)
{
    auto snapshot = m_listeners;
    for (auto& l : snapshot)
        if (l.second)
            l.second(event);
}

void SetHardwareEditor(THardwareEditor editor)
{
    HardwareEditor() = std::move(editor);
}

int RegisterSystemTypeClass(const TSystemTypeClass* cls)
{
    auto& list = Classes();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == cls)
            return static_cast<int>(i);
    list.push_back(cls);
    return static_cast<int>(list.size()) - 1;
}

int SystemTypeClassCount()
{
    return static_cast<int>(Classes().size());
}

const TSystemTypeClass* GetSystemTypeClass(int index)
{
    if (index < 0 || index >= SystemTypeClassCount())
        throw std::out_of_range("SystemTypeClass index out of bounds " + std::to_string(index));
    return Classes()[index];
}

const TSystemTypeClass* FindSystemTypeClass(const std::string& identifier)
{
    if (identifier.empty())
        return nullptr;
    for (auto* cls : Classes())
        if (cls->Identifier == identifier)
            return cls;
    return nullptr;
}
