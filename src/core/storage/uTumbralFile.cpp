#include "core/storage/uTumbralFile.h"

#include "core/common/TumbralTranslate.h"
#include "core/common/uPlatform.h"
#include "core/common/uProgress.h"
#include "core/common/uResources.h"
#include "core/common/uTumbralException.h"
#include "core/engine/uSystemType.h"
#include "core/storage/uMinScript.h"
#include "core/storage/uMinSqlite3.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kMemory = ":memory:";
// Files newer than this program refuse to open.
const char* const kAppVersion = "2023";

// A fresh GUID as four 32-bit words, each in base 36 with its least significant digit first.
std::string NewProjectUUID()
{
    static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::array<uint32_t, 4> words{};
    std::random_device rd;
    for (auto& w : words)
        w = rd();
    // Version 4, variant 1, as any random GUID carries.
    words[1] = (words[1] & 0x0FFFFFFFu) | 0x40000000u;
    words[2] = (words[2] & 0xFFFFFF3Fu) | 0x00000080u;
    std::string out;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i)
            out += '-';
        uint32_t w = words[i];
        while (w) {
            out += kDigits[w % 36];
            w /= 36;
        }
    }
    return out;
}

std::string FailedToSaveAs(const std::string& name, const std::string& cause)
{
    std::string msg = "[TTumbralFile.SaveAS] " + TumbralFormat(Translate("FailedToSaveAs"), {name});
    if (!cause.empty())
        msg += "\r\n" + cause;
    return msg;
}

// The name a save writes its copy under, beside the file, before renaming it into place.
std::string SaveCopyPrefix(const std::string& fileName)
{
    return "." + fileName + ".saving-";
}

// Removes copies left beside a file by saves that never finished (a killed process). Only the
// holder of the file's lock calls this, and only it saves to that file.
void RemoveStaleSaveCopies(const std::string& name)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path target = fs::weakly_canonical(fs::path(name), ec);
    if (ec)
        return;
    fs::path dir = target.parent_path();
    std::string prefix = SaveCopyPrefix(target.filename().string());
    for (const auto& entry : fs::directory_iterator(dir.empty() ? fs::path(".") : dir, ec)) {
        std::string leaf = entry.path().filename().string();
        // The copy itself, or the journal SQLite kept beside it while writing.
        bool copy = leaf.size() == prefix.size() + 6
                    || (leaf.size() == prefix.size() + 14 && leaf.ends_with("-journal"));
        if (copy && leaf.compare(0, prefix.size(), prefix) == 0 && entry.is_regular_file(ec)
            && !entry.is_symlink(ec))
            fs::remove(entry.path(), ec);
    }
}

bool SameWord(const std::string& text, const char* word)
{
    size_t n = std::strlen(word);
    if (text.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != word[i])
            return false;
    return true;
}

// True for a column default that is a plain value: a number, a quoted text, a blob literal,
// NULL, TRUE, FALSE or the current time. Anything else is an expression.
bool IsPlainDefault(const std::string& text)
{
    if (text.empty())
        return true;
    for (const char* word :
         {"NULL", "TRUE", "FALSE", "CURRENT_TIME", "CURRENT_DATE", "CURRENT_TIMESTAMP"})
        if (SameWord(text, word))
            return true;
    // A quoted text or blob: every quote inside it is doubled.
    size_t start = (text[0] == 'x' || text[0] == 'X') && text.size() > 1 && text[1] == '\'';
    if (text[start] == '\'') {
        for (size_t i = start + 1; i < text.size(); ++i) {
            if (text[i] != '\'')
                continue;
            if (i + 1 == text.size())
                return true;
            if (text[i + 1] != '\'')
                return false;
            ++i;
        }
        return false;
    }
    // A number, signed or not, decimal or hexadecimal.
    size_t i = (text[0] == '+' || text[0] == '-') ? 1 : 0;
    if (i == text.size() || !(std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.'))
        return false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        bool exponentSign = (c == '+' || c == '-') && (text[i - 1] == 'e' || text[i - 1] == 'E');
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && !exponentSign)
            return false;
    }
    return true;
}

