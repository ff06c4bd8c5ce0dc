#pragma once

#include "core/common/TumbralTypes.h"
#include "core/common/uCanvas.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TTumbralFile;
class TSystemType;
class TOneShotTimer;

// A registered system type class: its class name, identifier and a way to make one.
struct TSystemTypeClass
{
    std::string ClassName;  // for example "TSystemType_GenericInline"
    std::string Identifier; // for example "Inline_Generic"
    std::function<std::unique_ptr<TSystemType>(TTumbralFile&)> Create;
    // Phrase codes of the display names; empty means the class name + ".ShortName"/".LongName".
    std::string ShortNameCode;
    std::string LongNameCode;

    std::string ShortName() const
    {
        return ShortNameCode.empty() ? ClassName + ".ShortName" : ShortNameCode;
    }

    std::string LongName() const
    {
        return LongNameCode.empty() ? ClassName + ".LongName" : LongNameCode;
    }
};

// One unsigned 64-bit set per chamber: bit k is set when some operating key has cut index k.
using TShearLines = std::vector<uint64_t>;

// What a settings panel listens to: the type's values changed, or which controls may be edited.
enum class TSystemTypeEvent
{
    SettingsChanged,
    ControlsEnabled,
    Destroyed, // the type is going away: listeners must let go of it
};

// The keying rules of a project's lock hardware family. It owns no widgets: a settings panel in
// the desktop program edits it through its operations and listens to its events.
class TSystemType
{
public:
    using TProgressEvent = std::function<void(TSystemType* sender, int percent)>;
    using TListener = std::function<void(TSystemTypeEvent event)>;

    explicit TSystemType(TTumbralFile& file);
    TSystemType(const TSystemType&) = delete;
    TSystemType& operator=(const TSystemType&) = delete;
    // Never writes: the project file saves the settings before it drops the type.
    virtual ~TSystemType();

    // --- fields ---
    std::string MasterKey;
    bool ReverseBitting = false;
    bool RelaxedRules = false;
    std::vector<uint64_t> KeysWithPhantomIds; // sorted by id
    TProgressEvent OnProgress;
    bool Busy = false;
    THardwareCounter Counter;
    bool WarnMinPinViolation = false;

    // --- virtual operations ---
    virtual void SetReverseBitting(bool value);
    virtual void SetRelaxedRules(bool value);
    // Copies dependent values after a change of the settings, then schedules the save.
    virtual void SettingsChanged();
    virtual const TSystemTypeClass& Class() const = 0;

    std::string Identifier() const { return Class().Identifier; }

    std::string ShortName() const { return Class().ShortName(); }

    std::string LongName() const { return Class().LongName(); }

    virtual void Generate() = 0;
    virtual void UpdateControlsEnabled();
    virtual std::string KeyCutsDisplayText(const std::string& cuts) const;
    virtual bool ValidateKeyCuts(const std::string& cuts) = 0;
    virtual bool EnsureValidMasterKey() = 0;
    virtual bool KeyOpensLock(const RKey* key, const RLock* lock);
    virtual std::vector<PLock> GetPhantomLocks(const RKey* key);
    virtual void UpdateLockPinning(RLock* lock, bool save) = 0;
    virtual APinningRows GetPinningRows(const RLock* lock) = 0;
    virtual std::string PinningChartText(const RLock* lock);
    virtual bool UpdateLocksOfKey(const RKey* key, bool force, bool save);
    virtual bool DrawKey(TCanvas& canvas, const RKey* key, TRect& rect);
    virtual bool DrawLockPins(TCanvas& canvas, const RLock* lock, TRect& rect);
    virtual std::string ExportHeader(const std::string& formatName);
    virtual void ApplyPreset(int64_t presetId) = 0;
    virtual RPreset GetPresetRecord() = 0;
    virtual void LoadSettings() = 0;
    virtual void SaveSettings() = 0;
    virtual void AddKeyToTotals(const RKey* key, int32_t quantity, THardwareCounter& counter) = 0;
    virtual void
    AddLockToTotals(const RLock* lock, int32_t quantity, THardwareCounter& counter) = 0;
    virtual bool EditHardware(RHardware& hardware);

    // Whether the main window's phantom check applies to this type.
    virtual bool SupportsPhantomCheck() const { return true; }

    // --- helpers ---
    void DoProgress(int percent);
    std::string DisplayOrder(const std::string& text) const;
    // Restarts the one-second save timer; a burst of edits is saved once.
    void ScheduleSave();
    // Writes the settings now when a save is scheduled or they were never stored.
    void FlushSave();
    bool SavePending() const;
    bool HasKeys() const;
    void RecalculateAllPinnings();
    virtual int FindKeysWithPhantoms();
    bool HasPhantoms(uint64_t keyId) const;
    static int64_t GetRotatingSequenceCount(int numberOfChambers);

    // The project has a release: the settings a release freezes can no longer change.
    bool SettingsFrozen() const;

    // Listeners (settings panels) of the type's events; keyed by owner.
    void AddListener(const void* owner, TListener listener);
    void RemoveListener(const void* owner);
    void Notify(TSystemTypeEvent event);

    TTumbralFile& File() const { return m_file; }

protected:
    TTumbralFile& m_file;
    std::unique_ptr<TOneShotTimer> m_saveTimer;
    // The settings differ from what the project file holds.
    bool m_settingsUnsaved = false;

private:
    std::vector<std::pair<const void*, TListener>> m_listeners;
};

// Edits a hardware item for EditHardware (the desktop installs its new-hardware dialog).
using THardwareEditor = std::function<bool(RHardware& hardware)>;
void SetHardwareEditor(THardwareEditor editor);

// Registry of system type classes, in registration order.
int RegisterSystemTypeClass(const TSystemTypeClass* cls);
int SystemTypeClassCount();
const TSystemTypeClass* GetSystemTypeClass(int index);
// The first registered class with this identifier, or null.
const TSystemTypeClass* FindSystemTypeClass(const std::string& identifier);
