#include "core/shell/uGlobal.h"

#include "core/common/TumbralTranslate.h"
#include "core/common/uPlatform.h"
#include "core/common/uProgress.h"
#include "core/common/uPrompts.h"
#include "core/common/uResources.h"
#include "core/common/uTumbralException.h"
#include "core/engine/uPresets.h"
#include "core/storage/uMinScript.h"
#include "core/storage/uMinSqlite3.h"
#include "core/storage/uTumbralFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

std::unique_ptr<TGlobal>& Instance()
{
    static std::unique_ptr<TGlobal> instance;
    return instance;
}

const char* const kGenericInline = "Inline_Generic";
// The class name older versions stored for the generic in-line type.
const char* const kOldGenericInline = "GenericInline";

RPreset PresetFromRow(TMinQuery& q)
{
    RPreset p;
    p.Id = q.GetFieldByName("preset_id").AsInteger();
    p.Identifier = q.GetFieldByName("preset_class").AsUTF8String();
    if (p.Identifier == kOldGenericInline)
        p.Identifier = kGenericInline;
    p.Name = q.GetFieldByName("preset_name").AsUTF8String();
    p.Data = q.GetFieldByName("preset_data").AsUTF8String();
    return p;
}

std::string Lower(std::string s)
{
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return s;
}

const char* const kGlobalFileName = "Tumbral-Demo.global";
// SQLite's companions of a database file: they belong to the file they lie beside.
const char* const kCompanions[] = {"-journal", "-wal", "-shm"};

// What the program reads of the global database: the version row's table first (the upgrade
// needs it), then the whole schema once upgraded.
const char* const kVersionTable = "select info_name, info_value from info";
const char* const kExpectedSchema[] = {
    kVersionTable,
    "select preset_id, preset_class, preset_name, preset_data from preset",
    "select hardware_id, is_lock, part_nr, description, aux from hardware",
    "select hardware_group_id, hardware_group_name, hardware_group_txt from hardware_group",
};

// True when every statement compiles: a missing table or column, or a file that is no database
// at all, is damage (false). Anything else (busy, unreadable) is a failure of the moment and is
// raised, so that a sound file is never taken for a damaged one.
template <size_t N>
bool HasSchema(TMinDatabase_Sqlite3& db, const char* const (&statements)[N], size_t count = N)
{
    for (size_t i = 0; i < count && i < N; ++i) {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(db.Handle(), statements[i], -1, &st, nullptr);
        sqlite3_finalize(st);
        if (rc == SQLITE_OK)
            continue;
        if (rc == SQLITE_ERROR || rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT)
            return false;
        db.RaiseError("TGlobal.OpenGlobalDatabase", rc);
    }
    return true;
}

std::unique_ptr<TMinDatabase_Sqlite3> OpenGlobalFile(const std::string& path)
{
    auto db = std::make_unique<TMinDatabase_Sqlite3>();
    db->AutoTransaction = false;
    db->SetFileName(path);
    db->Open();
    // Another running instance may be writing a setting: wait for it rather than fail.
    sqlite3_busy_timeout(db->Handle(), 5000);
    return db;
}