// A project file holds plain tables, their columns with plain defaults, and indexes on columns.
// SQL stored in the schema (a view, a trigger, a computed column, an expression as a default
// or in an index) would run inside the program's own reads and writes: a view over a recursive
// query never ends, and a computed column can make every row read allocate a gigabyte. Such a
// file comes from another tool or a hostile hand; the name of the first such object is
// returned, or "" when there is none.
std::string ForeignSqlObject(TMinDatabase_Sqlite3& db)
{
    auto q = db.CreateQuery();
    q->SetSQL("select name from sqlite_master where type in ('view', 'trigger') order by name");
    q->Open();
    if (q->Next())
        return q->GetField(0).AsUTF8String();
    q->SetSQL("select m.name, c.name, c.hidden, c.dflt_value from sqlite_master m"
              " join pragma_table_xinfo(m.name) c where m.type = 'table' order by 1, c.cid");
    q->Open();
    while (q->Next()) {
        int64_t hidden = q->GetField(2).AsInteger();
        if (hidden == 2 || hidden == 3 || !IsPlainDefault(q->GetField(3).AsUTF8String()))
            return q->GetField(0).AsUTF8String() + "." + q->GetField(1).AsUTF8String();
    }
    q->SetSQL("select i.name from sqlite_master m join pragma_index_list(m.name) i"
              " where m.type = 'table' and (i.partial or exists (select 1 from"
              " pragma_index_xinfo(i.name) x where x.cid = -2)) order by 1");
    q->Open();
    if (q->Next())
        return q->GetField(0).AsUTF8String();
    return {};
}

// Refuses a file whose schema runs SQL of its own (above). CHECK constraints, which no pragma
// lists, are switched off instead: the program makes none, and they would run on its writes.
void CheckSchemaRunsNoSql(TMinDatabase_Sqlite3& db, const std::string& name)
{
    std::string object = ForeignSqlObject(db);
    if (!object.empty())
        throw TTumbralException(
            "ERROR_FileDamaged",
            {name, TumbralFormat(Translate("ERROR_FileHoldsForeignSql"), {object})});
    db.ExecSQL("pragma ignore_check_constraints = on");
}

// A file damaged inside (a broken disk, a copy cut short, another program's bad write) is not
// worked on (checked after CheckSchemaRunsNoSql, which keeps the check from running a file's
// CHECK constraints): the program's own writes to a damaged tree can lose further rows, and a save
// would replace the file, which recovery tools may still read, by a worse copy.
void CheckIntact(TMinDatabase_Sqlite3& db, const std::string& name)
{
    auto q = db.CreateQuery();
    // The whole check, indexes included: a damaged index alone made a copy of the file read
    // other info rows than the project had shown.
    q->SetSQL("pragma integrity_check(1)");
    q->Open();
    std::string result = q->Next() ? q->GetField(0).AsUTF8String() : std::string();
    q->Close();
    if (result == "ok")
        return;
    // The first problem, without the line that names the schema ("*** in database main ***").
    if (result.starts_with("***") && result.find('\n') != std::string::npos)
        result.erase(0, result.find('\n') + 1);
    throw TTumbralException("ERROR_FileDamaged", {name, result});
}

void SyncDirectory(const std::string& dir)
{
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

} // namespace

TTumbralFile::TTumbralFile()
    : m_database(std::make_unique<TMinDatabase_Sqlite3>())
{}

TTumbralFile::~TTumbralFile()
{
    OnNotify = nullptr;
    if (m_systemType && m_database->IsConnected()) {
        try {
            FlushPendingSaves();
            m_systemType->SaveSettings();
        } catch (...) {
            // Nothing can be reported from here; the project is going away.
        }
    }
    m_systemType.reset();
    m_database.reset();
    Unlock();
}

bool TTumbralFile::IsOpen() const
{
    return m_database && m_database->IsConnected() && m_loaded;
}

bool TTumbralFile::HasRealFile() const
{
    return !m_fileName.empty() && m_fileName != kMemory;
}

void TTumbralFile::CheckOpen()
{
    if (!m_database->IsConnected())
        throw TTumbralException("FileNotOpen", {m_database->FileName()});
}

void TTumbralFile::SetModified()
{
    m_modified = true;
    if (OnModified)
        OnModified(this);
}

bool TTumbralFile::Modified()
{
    FlushPendingSaves();
    return m_modified;
}

void TTumbralFile::SetProgress(int percent)
{
    if (OnProgress)
        OnProgress(this, percent);
    GlobalProgress().SetPercent(percent);
}

