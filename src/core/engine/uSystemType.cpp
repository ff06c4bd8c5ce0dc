/*
 * Gives the base behaviour of every system type: defaults that concrete types override, a delayed
 * save of the settings, the phantom-lock search, listener notification and the registry of system
 * type classes. The constructor points both the one-shot timer and a pending saver on the project
 * file at the save path, and the destructor removes that saver before telling listeners the type
 * is gone. ScheduleSave, the timer callback and FlushSave share m_settingsUnsaved, so a burst of
 * changes leads to one SaveSettings.
 */
#include "core/engine/uSystemType.h"

#include "core/common/TumbralTranslate.h"
#include "core/common/uOneShotTimer.h"
#include "core/common/uProgress.h"
#include "core/common/uTumbralException.h"
#include "core/storage/uTumbralFile.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <stdexcept>
#include <vector>

namespace {

// One second after the last change, as the settings panels expect.
constexpr int kSaveDelayMs = 1000;

THardwareEditor& HardwareEditor()
{
    // A function-local static made on first use; an empty function means no editor is installed,
    // and EditHardware then returns false.
    static THardwareEditor editor;
    return editor;
}

// Asks the type about every pair: right for any type, the cache of nothing.
class TPlainOpenings : public TOpeningsCache
{
public:
    explicit TPlainOpenings(TSystemType& type)
        : m_type(type)
    {}

    bool Opens(const RKey* key, const RLock* lock) override
    {
        return m_type.KeyOpensLock(key, lock);
    }

private:
    TSystemType& m_type;
};

} // namespace

TSystemType::TSystemType(TTumbralFile& file)
    : m_file(file)
    , m_saveTimer(CreateOneShotTimer())
{
    // A type is made only for a project whose database is there (new or being opened).
    RelaxedRules = file.GetInfo("RelaxedRules") == "yes";
    // When the delay runs out, the pending flag is cleared and the concrete type's SaveSettings
    // writes the settings.
    m_saveTimer->SetCallback([this]() {
        m_settingsUnsaved = false;
        SaveSettings();
    });
    // Registered under this pointer so that the destructor can remove it; FlushSave writes any
    // settings still waiting for the timer.
    m_file.AddPendingSaver(this, [this]() { FlushSave(); });
}

TSystemType::~TSystemType()
{
    m_file.RemovePendingSaver(this);
    // The derived part is already destroyed here, so a listener must not call the type's virtual
    // operations; it should only let go of the type.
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
    // Kept in an info row of the project file of its own, which the constructor reads back; no
    // event is sent here.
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
    // Any release number above zero freezes the settings.
    return m_file.CurrentRelease() > 0;
}

std::string TSystemType::KeyCutsDisplayText(const std::string& cuts) const
{
    return DisplayOrder(cuts);
}

bool TSystemType::KeyOpensLock(const RKey*, const RLock*)
{
    // By default no key opens any lock, so GetPhantomLocks finds none.
    return false;
}

std::vector<PLock> TSystemType::GetPhantomLocks(const RKey* key)
{
    std::vector<PLock> result;
    if (!key)
        return result;
    // A phantom lock is one the key opens without a key-lock link. Locks come in the file's lock
    // order, so the result keeps that order.
    for (PLock lock : m_file.LocksByOrder())
        if (!m_file.IsKeyLock(key->key_id, lock->lock_id) && KeyOpensLock(key, lock))
            result.push_back(lock);
    return result;
}

std::unique_ptr<TOpeningsCache> TSystemType::CreateOpeningsCache()
{
    return std::make_unique<TPlainOpenings>(*this);
}

std::vector<TSettingInfo> TSystemType::Settings() const
{
    return {};
}

std::string TSystemType::ApplySetting(const std::string& name, const std::string&)
{
    // Every name fails here; derived types handle their own names and fall back to this.
    throw TTumbralException("Error_UnknownSetting", {name});
}

std::string TSystemType::GetSetting(const std::string& name) const
{
    throw TTumbralException("Error_UnknownSetting", {name});
}

bool TSystemType::FindSetting(const std::string& name, TSettingInfo& info) const
{
    // Settings() is built anew on each call, so info receives a copy of the first entry with this
    // name.
    for (auto& s : Settings()) {
        if (s.Name == name) {
            info = s;
            return true;
        }
    }
    return false;
}

int32_t TSystemType::SettingNumber(const TSettingInfo& info, const std::string& value)
{
    int32_t number = 0;
    auto r = std::from_chars(value.data(), value.data() + value.size(), number);
    // "12" gives 12, while "", "12a" or "3000000000" raise the error. Low..High is only reported
    // here, not checked.
    if (value.empty() || r.ec != std::errc() || r.ptr != value.data() + value.size())
        throw TTumbralException(
            "Error_SettingNotANumber",
            {info.Name, std::to_string(info.Low), std::to_string(info.High), value});
    return number;
}

std::string TSystemType::PinningChartText(const RLock*)
{
    return {};
}

std::string TSystemType::PinText(int value, TPinningRowType) const
{
    if (value == 255)
        return {};
    return std::to_string(value);
}

bool TSystemType::GetAxisCharts(const RLock*, std::vector<RAxisChart>& charts)
{
    charts.clear();
    return false;
}

std::vector<RNameValue> TSystemType::ReportDetailRows()
{
    return {};
}