void SyncPath(const std::string& path, int flags)
{
    int fd = open(path.c_str(), flags | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

void RemoveWithCompanions(const std::string& path)
{
    std::remove(path.c_str());
    for (const char* c : kCompanions)
        std::remove((path + c).c_str());
}

// The name a build of the global database gets beside it; the process id tells a dead build's
// leftovers from a live one.
std::string BuildName(const std::string& dir, long pid)
{
    return dir + "." + kGlobalFileName + ".new-" + std::to_string(pid);
}

void RemoveDeadBuilds(const std::string& dir)
{
    const std::string prefix = std::string(".") + kGlobalFileName + ".new-";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string leaf = entry.path().filename().string();
        if (leaf.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::string digits = leaf.substr(prefix.size());
        digits = digits.substr(0, digits.find('-'));
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        long pid = std::strtol(digits.c_str(), nullptr, 10);
        if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            RemoveWithCompanions(BuildName(dir, pid));
    }
}

// Builds the global database beside its place and renames it into place once complete: a
// process killed on its first run leaves no half-made database under the real name.
void BuildGlobalFile(const std::string& dir, const std::string& path)
{
    RemoveDeadBuilds(dir);
    const std::string temp = BuildName(dir, static_cast<long>(getpid()));
    RemoveWithCompanions(temp);
    try {
        {
            TMinDatabase_Sqlite3 db;
            db.AutoTransaction = false;
            db.SetFileName(temp);
            db.CreateDatabase();
            db.GetDefaultTransaction()->StartTransaction();
            RunCreationScript(db, ExpandResource("global_create.sql"));
            db.Commit();
            db.Close();
        }
        SyncPath(temp, O_RDONLY);
        if (std::rename(temp.c_str(), path.c_str()) != 0)
            throw EMinDatabaseError(std::string("[TGlobal.OpenGlobalDatabase] ")
                                    + std::strerror(errno));
        SyncPath(dir, O_RDONLY | O_DIRECTORY);
    } catch (...) {
        RemoveWithCompanions(temp);
        throw;
    }
}

// Moves a damaged global database (and what SQLite kept beside it) out of the way under a name
// ending in ".damaged"; returns that name.
std::string SetAside(const std::string& path)
{
    std::string aside = path + ".damaged";
    for (int n = 2; FileExists(aside) && n < 1000; ++n)
        aside = path + "." + std::to_string(n) + ".damaged";
    if (std::rename(path.c_str(), aside.c_str()) != 0)
        throw EMinDatabaseError(std::string("[TGlobal.OpenGlobalDatabase] ")
                                + std::strerror(errno));
    // A journal left beside the damaged file would be played into the new one.
    for (const char* c : kCompanions)
        std::rename((path + c).c_str(), (aside + c).c_str());
    return aside;
}

// Holds the per-user directory while the global database is made, repaired or upgraded, so
// that two instances starting together do not both do it. Where the file system has no such
// lock the work goes on without it.
class TDirectoryLock
{
public:
    explicit TDirectoryLock(const std::string& dir)
        : m_fd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_fd >= 0)
            while (flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }

    TDirectoryLock(const TDirectoryLock&) = delete;
    TDirectoryLock& operator=(const TDirectoryLock&) = delete;

    ~TDirectoryLock()
    {
        if (m_fd >= 0)
            close(m_fd);
    }

private:
    int m_fd;
};

TTumbralException GlobalDatabaseError(const std::string& path, const std::exception& e)
{
    return TTumbralException("ERROR_GlobalDatabase", {path, PlainErrorText(e.what())});
}

} // namespace

TGlobal& TGlobal::Create()
{
    auto& inst = Instance();
    if (!inst)
        inst.reset(new TGlobal());
    return *inst;
}

void TGlobal::Destroy()
{
    Instance().reset();
}

bool TGlobal::Exists()
{
    return Instance() != nullptr;
}

TGlobal& Global()
{
    auto& inst = Instance();
    if (!inst)
        throw std::logic_error("[Global] The global object does not exist");
    return *inst;
}

TGlobal::TGlobal()
{
    ExchangeProjectFile(std::make_unique<TTumbralFile>());
}

std::unique_ptr<TTumbralFile> TGlobal::ExchangeProjectFile(std::unique_ptr<TTumbralFile> next)
{
    if (!next)
        throw std::logic_error("[Global] A project file is required");
    std::unique_ptr<TTumbralFile> previous = std::move(m_projectFile);
    if (previous) {
        // The windows' hooks belong to the place of the project, not to one file.
        next->OnProgress = previous->OnProgress;
        next->OnModified = previous->OnModified;
        previous->OnNotify = nullptr;
    }
    m_projectFile = std::move(next);
    m_projectFile->OnNotify = [this](TTumbralFile* file, const std::string& event) {
        NotifyObservers(file, event);
    };
    return previous;
}