void TTumbralFile::Notify(const std::string& event)
{
    if (OnNotify)
        OnNotify(this, event);
}

void TTumbralFile::ExecWrite(const std::string& sql, std::initializer_list<int64_t> ids)
{
    auto q = m_database->CreateQuery();
    q->SetSQL(sql);
    q->Prepare();
    int i = 0;
    for (int64_t id : ids)
        q->GetParam(i++).SetAsInteger(id);
    q->Execute();
    q->Close();
    Commit();
}

void TTumbralFile::Commit()
{
    if (m_bulkDepth == 0)
        m_database->Commit();
}

void TTumbralFile::BeginBulk()
{
    CheckOpen();
    if (m_bulkDepth++ == 0) {
        m_database->Commit();
        m_database->GetDefaultTransaction()->StartTransaction();
    }
}

void TTumbralFile::EndBulk(bool commit)
{
    if (m_bulkDepth == 0)
        return;
    if (--m_bulkDepth > 0)
        return;
    auto* t = m_database->GetDefaultTransaction();
    if (commit) {
        t->Commit();
    } else {
        t->Rollback();
        // Stampings made inside are gone from the file: the caches must not keep them.
        DropStampingCaches();
    }
}

void TTumbralFile::AddPendingSaver(const void* owner, std::function<void()> flush)
{
    RemovePendingSaver(owner);
    m_pendingSavers.emplace_back(owner, std::move(flush));
}

void TTumbralFile::RemovePendingSaver(const void* owner)
{
    m_pendingSavers.erase(std::remove_if(m_pendingSavers.begin(),
                                         m_pendingSavers.end(),
                                         [owner](const auto& p) { return p.first == owner; }),
                          m_pendingSavers.end());
}

void TTumbralFile::FlushPendingSaves()
{
    if (!m_database->IsConnected())
        return;
    auto savers = m_pendingSavers;
    for (auto& s : savers)
        if (s.second)
            s.second();
}

// Holds the file from before its copy into memory until the project closes or is saved
// elsewhere. Another instance's save renames its new file onto the name while it holds the old
// one, so a lock taken on a file opened just before that rename holds a file nobody reads any
// more: the name must still reach the locked file, else the new one is tried.
void TTumbralFile::Lock(const std::string& name)
{
    Unlock();
    if (name == kMemory)
        return;
    constexpr int kAttempts = 5;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        int fd = open(name.c_str(), O_RDWR | O_CLOEXEC);
        struct stat st = {};
        if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            if (fd >= 0)
                close(fd);
            throw TTumbralException("ERROR_FileLocked", {name});
        }
        m_lockHandle = fd;
        if (OnOpenStep)
            OnOpenStep("opened");
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            Unlock();
            throw TTumbralException("ERROR_FileLocked", {name});
        }
        if (IsLockedFile(name))
            return;
        Unlock();
    }
    throw TTumbralException("ERROR_FileLocked", {name});
}

void TTumbralFile::Unlock()
{
    if (m_lockHandle >= 0) {
        close(m_lockHandle);
        m_lockHandle = -1;
    }
}

void TTumbralFile::ClearTables()
{
    m_loaded = false;
    m_keyTable.Clear();
    m_lockTable.Clear();
    m_keyLocks.clear();
    m_hardware.clear();
    m_keyLocksByKey.clear();
    m_keyLocksByLock.clear();
    m_hardwareById.clear();
    m_hardwareByPart.clear();
    m_jobs.clear();
    DropStampingCaches();
    m_defaultHardwareId = 0;
    m_batchMode = false;
    m_currentRelease = 0;
}

void TTumbralFile::Close()
{
    Notify("Close");
    m_pendingSavers.clear();
    // Dropping the system type saves its settings while the database is still there. That
    // database is dropped next, so a save that fails (a damaged page of the file) must not stop
    // the close: the project would stay half open, locked, and no other could be opened.
    try {
        SetSystemType(nullptr);
    } catch (const std::exception&) {
        m_systemType.reset();
    }
    m_bulkDepth = 0;
    if (m_database->IsConnected())
        m_database->Close();
    Unlock();
    ClearTables();
    m_fileName.clear();
    m_modified = false;
}

