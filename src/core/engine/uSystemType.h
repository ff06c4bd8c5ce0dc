#pragma once

#include "core/common/TumbralTypes.h"
#include "core/common/uCanvas.h"
#include "core/common/uClassRegistry.h"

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

// What a setting by name holds.
enum class TSettingKind
{
    Integer, // decimal; refused when it does not fit 32 bits, clamped to Low..High by its setter
    Boolean, // "yes" or "no"; anything but "yes" reads as no
    Text,
};

// One setting of a system type, as the settings text, presets, the command line and the settings
// panel name it.
struct TSettingInfo
{
    std::string Name;
    TSettingKind Kind = TSettingKind::Integer;
    // The limits of an integer setting as they stand now (cut indexes follow the cut symbols).
    int32_t Low = 0;
    int32_t High = 0;
    bool Stored = true;           // a line of the type's settings text
    bool InPreset = false;        // part of a preset's data
    bool FrozenByRelease = false; // fixed once the project has a release
};

// One axis's part of a lock's pin chart, for system types whose locks have several axes.
struct RAxisChart
{
    std::string AxisName;
    std::string ChartText; // lines joined by CR LF, cells right-aligned in fixed widths
};

// One axis of a system type whose locks have several rows of coding elements.
struct RAxisInfo
{
    std::string Letter; // "A", "B", ... in axis order
    std::string AxisName;
    std::string ClassName;
    int32_t FirstChamber = 0; // 0-based, over all chambers
    int32_t LastChamber = 0;
    int32_t ChamberCount = 0;
};

// Decides KeyOpensLock for many key-lock pairs at once (the key matrix's marks). It may keep
// per-lock work between calls, so it is valid only while keys, locks and settings stay as they
// were when it was made.
class TOpeningsCache
{
public:
    virtual ~TOpeningsCache() = default;
    virtual bool Opens(const RKey* key, const RLock* lock) = 0;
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
    // The top master key as the user entered it or the file holds it (stored order), even while
    // it breaks the rules: the key shown, used and named in an error is always this text.
    std::string MasterKey;
    bool ReverseBitting = false;
    bool RelaxedRules = false;
    std::vector<int64_t> KeysWithPhantomIds; // sorted by id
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

    // GetPhantomLocks of many keys at once (a type may share the work between them).
    virtual std::vector<std::vector<PLock>>
    GetPhantomLocksOfKeys(const std::vector<const RKey*>& keys)
    {
        std::vector<std::vector<PLock>> result;
        for (const RKey* key : keys)
            result.push_back(GetPhantomLocks(key));
        return result;
    }

    virtual void UpdateLockPinning(RLock* lock, bool save) = 0;
    virtual APinningRows GetPinningRows(const RLock* lock) = 0;
    virtual std::string PinningChartText(const RLock* lock);
    // The text of one pin of a pin chart row (GetPinningRows): empty for 255 (no pin), else the
    // value in decimal; in-line types show the bottom row as cut symbols.
    virtual std::string PinText(int value, TPinningRowType rowType) const;
    // A type whose locks have several axes (the composite types) gives the lock's chart per axis
    // in axis order and returns true; a type with one row of chambers returns false, and its
    // chart is GetPinningRows with PinText.
    virtual bool GetAxisCharts(const RLock* lock, std::vector<RAxisChart>& charts);

    // The axes of a composite type, in order; empty for a type with one row of chambers.
    virtual std::vector<RAxisInfo> AxisList() const { return {}; }

    // Rows of the type's own settings that a report's system details show after the in-line
    // settings: the label's phrase code and the value as shown. None by default; the
    // interchangeable-core types give their control key and chamber rows here.
    virtual std::vector<RNameValue> ReportDetailRows();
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

    // A cache for many KeyOpensLock questions; the default asks KeyOpensLock every time.
    virtual std::unique_ptr<TOpeningsCache> CreateOpeningsCache();

    // --- settings by name ---
    // The type's settings in the order its settings text is written; empty for a type without.
    virtual std::vector<TSettingInfo> Settings() const;
    // A user's change of one setting through the type's own setter, with its limits and the
    // rules that follow it (a change of keying rule clears the preset name and is saved after
    // the usual delay). Raises "Error_UnknownSetting" for a name the type lacks,
    // "Error_SettingNotANumber" (with the limits) for an integer that is no number of 32 bits,
    // "Error_SettingsFrozen" for a setting a release fixed, and "Error_InvalidMasterKey" for a
    // master key that breaks the rules (which then stays as it was). Returns the phrase code of
    // a warning when the value was only partly taken, else empty.
    virtual std::string ApplySetting(const std::string& name, const std::string& value);
    // The setting's value as its settings text writes it; raises "Error_UnknownSetting".
    virtual std::string GetSetting(const std::string& name) const;
    // The named setting, or false.
    bool FindSetting(const std::string& name, TSettingInfo& info) const;

    // --- the top master key ---
    // The master key (MasterKey, stored order) obeys the rules as they stand now.
    virtual bool MasterKeyValid() const { return !MasterKey.empty(); }

    // The random master key action: a new valid key if one can be found, stored and saved after
    // the usual delay. Returns whether the result is valid; raises "Error_SettingsFrozen" once a
    // release fixed the key.
    virtual bool RandomizeMasterKey() { return false; }

    // --- the control key of interchangeable-core types ---
    virtual bool HasControlKey() const { return false; }

    // The control key's cuts text (stored order); the others raise "Error_NoControlKey".
    virtual std::string GetControlKey() const;
    // Sets the control key from cuts in stored order: refused with "Error_InvalidControlKey"
    // when it breaks the control key's rules (it then stays as it was).
    virtual void SetControlKey(const std::string& cuts);
    // A random control key that obeys the rules, or "Error_InvalidControlKey" when none is found.
    virtual void RandomizeControlKey();
    virtual bool ControlKeyValid() const;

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
    bool HasPhantoms(int64_t keyId) const;
    static int64_t GetRotatingSequenceCount(int numberOfChambers);

    // The project has a release: the settings a release freezes can no longer change.
    bool SettingsFrozen() const;

    // Listeners (settings panels) of the type's events; keyed by owner.
    void AddListener(const void* owner, TListener listener);
    void RemoveListener(const void* owner);
    void Notify(TSystemTypeEvent event);

    TTumbralFile& File() const { return m_file; }

protected:
    // Reads an integer setting's value: the number, or "Error_SettingNotANumber" with the
    // setting's limits when it is no decimal number of 32 bits.
    static int32_t SettingNumber(const TSettingInfo& info, const std::string& value);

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

// Registry of system type classes, in registration order; the functions below forward to it.
TClassRegistry<TSystemTypeClass>& SystemTypeClasses();
int RegisterSystemTypeClass(const TSystemTypeClass* cls);
int SystemTypeClassCount();
const TSystemTypeClass* GetSystemTypeClass(int index);
// The first registered class with this identifier, or null.
const TSystemTypeClass* FindSystemTypeClass(const std::string& identifier);