TGlobal::~TGlobal()
{
    m_observers.clear();
    m_projectFile->OnNotify = nullptr;
    m_projectFile.reset();
    m_globalDb.reset();
}

std::string TGlobal::GetConfigDir(bool create)
{
    return ::GetConfigDir(create);
}

std::string TGlobal::ProgramDir()
{
    return GetProgramDir();
}

void TGlobal::OpenGlobalDatabase()
{
    std::lock_guard<std::recursive_mutex> guard(m_settingsLock);
    if (m_globalDb && m_globalDb->IsConnected())
        return;
    const std::string dir = GetConfigDir(true);
    const std::string path = dir + kGlobalFileName;
    TDirectoryLock serial(dir);
    std::unique_ptr<TMinDatabase_Sqlite3> db;
    std::string damagedCopy;
    try {
        if (!FileExists(path))
            BuildGlobalFile(dir, path);
        db = OpenGlobalFile(path);
        bool whole = HasSchema(*db, kExpectedSchema, 1);
        if (whole) {
            UpgradeFromVersionRow(*db, ExpandResource("global_upgrade.sql"), "DatabaseVersion");
            whole = HasSchema(*db, kExpectedSchema);
        }
        if (!whole) {
            // A file without the tables (a first run killed before this version built its file
            // beside, or a file that is no database) can only be made anew; the user's old
            // copy is kept.
            db.reset();
            damagedCopy = SetAside(path);
            BuildGlobalFile(dir, path);
            db = OpenGlobalFile(path);
        }
        db->Commit();
    } catch (const EMinDatabaseError& e) {
        throw GlobalDatabaseError(path, e);
    }
    m_globalDb = std::move(db);
    if (!damagedCopy.empty())
        PostNotice(Translate("Warning"),
                   TumbralFormat(Translate("Notice_GlobalDatabaseRebuilt"), {path, damagedCopy}));
}

template <class F>
auto TGlobal::OnGlobalDatabase(F&& work)
{
    std::lock_guard<std::recursive_mutex> guard(m_settingsLock);
    OpenGlobalDatabase();
    try {
        return work(*m_globalDb);
    } catch (const EMinDatabaseError& e) {
        throw GlobalDatabaseError(m_globalDb->FileName(), e);
    }
}

TMinDatabase_Sqlite3& TGlobal::GlobalDatabase()
{
    std::lock_guard<std::recursive_mutex> guard(m_settingsLock);
    OpenGlobalDatabase();
    return *m_globalDb;
}

std::string TGlobal::GetSetting(const std::string& name)
{
    return OnGlobalDatabase([&](TMinDatabase_Sqlite3& db) {
        auto q = db.CreateQuery();
        q->SetSQL("select info_value from info where info_name = :name");
        q->Prepare();
        q->GetParamByName("name").SetAsUTF8String(name);
        q->Open();
        std::string value = q->Next() ? q->GetField(0).AsUTF8String() : std::string();
        q->Close();
        if (AutoCommitSettings)
            db.Commit();
        return value;
    });
}

void TGlobal::SetSetting(const std::string& name, const std::string& value)
{
    OnGlobalDatabase([&](TMinDatabase_Sqlite3& db) {
        auto q = db.CreateQuery();
        if (!value.empty()) {
            q->SetSQL("insert or replace into info(info_name,info_value) values(:AName,:AValue)");
            q->Prepare();
            q->GetParamByName("AName").SetAsUTF8String(name);
            q->GetParamByName("AValue").SetAsUTF8String(value);
        } else {
            q->SetSQL("delete from info where info_name = :AName");
            q->Prepare();
            q->GetParamByName("AName").SetAsUTF8String(name);
        }
        q->Execute();
        q->Close();
        if (AutoCommitSettings)
            db.Commit();
    });
}

void TGlobal::BeginSettings()
{
    m_settingsLock.lock();
    try {
        OpenGlobalDatabase();
        m_globalDb->GetDefaultTransaction()->StartTransaction();
    } catch (...) {
        // The lock is held until CommitSettings: a failed start must not keep it.
        m_settingsLock.unlock();
        throw;
    }
    AutoCommitSettings = false;
}