void TTumbralFile::OpenFile(const std::string& name)
{
    Close();
    try {
        // The lock stays from here on: no other instance can save the file between this
        // instance's copy and its own save.
        Lock(name);
        if (OnOpenStep)
            OnOpenStep("locked");
        {
            TMinDatabase_Sqlite3 source;
            source.AutoTransaction = false;
            source.SetFileName(name);
            source.Open();
            sqlite3* memory = source.CopyTo(kMemory);
            if (!memory)
                throw EMinDatabaseError("[TTumbralFile.OpenFile] Failed to load into memory");
            m_database = std::make_unique<TMinDatabase_Sqlite3>(memory);
            m_database->SetFileName(kMemory);
        }
        m_fileName = name;
        RemoveStaleSaveCopies(name);
        CheckSchemaRunsNoSql(*m_database, name);
        CheckIntact(*m_database, name);

        std::string minApp = GetInfo("MinAppVersion");
        if (minApp > kAppVersion)
            throw TTumbralException("ERROR_MinAppVersion", {minApp});

        try {
            UpgradeFromVersionRow(*m_database,
                                  ExpandResource("project_upgrade.sql"),
                                  "FileVersion",
                                  [this](int) { SetModified(); });
        } catch (const EMinDatabaseError& e) {
            // A schema the upgrade does not fit (a version row lower than the tables, a table
            // changed by hand): the file is damaged, whatever the statement said.
            throw TTumbralException("ERROR_FileDamaged", {name, PlainErrorText(e.what())});
        }
        LoadFile();
        // Settings the system type scheduled for saving while it loaded are no change of the
        // user's: write them now so they cannot mark the fresh project modified later.
        FlushPendingSaves();
        m_modified = false;
    } catch (...) {
        ResetClosed();
        throw;
    }
}

void TTumbralFile::ResetClosed()
{
    // The system type goes without saving: it belongs to a project that never opened.
    m_pendingSavers.clear();
    m_systemType.reset();
    m_bulkDepth = 0;
    m_database = std::make_unique<TMinDatabase_Sqlite3>();
    Unlock();
    ClearTables();
    m_fileName.clear();
    m_modified = false;
}

void TTumbralFile::NewFile(const std::string& name)
{
    Close();
    m_currentRelease = 0;
    try {
        m_database = std::make_unique<TMinDatabase_Sqlite3>();
        m_database->SetFileName(name);
        m_database->CreateDatabase();
        RunCreationScript(*m_database, ExpandResource("project_create.sql"));
        m_database->Commit();
        SetModified();
        m_fileName = m_database->FileName();
        m_loaded = true;
        SetInfo("UUID", NewProjectUUID());
        SelectSystemType("Inline_Generic");
    } catch (...) {
        ResetClosed();
        throw;
    }
    Notify("Open");
}

void TTumbralFile::LoadFile()
{
    std::string stored = GetInfo("SystemType");
    if (!stored.empty() && FindSystemTypeClass(stored))
        SelectSystemType(stored);
    if (!m_systemType && stored.empty() && FindSystemTypeClass("Inline_Generic"))
        SelectSystemType("Inline_Generic");
    if (!m_systemType || (!stored.empty() && m_systemType->Identifier() != stored))
        throw TTumbralException("ERROR_UnknownSystemType", {stored});
    m_systemType->LoadSettings();

    LoadHardware();
    LoadData();
    m_loaded = true;
    m_systemType->UpdateControlsEnabled();
    // The tables may have changed behind the caches (a roll-back, a recreated system).
    DropStampingCaches();
    LoadJobs();

    m_systemType->RecalculateAllPinnings();
    Notify("Open");
}

