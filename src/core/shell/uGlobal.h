#pragma once

#include "core/common/TumbralTypes.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TMinDatabase_Sqlite3;
class TTumbralFile;

struct RHardwareGroup
{
    int64_t id = 0;
    std::string name;
};

// The process-wide object: the global database (settings, presets, hardware groups), the one
// project file, the observers of the project and the progress window.
class TGlobal
{
public:
    using TObserver = std::function<void(TTumbralFile* file, const std::string& event)>;

    // The one instance; Create makes it (once), Destroy ends it.
    static TGlobal& Create();
    static void Destroy();
    static bool Exists();

    TGlobal(const TGlobal&) = delete;
    TGlobal& operator=(const TGlobal&) = delete;
    ~TGlobal();

    TTumbralFile& ProjectFile() { return *m_projectFile; }

    // Puts another project file in place of the present one and hands that one back: it keeps
    // its data, its lock and its unsaved changes, but no longer reaches the observers. A new
    // project is built this way beside the open one, which comes back when nothing is built.
    std::unique_ptr<TTumbralFile> ExchangeProjectFile(std::unique_ptr<TTumbralFile> next);

    // --- settings ---
    std::string GetSetting(const std::string& name);
    void SetSetting(const std::string& name, const std::string& value);
    // Set false (inside a transaction started on the global database) to write several
    // settings in one transaction.
    bool AutoCommitSettings = true;
    void BeginSettings();
    void CommitSettings();

    void OpenGlobalDatabase();
    TMinDatabase_Sqlite3& GlobalDatabase();

    // --- observers ---
    void AddObserver(const void* owner, TObserver handler);
    void RemoveObserver(const void* owner);
    void NotifyObservers(TTumbralFile* file, const std::string& event);

    // --- progress window ---
    void ShowProgress(const std::string& caption);
    void SetProgress(int percent);
    void SetAbortHandler(std::function<void()> handler);
    void HideProgress();

    // --- presets ---
    APresets ListPresets(const std::string& identifier = {});
    // Names with their ids, sorted by name without regard to case.
    std::vector<std::pair<std::string, int64_t>> PresetItems(const std::string& identifier = {});
    bool GetPreset(int64_t id, RPreset& preset);
    bool InsertPreset(RPreset& preset);
    void DeletePreset(int64_t id);

    // --- hardware groups ---
    std::vector<RHardwareGroup> ListHardwareGroups();
    std::string ReadHardwareGroup(int64_t id);
    int64_t SaveHardwareGroup(int64_t id, const std::string& name, const std::string& text);
    void DeleteHardwareGroup(int64_t id);

    std::string GetConfigDir(bool create);
    std::string ProgramDir();

private:
    TGlobal();

    // Runs work on the open global database under the settings lock; an SQL error becomes the
    // message that names the per-user file and says what to do.
    template <class F>
    auto OnGlobalDatabase(F&& work);

    std::unique_ptr<TMinDatabase_Sqlite3> m_globalDb;
    std::vector<std::pair<const void*, TObserver>> m_observers;
    std::recursive_mutex m_settingsLock;
    std::unique_ptr<TTumbralFile> m_projectFile;
};

// The global object; Create must have run.
TGlobal& Global();