void TGlobal::CommitSettings()
{
    AutoCommitSettings = true;
    try {
        m_globalDb->Commit();
    } catch (...) {
        m_settingsLock.unlock();
        throw;
    }
    m_settingsLock.unlock();
}

void TGlobal::AddObserver(const void* owner, TObserver handler)
{
    for (auto& o : m_observers)
        if (o.first == owner)
            return;
    m_observers.emplace_back(owner, std::move(handler));
}

void TGlobal::RemoveObserver(const void* owner)
{
    m_observers.erase(std::remove_if(m_observers.begin(),
                                     m_observers.end(),
                                     [owner](const auto& o) { return o.first == owner; }),
                      m_observers.end());
}

void TGlobal::NotifyObservers(TTumbralFile* file, const std::string& event)
{
    // A snapshot: handlers may add or remove observers (themselves included) while called.
    auto snapshot = m_observers;
    for (auto& o : snapshot) {
        bool stillThere = std::any_of(m_observers.begin(), m_observers.end(), [&](const auto& x) {
            return x.first == o.first;
        });
        if (stillThere && o.second)
            o.second(file, event);
    }
}

void TGlobal::ShowProgress(const std::string& caption)
{
    GlobalProgress().Show(caption);
    GlobalProgress().SetPercent(0);
}

void TGlobal::SetProgress(int percent)
{
    GlobalProgress().SetPercent(percent);
}

void TGlobal::SetAbortHandler(std::function<void()> handler)
{
    GlobalProgress().SetAbortHandler(std::move(handler));
}

void TGlobal::HideProgress()
{
    GlobalProgress().SetAbortHandler(nullptr);
    GlobalProgress().Hide();
    GlobalProgress().ProcessEvents();
}

APresets TGlobal::ListPresets(const std::string& identifier)
{
    APresets list = OnGlobalDatabase([&](TMinDatabase_Sqlite3& db) {
        APresets saved;
        auto q = db.CreateQuery();
        if (!identifier.empty()) {
            // Rows saved under the old class name of the generic in-line type belong to it too.
            q->SetSQL("select * from preset where preset_class = :preset_class or preset_class = "
                      ":old_class order by preset_name");
            q->Prepare();
            q->GetParamByName("preset_class").SetAsUTF8String(identifier);
            q->GetParamByName("old_class")
                .SetAsUTF8String(identifier == kGenericInline ? kOldGenericInline : identifier);
        } else {
            q->SetSQL("select * from preset order by preset_name");
        }
        q->Open();
        while (q->Next()) {
            RPreset p = PresetFromRow(*q);
            // Built-in ids (and any id that is not a saved one) belong to the program's own list.
            if (p.Id <= 0 || FindPresetIndex(p.Id) >= 0)
                continue;
            saved.push_back(std::move(p));
        }
        q->Close();
        return saved;
    });
    for (const auto& p : BuiltInPresets())
        if (identifier.empty() || p.Identifier == identifier)
            list.push_back(p);
    return list;
}

std::vector<std::pair<std::string, int64_t>> TGlobal::PresetItems(const std::string& identifier)
{
    std::vector<std::pair<std::string, int64_t>> items;
    for (const auto& p : ListPresets(identifier))
        items.emplace_back(p.Name, p.Id);
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return Lower(a.first) < Lower(b.first);
    });
    return items;
}

bool TGlobal::GetPreset(int64_t id, RPreset& preset)
{
    std::lock_guard<std::recursive_mutex> guard(m_settingsLock);
    preset = RPreset();
    int index = FindPresetIndex(id);
    if (index >= 0) {
        preset = BuiltInPresets()[index];
        return true;
    }
    return OnGlobalDatabase([&](TMinDatabase_Sqlite3& db) {
        auto q = db.CreateQuery();
        q->SetSQL("select * from preset where preset_id = ?");
        q->Prepare();
        q->GetParam(0).SetAsInteger(id);
        q->Open();
        bool found = q->Next();
        if (found)
            preset = PresetFromRow(*q);
        q->Close();
        return found;
    });
}