int TTumbralFile::WriteDatabaseTo(const std::string& name)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // Write beside the real file when the name is a symbolic link, so the link stays.
    fs::path target = fs::path(name);
    if (fs::is_symlink(target, ec)) {
        fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec)
            target = resolved;
    }
    fs::path dir = target.parent_path();
    if (dir.empty())
        dir = ".";
    // A fresh name beside the file; created with the usual permissions (the umask applies).
    const std::string prefix = (dir / SaveCopyPrefix(target.filename().string())).string();
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::string tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = prefix;
        for (int i = 0; i < 6; ++i)
            tmp += kChars[random() % (sizeof kChars - 1)];
        fd = open(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        throw EMinDatabaseError(FailedToSaveAs(name, std::strerror(errno)));
    close(fd);
    int lockFd = -1;
    auto removeTemp = [&]() {
        if (lockFd >= 0)
            close(lockFd);
        std::remove(tmp.c_str());
        std::remove((tmp + "-journal").c_str());
    };
    try {
        sqlite3* copy = m_database->CopyTo(tmp);
        if (!copy)
            throw EMinDatabaseError(FailedToSaveAs(name, {}));
        if (sqlite3_close(copy) != SQLITE_OK) {
            sqlite3_close_v2(copy);
            throw EMinDatabaseError(FailedToSaveAs(name, {}));
        }

        lockFd = open(tmp.c_str(), O_RDWR | O_CLOEXEC);
        if (lockFd < 0)
            throw EMinDatabaseError(FailedToSaveAs(name, std::strerror(errno)));
        // Keep the permissions of the file being replaced.
        struct stat replaced = {};
        if (stat(target.c_str(), &replaced) == 0 && fchmod(lockFd, replaced.st_mode & 07777) != 0)
            throw EMinDatabaseError(FailedToSaveAs(name, std::strerror(errno)));
        if (fsync(lockFd) != 0)
            throw EMinDatabaseError(FailedToSaveAs(name, std::strerror(errno)));
        // The lock is taken before the copy gets the file's name, so no other instance can
        // open the new file between the rename and our lock.
        if (flock(lockFd, LOCK_EX | LOCK_NB) != 0)
            throw EMinDatabaseError(FailedToSaveAs(name, std::strerror(errno)));
        if (OnBeforeReplace)
            OnBeforeReplace(tmp);
        if (std::rename(tmp.c_str(), target.c_str()) != 0)
            throw EMinDatabaseError(FailedToSaveAs(name, std::strerror(errno)));
        SyncDirectory(dir.string());
    } catch (const EMinDatabaseError& e) {
        removeTemp();
        std::string what = e.what();
        if (what.rfind("[TTumbralFile.SaveAS]", 0) == 0)
            throw;
        throw EMinDatabaseError(FailedToSaveAs(name, what));
    } catch (...) {
        removeTemp();
        throw;
    }
    return lockFd;
}

void TTumbralFile::SaveAS(const std::string& name)
{
    if (name == m_fileName && name != kMemory)
        return;
    CheckOpen();
    FlushPendingSaves();
    m_database->Commit();
    if (name == kMemory) {
        sqlite3* copy = m_database->CopyTo(kMemory);
        if (!copy)
            throw EMinDatabaseError(FailedToSaveAs(name, {}));
        auto db = std::make_unique<TMinDatabase_Sqlite3>(copy);
        db->SetFileName(kMemory);
        m_database = std::move(db);
        Unlock();
        m_fileName = name;
        m_modified = false;
        return;
    }
    // Never overwrite a file that another running instance holds. The file we hold ourselves
    // (reached by another spelling of its path) is ours to replace.
    int probe = -1;
    if (FileExists(name) && !IsLockedFile(name)) {
        probe = open(name.c_str(), O_RDWR | O_CLOEXEC);
        if (probe < 0 || flock(probe, LOCK_EX | LOCK_NB) != 0) {
            if (probe >= 0)
                close(probe);
            throw TTumbralException("ERROR_FileLocked", {name});
        }
    }
    int newLock = -1;
    try {
        newLock = WriteDatabaseTo(name);
    } catch (...) {
        if (probe >= 0)
            close(probe);
        throw;
    }
    if (probe >= 0)
        close(probe);
    Unlock();
    m_lockHandle = newLock;
    m_fileName = name;
    m_modified = false;
}

void TTumbralFile::Save()
{
    CheckOpen();
    if (!HasRealFile())
        throw EMinDatabaseError("[TTumbralFile.Save] The project has no file yet");
    FlushPendingSaves();
    m_database->Commit();
    int newLock = WriteDatabaseTo(m_fileName);
    // The file was replaced: the lock moves to the new one.
    Unlock();
    m_lockHandle = newLock;
    m_modified = false;
}