bool TSystemType::UpdateLocksOfKey(const RKey* key, bool force, bool save)
{
    if (!key)
        return true;
    bool result = true;
    const auto& links = m_file.KeyLocksByKey();
    // The loop relies on a key's links lying together from FirstKeyLockOfKey on and stops at the
    // first link of another key; a negative index means the key has no links.
    int first = m_file.FirstKeyLockOfKey(key->key_id);
    if (first >= 0) {
        for (size_t i = static_cast<size_t>(first);
             i < links.size() && links[i]->key_id == key->key_id;
             ++i) {
            PLock lock = m_file.FindLock(links[i]->lock_id);
            if (!lock)
                continue;
            // Without force, a lock with a version above zero stops the loop with false: earlier
            // locks are already re-pinned and later ones are left untouched. With force, the
            // version is reset to 0 and the lock is marked changed.
            if (lock->lock_version > 0) {
                if (!force) {
                    result = false;
                    break;
                }
                lock->lock_version = 0;
                lock->changed = true;
            }
            // Each lock is re-pinned without its own write; when save is set, the changed locks
            // are written together below.
            UpdateLockPinning(lock, false);
        }
    }
    if (save)
        m_file.SaveDirtyLocks();
    return result;
}

bool TSystemType::DrawKey(TCanvas&, const RKey*, TRect& rect)
{
    // Collapsing the rect to its top-left corner reports that nothing was drawn.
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
    // The editor works on a copy, so a cancelled edit leaves the item as it was.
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
    // Reverse bitting reverses the whole text: "123456" shows as "654321".
    if (ReverseBitting && !text.empty())
        return std::string(text.rbegin(), text.rend());
    return text;
}

void TSystemType::ScheduleSave()
{
    m_settingsUnsaved = true;
    // Stopping before starting restarts the delay, so only the last of several quick edits leads
    // to the save.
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
    // All locks are re-pinned first, then every changed lock is written in one pass.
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
        // Progress is reported at most every 250 ms; with 7 keys, i = 3 reports 4*100/7 = 57.
        // Inside the loop n is at least 1, so there is no division by zero.
        if (now - last >= std::chrono::milliseconds(250)) {
            last = now;
            DoProgress((i + 1) * 100 / n);
        }
    }
    DoProgress(100);
    // The ids come in KeysById order; sorting them lets HasPhantoms use a binary search.
    std::sort(KeysWithPhantomIds.begin(), KeysWithPhantomIds.end());
    return static_cast<int>(KeysWithPhantomIds.size());
}

bool TSystemType::HasPhantoms(int64_t keyId) const
{
    return std::binary_search(KeysWithPhantomIds.begin(), KeysWithPhantomIds.end(), keyId);
}

int64_t TSystemType::GetRotatingSequenceCount(int numberOfChambers)
{
    if (numberOfChambers < 0 || numberOfChambers > 32)
        throw std::out_of_range("[TSystemType.GetRotatingSequenceCount] Invalid NumberOfChambers");
    if (numberOfChambers == 0)
        return 0;
    // Computes the binomial coefficient C(n, n/2) step by step, so that each partial product
    // divides exactly. For n = 6 and k = 3, c goes 4, 10, 20. For 32 chambers the result is
    // 601080390.
    int k = numberOfChambers / 2;
    int64_t c = 1;
    for (int i = 1; i <= k; ++i)
        c = c * (numberOfChambers - k + i) / i;
    return c;
}

void TSystemType::AddListener(const void* owner, TListener listener)
{
    // Each owner holds at most one listener: adding again replaces the old one.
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
    // Listeners are called on a copy, so one may add or remove listeners, itself included, while
    // being notified without breaking the loop.
    auto snapshot = m_listeners;
    for (auto& l : snapshot)
        if (l.second)
            l.second(event);
}

void SetHardwareEditor(THardwareEditor editor)
{
    HardwareEditor() = std::move(editor);
}

TClassRegistry<TSystemTypeClass>& SystemTypeClasses()
{
    static TClassRegistry<TSystemTypeClass> registry("SystemTypeClass index out of bounds ");
    return registry;
}

int RegisterSystemTypeClass(const TSystemTypeClass* cls)
{
    return SystemTypeClasses().Register(cls);
}

int SystemTypeClassCount()
{
    return SystemTypeClasses().Count();
}

const TSystemTypeClass* GetSystemTypeClass(int index)
{
    return SystemTypeClasses().Get(index);
}

const TSystemTypeClass* FindSystemTypeClass(const std::string& identifier)
{
    // An empty identifier never matches, not even a class registered with an empty one.
    if (identifier.empty())
        return nullptr;
    return SystemTypeClasses().Find(
        [&](const TSystemTypeClass& cls) { return cls.Identifier == identifier; });
}

std::string TSystemType::GetControlKey() const
{
    // A type without a control key refuses every control key operation, naming its translated long
    // name.
    throw TTumbralException("Error_NoControlKey", {Translate(LongName())});
}

void TSystemType::SetControlKey(const std::string&)
{
    throw TTumbralException("Error_NoControlKey", {Translate(LongName())});
}

void TSystemType::RandomizeControlKey()
{
    throw TTumbralException("Error_NoControlKey", {Translate(LongName())});
}

bool TSystemType::ControlKeyValid() const
{
    // No control key, so never valid.
    return false;
}