bool TGlobal::InsertPreset(RPreset& preset)
{
    std::lock_guard<std::recursive_mutex> guard(m_settingsLock);
    if (preset.Identifier.empty() || preset.Name.empty() || preset.Data.empty())
        return false;
    int64_t id = OnGlobalDatabase([&](TMinDatabase_Sqlite3& db) {
        auto q = db.CreateQuery();
        q->SetSQL("insert into preset(preset_name, preset_class, preset_data) "
                  "values(:preset_name, :preset_class, :preset_data)");
        q->Prepare();
        q->GetParamByName("preset_name").SetAsUTF8String(preset.Name);
        q->GetParamByName("preset_class").SetAsUTF8String(preset.Identifier);
        q->GetParamByName("preset_data").SetAsUTF8String(preset.Data);
        q->Execute();
        // The id comes from the insert itself: a max() by name could name another row.
        int64_t newId = db.LastInsertRowId();
        q->Close();
        db.Commit();
        return newId;
    });
    if (id <= 0)
        return false;
    preset.Id = id;
    return true;
}

void TGlobal::DeletePreset(int64_t id)
{
    OnGlobalDatabase([&](TMinDatabase_Sqlite3& db) {
        auto q = db.CreateQuery();
        q->SetSQL("delete from preset where preset_id = ?");
        q->Prepare();
        q->GetParam(0).SetAsInteger(id);
        q->Execute();
        q->Close();
        db.Commit();
    });
}

std::vector<RHardwareGroup> TGlobal::ListHardwareGroups()
{
    return OnGlobalDatabase([&](TMinDatabase_Sqlite3& db) {
        std::vector<RHardwareGroup> groups;
        auto q = db.CreateQuery();
        q->SetSQL("select hardware_group_id, hardware_group_name from hardware_group order by 2");
        q->Open();
        while (q->Next())
            groups.push_back({q->GetField(0).AsInteger(), q->GetField(1).AsUTF8String()});
        q->Close();
        return groups;
    });
}

std::string TGlobal::ReadHardwareGroup(int64_t id)
{
    return OnGlobalDatabase([&](TMinDatabase_Sqlite3& db) {
        auto q = db.CreateQuery();
        q->SetSQL("select hardware_group_txt from hardware_group where hardware_group_id = ?");
        q->Prepare();
        q->GetParam(0).SetAsInteger(id);
        q->Open();
        std::string text = q->Next() ? q->GetField(0).AsUTF8String() : std::string();
        q->Close();
        return text;
    });
}

int64_t TGlobal::SaveHardwareGroup(int64_t id, const std::string& name, const std::string& text)
{
    return OnGlobalDatabase([&](TMinDatabase_Sqlite3& db) {
        auto q = db.CreateQuery();
        if (id == 0) {
            q->SetSQL("insert into hardware_group(hardware_group_name, hardware_group_txt) "
                      "values(:name, :txt)");
        } else {
            q->SetSQL("update hardware_group set hardware_group_name=:name, "
                      "hardware_group_txt=:txt where hardware_group_id = :id");
        }
        q->Prepare();
        q->GetParamByName("name").SetAsUTF8String(name);
        q->GetParamByName("txt").SetAsUTF8String(text);
        if (id != 0)
            q->GetParamByName("id").SetAsInteger(id);
        q->Execute();
        int64_t newId = db.LastInsertRowId();
        q->Close();
        db.Commit();
        return id == 0 ? newId : id;
    });
}

void TGlobal::DeleteHardwareGroup(int64_t id)
{
    OnGlobalDatabase([&](TMinDatabase_Sqlite3& db) {
        auto q = db.CreateQuery();
        q->SetSQL("delete from hardware_group where hardware_group_id = ?");
        q->Prepare();
        q->GetParam(0).SetAsInteger(id);
        q->Execute();
        q->Close();
        db.Commit();
    });
}