bool TTumbralFile::IsLockedFile(const std::string& name) const
{
    struct stat held = {};
    struct stat other = {};
    return m_lockHandle >= 0 && fstat(m_lockHandle, &held) == 0 && stat(name.c_str(), &other) == 0
           && held.st_dev == other.st_dev && held.st_ino == other.st_ino;
}

std::string TTumbralFile::GetInfo(const std::string& name)
{
    CheckOpen();
    auto q = m_database->CreateQuery();
    q->SetSQL("select info_value from info where info_name = ?");
    q->Prepare();
    q->GetParam(0).SetAsUTF8String(name);
    q->Open();
    std::string value = q->Next() ? q->GetField(0).AsUTF8String() : std::string();
    q->Close();
    return value;
}

bool TTumbralFile::IsProgramInfo(const std::string& name)
{
    return name == "FileVersion" || name == "DatabaseVersion" || name == "MinAppVersion";
}

void TTumbralFile::SetInfo(const std::string& name, const std::string& value)
{
    // The upgrade trusts these rows: a lowered "FileVersion" would make it run again over tables
    // that already have its columns, and the file would no longer open.
    if (IsProgramInfo(name))
        throw TTumbralException("ERROR_ProgramInfoRow", {name});
    SetProgramInfo(name, value);
}

void TTumbralFile::SetProgramInfo(const std::string& name, const std::string& value)
{
    // A stored identifier no class has would make the file unopenable: refuse it first.
    if (name == "SystemType" && !value.empty() && !FindSystemTypeClass(value))
        throw EMinDatabaseError("Invalid System Identifier \"" + value + "\"");
    CheckOpen();
    if (GetInfo(name) == value)
        return;
    if (name == "SystemType")
        CheckSystemTypeChange(value);
    auto q = m_database->CreateQuery();
    if (value.empty()) {
        q->SetSQL("delete from info where info_name = :info_name");
        q->Prepare();
        q->GetParamByName("info_name").SetAsUTF8String(name);
    } else {
        q->SetSQL("replace into info(info_name,info_value) values(:info_name,:info_value)");
        q->Prepare();
        q->GetParamByName("info_name").SetAsUTF8String(name);
        q->GetParamByName("info_value").SetAsUTF8String(value);
    }
    q->Execute();
    q->Close();
    Commit();
    SetModified();
    if (name == "SystemType")
        SelectSystemType(value);
}

std::vector<RNameValue> TTumbralFile::GetAllInfo()
{
    CheckOpen();
    std::vector<RNameValue> rows;
    auto q = m_database->CreateQuery();
    q->SetSQL("select info_name, info_value from info order by 1");
    q->Open();
    while (q->Next())
        rows.push_back({q->GetField(0).AsUTF8String(), q->GetField(1).AsUTF8String()});
    q->Close();
    return rows;
}

void TTumbralFile::SetSystemType(std::unique_ptr<TSystemType> systemType)
{
    if (systemType.get() == m_systemType.get())
        return;
    if (m_systemType) {
        // Destructors never write: the type's settings are saved here, before it goes.
        if (m_database->IsConnected()) {
            FlushPendingSaves();
            m_systemType->SaveSettings();
        }
        RemovePendingSaver(m_systemType.get());
        m_systemType.reset();
    }
    m_systemType = std::move(systemType);
    if (m_systemType && m_database->IsConnected())
        SetInfo("SystemType", m_systemType->Identifier());
}

// A released system keeps its hardware family: the release's cuts and pinnings follow its rules.
void TTumbralFile::CheckSystemTypeChange(const std::string& identifier)
{
    if (!m_systemType || m_systemType->Identifier() == identifier || !m_database->IsConnected())
        return;
    auto q = m_database->CreateQuery();
    q->SetSQL("select 1 from releases limit 1");
    q->Open();
    const bool released = q->Next();
    q->Close();
    if (released)
        throw TTumbralException("Error_SettingsFrozen");
}

void TTumbralFile::SelectSystemType(const std::string& identifier)
{
    if (m_systemType && m_systemType->Identifier() == identifier)
        return;
    CheckSystemTypeChange(identifier);
    const TSystemTypeClass* cls = FindSystemTypeClass(identifier);
    if (!cls) {
        if (!identifier.empty())
            throw EMinDatabaseError("Invalid System Identifier \"" + identifier + "\"");
        SetSystemType(nullptr);
        return;
    }
    SetSystemType(cls->Create(*this));
}
