#include "TestSupport.h"
#include "core/common/TumbralTranslate.h"
#include "core/common/uResources.h"
#include "core/common/uTumbralException.h"
#include "core/engine/uSystemType.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uMinScript.h"
#include "core/storage/uMinSqlite3.h"
#include "core/storage/uTumbralFile.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string Phrase(const std::string& code, const std::string& arg)
{
    return TumbralFormat(Translate(code), {arg});
}

std::string ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<no error>";
}

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Whether some other open file description holds the file's lock.
bool IsLocked(const std::string& path)
{
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool locked = flock(fd, LOCK_EX | LOCK_NB) != 0;
    close(fd);
    return locked;
}

// An info row read straight from the file on disk.
std::string InfoOnDisk(const std::string& path, const std::string& name)
{
    TMinDatabase_Sqlite3 db;
    db.AutoTransaction = false;
    db.SetFileName(path);
    db.Open();
    auto q = db.CreateQuery();
    q->SetSQL("select info_value from info where info_name = ?");
    q->Prepare();
    q->GetParam(0).SetAsUTF8String(name);
    q->Open();
    return q->Next() ? q->GetField(0).AsString() : std::string("<absent>");
}

std::vector<std::string> SaveCopiesIn(const std::string& dir)
{
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".saving-") != std::string::npos)
            found.push_back(e.path().string());
    return found;
}

// A child process that opens a project file and holds it until killed.
class THolder
{
public:
    explicit THolder(const std::string& path)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            char ok = '0';
            try {
                TTumbralFile file;
                file.OpenFile(path);
                ok = '1';
                (void)!write(fds[1], &ok, 1);
                for (;;)
                    pause();
            } catch (...) {
            }
            (void)!write(fds[1], &ok, 1);
            _exit(1);
        }
        close(fds[1]);
        char c = 0;
        m_holding = read(fds[0], &c, 1) == 1 && c == '1';
        close(fds[0]);
    }

    ~THolder()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    bool Holding() const { return m_holding; }

private:
    pid_t m_pid = -1;
    bool m_holding = false;
};

class ProjectFileTest : public ::testing::Test
{
protected:
    void TearDown() override { file().Close(); }

    static TTumbralFile& file() { return Global().ProjectFile(); }

    // A saved new project with the given info rows; the project is closed again.
    std::string SavedProject(const std::string& leaf,
                             const std::vector<std::pair<std::string, std::string>>& rows = {})
    {
        std::string path = dir + "/" + leaf;
        file().NewFile(":memory:");
        for (const auto& [name, value] : rows)
            file().SetProgramInfo(name, value);
        file().SaveAS(path);
        file().Close();
        return path;
    }

    std::string dir = FreshDir("project");
};

TEST_F(ProjectFileTest, NewProject)
{
    file().NewFile(":memory:");
    EXPECT_TRUE(file().IsOpen());
    EXPECT_EQ(file().FileName(), ":memory:");
    EXPECT_TRUE(file().Modified());
    EXPECT_EQ(file().GetInfo("FileVersion"), "7");
    EXPECT_EQ(file().GetInfo("MinAppVersion"), "2013");
    EXPECT_EQ(file().GetInfo("SystemType"), "Inline_Generic");
    ASSERT_NE(file().GetSystemType(), nullptr);
    EXPECT_EQ(file().GetSystemType()->Identifier(), "Inline_Generic");

    // Four 32-bit words in base 36, least significant digit first; the random GUID's version
    // nibble (4) is the top of the second word.
    const std::string uuid = file().GetInfo("UUID");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(uuid,
                                 m,
                                 std::regex("([0-9A-Z]{0,7})-([0-9A-Z]{1,7})-([0-9A-Z]{0,7})-"
                                            "([0-9A-Z]{0,7})")))
        << uuid;
    uint64_t word = 0;
    const std::string second = m[2].str();
    for (auto it = second.rbegin(); it != second.rend(); ++it)
        word = word * 36 + (std::isdigit(*it) ? *it - '0' : *it - 'A' + 10);
    EXPECT_LE(word, 0xFFFFFFFFu);
    EXPECT_EQ(word >> 28, 4u);

    file().NewFile(":memory:");
    EXPECT_NE(file().GetInfo("UUID"), uuid);
}

TEST_F(ProjectFileTest, InfoRows)
{
    file().NewFile(":memory:");
    EXPECT_EQ(file().GetInfo("SystemName"), "");
    file().SaveAS(":memory:");
    EXPECT_FALSE(file().Modified());

    file().SetInfo("SystemName", "Hotel \"Zur Post\"; drop table info");
    EXPECT_TRUE(file().Modified());
    EXPECT_EQ(file().GetInfo("SystemName"), "Hotel \"Zur Post\"; drop table info");

    file().SaveAS(":memory:");
    file().SetInfo("SystemName", "Hotel \"Zur Post\"; drop table info");
    EXPECT_FALSE(file().Modified()) << "an unchanged value writes nothing";

    file().SetInfo("SystemName", "");
    EXPECT_EQ(file().GetInfo("SystemName"), "");
    for (const auto& row : file().GetAllInfo())
        EXPECT_NE(row.name, "SystemName");

    // An unknown system type is refused before anything is written.
    file().SaveAS(":memory:");
    EXPECT_EQ(ErrorOf([] { file().SetInfo("SystemType", "No_Such_Type"); }),
              "Invalid System Identifier \"No_Such_Type\"");
    EXPECT_EQ(file().GetInfo("SystemType"), "Inline_Generic");
    EXPECT_EQ(file().GetSystemType()->Identifier(), "Inline_Generic");
    EXPECT_FALSE(file().Modified());

    file().Close();
    EXPECT_EQ(ErrorOf([] { file().GetInfo("SystemName"); }), Phrase("FileNotOpen", ":memory:"));
}

TEST_F(ProjectFileTest, UpgradeOfAVersionFourFile)
{
    const std::string path = dir + "/old.tmb";
    {
        TMinDatabase_Sqlite3 db;
        db.SetFileName(path);
        db.CreateDatabase();
        RunCreationScript(db,
                          "create table info (info_name text not null primary key, info_value "
                          "text)\n\n"
                          "create table keys (key_id integer not null primary key autoincrement, "
                          "key_number text, key_description text, key_profile text, key_cuts "
                          "text, key_order integer)\n\n"
                          "create index i_keys1 on keys (key_number)\n\n"
                          "create index i_keys2 on keys (key_order)\n\n"
                          "create table locks (lock_id integer not null primary key "
                          "autoincrement, lock_number text, lock_description text, lock_profile "
                          "text, lock_pinning text, lock_order integer)\n\n"
                          "create index i_locks1 on locks (lock_number)\n\n"
                          "create index i_locks2 on locks (lock_order)\n\n"
                          "create table key_lock (key_id integer not null, lock_id integer not "
                          "null, constraint pk_key_lock primary key (key_id, lock_id))\n\n"
                          "insert into info values ('FileVersion', '1')");
        EXPECT_EQ(RunUpgradeScript(db, ExpandResource("project_upgrade.sql"), "FileVersion", 1, 4),
                  4);
        db.ExecSQL("insert into keys (key_number, key_description, key_order, key_version) "
                   "values ('K1', 'Front door key', 0, 0)");
        db.ExecSQL("insert into locks (lock_number, lock_description, lock_order, lock_version) "
                   "values ('L1', 'Front door', 0, 0)");
        db.ExecSQL("insert into key_lock values (1, 1, 0)");
        db.ExecSQL("insert into info values ('SystemName', 'Old system')");
        db.Close();
    }
    ASSERT_EQ(InfoOnDisk(path, "FileVersion"), "4");
    const std::string before = Bytes(path);

    file().OpenFile(path);
    EXPECT_TRUE(file().IsOpen());
    EXPECT_EQ(file().GetInfo("FileVersion"), "7");
    EXPECT_EQ(file().GetInfo("MinVersion"), "1.0.0.0");
    EXPECT_EQ(file().GetInfo("SystemName"), "Old system");
    EXPECT_EQ(file().GetSystemType()->Identifier(), "Inline_Generic");
    ASSERT_EQ(file().KeyCount(), 1);
    ASSERT_EQ(file().LockCount(), 1);
    EXPECT_EQ(file().KeyAt(0)->key_number, "K1");
    EXPECT_EQ(file().LockAt(0)->lock_description, "Front door");
    EXPECT_TRUE(file().IsKeyLock(file().KeyAt(0)->key_id, file().LockAt(0)->lock_id));
    EXPECT_FALSE(file().Modified());
    EXPECT_EQ(Bytes(path), before) << "the file changes only when saved";

    file().Save();
    EXPECT_EQ(InfoOnDisk(path, "FileVersion"), "7");
    file().Close();
    file().OpenFile(path);
    EXPECT_EQ(file().KeyAt(0)->key_description, "Front door key");
}

TEST_F(ProjectFileTest, MinAppVersion)
{
    for (const char* version : {"2013", "", "2023"}) {
        const std::string path =
            SavedProject(std::string("ok") + version + ".tmb", {{"MinAppVersion", version}});
        EXPECT_NO_THROW(file().OpenFile(path)) << version;
        EXPECT_TRUE(file().IsOpen()) << version;
    }
    const std::string path = SavedProject("newer.tmb", {{"MinAppVersion", "2024"}});
    EXPECT_EQ(ErrorOf([&] { file().OpenFile(path); }), Phrase("ERROR_MinAppVersion", "2024"));
    EXPECT_FALSE(file().IsOpen());
    EXPECT_EQ(file().FileName(), "");
    EXPECT_FALSE(IsLocked(path));
}

TEST_F(ProjectFileTest, FailedOpenLeavesTheProjectClosed)
{
    const std::string missing = dir + "/missing.tmb";
    const std::string junk = dir + "/junk.tmb";
    std::ofstream(junk) << std::string(8192, 'j');

    file().NewFile(":memory:");
    EXPECT_EQ(ErrorOf([&] { file().OpenFile(missing); }), Phrase("ERROR_FileLocked", missing));
    EXPECT_FALSE(file().IsOpen());
    EXPECT_FALSE(fs::exists(missing));

    file().NewFile(":memory:");
    EXPECT_EQ(ErrorOf([&] { file().OpenFile(junk); }),
              "[TSqlite3Database.CopyTo](26)file is not a database");
    EXPECT_FALSE(file().IsOpen());
    EXPECT_EQ(file().FileName(), "");
    EXPECT_FALSE(file().Modified());
    EXPECT_FALSE(IsLocked(junk));
    EXPECT_EQ(file().GetSystemType(), nullptr);

    // A system type this program does not know.
    const std::string alien = SavedProject("alien.tmb");
    {
        TMinDatabase_Sqlite3 db;
        db.AutoTransaction = false;
        db.SetFileName(alien);
        db.Open();
        db.ExecSQL("update info set info_value = 'Martian' where info_name = 'SystemType'");
    }
    EXPECT_EQ(ErrorOf([&] { file().OpenFile(alien); }),
              Phrase("ERROR_UnknownSystemType", "Martian"));
    EXPECT_FALSE(file().IsOpen());
    EXPECT_FALSE(IsLocked(alien));
}

TEST_F(ProjectFileTest, LockExcludesAnotherProcess)
{
    const std::string path = SavedProject("shared.tmb");
    const std::string cli = std::string(TUMBRAL_CLI) + " info '" + path + "'";

    file().OpenFile(path);
    std::string out, err;
    EXPECT_EQ(RunCommand(cli, &out, &err), 1);
    EXPECT_NE(err.find(Phrase("ERROR_FileLocked", path)), std::string::npos) << err;
    file().Close();
    EXPECT_EQ(RunCommand(cli, &out, &err), 0) << err;
    EXPECT_NE(out.find("FileVersion=7"), std::string::npos) << out;

    // The other way round: another process holds the file.
    {
        THolder holder(path);
        ASSERT_TRUE(holder.Holding());
        file().NewFile(":memory:");
        EXPECT_EQ(ErrorOf([&] { file().OpenFile(path); }), Phrase("ERROR_FileLocked", path));
        EXPECT_FALSE(file().IsOpen());
    }
    // A holder that dies releases the file.
    EXPECT_NO_THROW(file().OpenFile(path));
}

TEST_F(ProjectFileTest, SaveAsAndSave)
{
    const std::string path = dir + "/a.tmb";
    file().NewFile(":memory:");
    file().SetInfo("SystemName", "First");
    file().SaveAS(path);
    EXPECT_EQ(file().FileName(), path);
    EXPECT_FALSE(file().Modified());
    EXPECT_TRUE(IsLocked(path));
    EXPECT_EQ(file().Database().FileName(), ":memory:") << "still working in memory";
    EXPECT_EQ(InfoOnDisk(path, "SystemName"), "First");

    file().SetInfo("SystemName", "Second");
    file().SaveAS(path); // same name: nothing happens
    EXPECT_TRUE(file().Modified());
    EXPECT_EQ(InfoOnDisk(path, "SystemName"), "First");

    // A new file gets the usual permissions; a replaced file keeps its own.
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0666 & ~mask));
    fs::permissions(path, fs::perms(0640));

    file().Save();
    EXPECT_FALSE(file().Modified());
    EXPECT_EQ(InfoOnDisk(path, "SystemName"), "Second");
    EXPECT_TRUE(IsLocked(path));
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0640));

    // Save As elsewhere moves the lock; the same file under another spelling is ours to save.
    const std::string other = dir + "/b.tmb";
    file().SaveAS(other);
    EXPECT_FALSE(IsLocked(path));
    EXPECT_TRUE(IsLocked(other));
    file().SetInfo("SystemName", "Third");
    file().SaveAS(dir + "/./b.tmb");
    EXPECT_EQ(InfoOnDisk(other, "SystemName"), "Third");
    EXPECT_TRUE(IsLocked(other));
    EXPECT_TRUE(SaveCopiesIn(dir).empty());
}

TEST_F(ProjectFileTest, SaveAsOntoAFileHeldElsewhereFails)
{
    const std::string held = SavedProject("held.tmb", {{"SystemName", "Held"}});
    const std::string mine = SavedProject("mine.tmb", {{"SystemName", "Mine"}});
    THolder holder(held);
    ASSERT_TRUE(holder.Holding());

    file().OpenFile(mine);
    file().SetInfo("SystemName", "Changed");
    EXPECT_EQ(ErrorOf([&] { file().SaveAS(held); }), Phrase("ERROR_FileLocked", held));
    EXPECT_EQ(file().FileName(), mine);
    EXPECT_TRUE(IsLocked(mine));
    EXPECT_TRUE(file().Modified());
    EXPECT_EQ(InfoOnDisk(held, "SystemName"), "Held");

    // A save that cannot write at all keeps the name and the lock as well.
    const std::string nowhere = dir + "/no-such-folder/x.tmb";
    EXPECT_EQ(ErrorOf([&] {
                  file().SaveAS(nowhere);
              }).rfind("[TTumbralFile.SaveAS] " + Phrase("FailedToSaveAs", nowhere), 0),
              0u);
    EXPECT_EQ(file().FileName(), mine);
    EXPECT_TRUE(IsLocked(mine));
    file().Save();
    EXPECT_EQ(InfoOnDisk(mine, "SystemName"), "Changed");
}

TEST_F(ProjectFileTest, InterruptedSaveKeepsThePreviousFile)
{
    const std::string path = SavedProject("precious.tmb", {{"SystemName", "Old"}});
    const std::string before = Bytes(path);

    // Failure after the copy is complete: the copy goes, the file and the lock stay.
    file().OpenFile(path);
    file().SetInfo("SystemName", "New");
    file().OnBeforeReplace = [](const std::string& copy) {
        EXPECT_GT(fs::file_size(copy), 0u);
        throw std::runtime_error("disk pulled");
    };
    EXPECT_EQ(ErrorOf([] { file().Save(); }), "disk pulled");
    file().OnBeforeReplace = nullptr;
    EXPECT_EQ(Bytes(path), before);
    EXPECT_TRUE(SaveCopiesIn(dir).empty());
    EXPECT_EQ(file().FileName(), path);
    EXPECT_TRUE(file().Modified());
    EXPECT_TRUE(IsLocked(path));
    file().Close();

    // A process killed at the worst moment: its copy is written, the rename has not happened.
    pid_t pid = fork();
    if (pid == 0) {
        try {
            TTumbralFile child;
            child.OpenFile(path);
            child.SetInfo("SystemName", "Lost");
            child.OnBeforeReplace = [](const std::string&) { raise(SIGKILL); };
            child.Save();
        } catch (...) {
        }
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(Bytes(path), before);
    EXPECT_EQ(SaveCopiesIn(dir).size(), 1u);

    // The next open finds the old content and clears the dead save's copy.
    file().OpenFile(path);
    EXPECT_EQ(file().GetInfo("SystemName"), "Old");
    EXPECT_TRUE(SaveCopiesIn(dir).empty());
}

// Another opener in the moment between taking the lock and copying the file: the lock is held
// all along, so the second opener is refused, and later sees the first one's saved change.
TEST_F(ProjectFileTest, TheLockIsHeldFromBeforeTheCopyUntilClose)
{
    const std::string path = SavedProject("two-openers.tmb");
    TTumbralFile second;
    std::string refused;
    file().OnOpenStep = [&](const std::string& step) {
        if (step == "locked")
            refused = ErrorOf([&] { second.OpenFile(path); });
    };
    file().OpenFile(path);
    file().OnOpenStep = nullptr;
    EXPECT_EQ(refused, Phrase("ERROR_FileLocked", path));
    EXPECT_FALSE(second.IsOpen());

    file().InsertKeys(-1, {"FIRST"});
    file().Save();
    EXPECT_EQ(ErrorOf([&] { second.OpenFile(path); }), Phrase("ERROR_FileLocked", path));
    file().Close();

    second.OpenFile(path);
    EXPECT_NE(second.FindKeyByNumber("FIRST"), nullptr);
    second.InsertKeys(-1, {"SECOND"});
    second.Save();
    second.Close();
    file().OpenFile(path);
    EXPECT_NE(file().FindKeyByNumber("FIRST"), nullptr);
    EXPECT_NE(file().FindKeyByNumber("SECOND"), nullptr);
}

// Another instance saves (renames its new file onto the name) after this opener opened the old
// file but before it locked it: the lock on the old file must not count.
TEST_F(ProjectFileTest, AFileSavedOntoTheNameBeforeTheLockIsTriedAnew)
{
    struct TCase
    {
        const char* what;
        bool saverCloses;
    };

    for (const TCase& c : {TCase{"the saver still holds its file", false},
                           TCase{"the saver has closed its file", true}}) {
        SCOPED_TRACE(c.what);
        const std::string path = SavedProject(std::string("race-") + (c.saverCloses ? "1" : "0"));
        TTumbralFile saver;
        saver.OpenFile(path);
        saver.SetInfo("SystemName", "Saved meanwhile");
        bool saved = false;
        file().OnOpenStep = [&](const std::string& step) {
            if (step != "opened" || saved)
                return;
            saved = true;
            saver.Save();
            if (c.saverCloses)
                saver.Close();
        };
        const std::string error = ErrorOf([&] { file().OpenFile(path); });
        file().OnOpenStep = nullptr;
        ASSERT_TRUE(saved);
        if (c.saverCloses) {
            EXPECT_EQ(error, "<no error>");
            EXPECT_EQ(file().GetInfo("SystemName"), "Saved meanwhile");
        } else {
            EXPECT_EQ(error, Phrase("ERROR_FileLocked", path));
            EXPECT_FALSE(file().IsOpen());
            EXPECT_TRUE(saver.IsOpen());
        }
        file().Close();
    }
}

TEST_F(ProjectFileTest, TheRowsThatRecordTheFormatBelongToTheProgram)
{
    file().NewFile(":memory:");
    for (const char* name : {"FileVersion", "DatabaseVersion", "MinAppVersion"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ErrorOf([&] { file().SetInfo(name, "0"); }),
                  Phrase("ERROR_ProgramInfoRow", name));
        EXPECT_EQ(ErrorOf([&] { file().SetInfo(name, ""); }), Phrase("ERROR_ProgramInfoRow", name));
    }
    EXPECT_EQ(file().GetInfo("FileVersion"), "7");
    EXPECT_EQ(file().GetInfo("MinAppVersion"), "2013");
    EXPECT_EQ(file().GetInfo("DatabaseVersion"), "");

    // The command line's "set" goes through the same refusal and leaves the file alone.
    const std::string path = SavedProject("versions.tmb");
    const std::string before = Bytes(path);
    std::string out, err;
    EXPECT_EQ(
        RunCommand(std::string(TUMBRAL_CLI) + " set '" + path + "' FileVersion 0", &out, &err), 1);
    EXPECT_NE(err.find(Phrase("ERROR_ProgramInfoRow", "FileVersion")), std::string::npos) << err;
    EXPECT_EQ(Bytes(path), before);

    // A row lowered all the same (by another program) makes the upgrade fail: the file is
    // named as damaged.
    {
        TMinDatabase_Sqlite3 db;
        db.AutoTransaction = false;
        db.SetFileName(path);
        db.Open();
        db.ExecSQL("update info set info_value = '0' where info_name = 'FileVersion'");
    }
    const std::string error = ErrorOf([&] { file().OpenFile(path); });
    EXPECT_EQ(error,
              TumbralFormat(Translate("ERROR_FileDamaged"),
                            {path, "duplicate column name: key_version"}));
    EXPECT_FALSE(file().IsOpen());
    EXPECT_FALSE(IsLocked(path));
}

} // namespace

namespace {

// Runs SQL straight on a file, as another tool would.
void ChangeFile(const std::string& path, const std::string& sql)
{
    TMinDatabase_Sqlite3 db;
    db.AutoTransaction = false;
    db.SetFileName(path);
    db.Open();
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db.Handle(), sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
}

TEST_F(ProjectFileTest, FilesWhoseSchemaRunsSqlOfItsOwnAreRefusedAsDamaged)
{
    // Each opened without a word: the view showed other part numbers, the trigger would delete
    // locks, and the computed column alone made every key read allocate what it says. A
    // recursive view (tests/fixtures/project/broken) never finished loading.
    struct Case
    {
        const char* leaf;
        const char* sql;
        const char* object;
    };

    const Case cases[] = {
        {"view.tmb",
         "alter table hardware rename to hardware_rows;"
         "create view hardware as select hardware_id, part_number || '!' as part_number,"
         " part_description from hardware_rows",
         "hardware"},
        {"trigger.tmb",
         "create trigger keep_out after insert on keys begin delete from locks; end",
         "keep_out"},
        {"computed.tmb",
         "alter table keys drop column key_description;"
         "alter table keys add column key_description as (zeroblob(100000000)) virtual",
         "keys.key_description"},
        {"default.tmb",
         "create table more(a integer, b blob default (zeroblob(100000000)))",
         "more.b"},
        {"expression-index.tmb",
         "create index i_big on locks(length(zeroblob(100000000)))",
         "i_big"},
        {"partial-index.tmb", "create index i_part on locks(lock_id) where lock_id > 0", "i_part"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.leaf);
        const std::string path = SavedProject(c.leaf);
        ChangeFile(path, c.sql);
        const std::string before = Bytes(path);
        EXPECT_EQ(ErrorOf([&] { file().OpenFile(path); }),
                  TumbralFormat(
                      Translate("ERROR_FileDamaged"),
                      {path, TumbralFormat(Translate("ERROR_FileHoldsForeignSql"), {c.object})}));
        EXPECT_FALSE(file().IsOpen());
        EXPECT_FALSE(IsLocked(path));
        EXPECT_EQ(Bytes(path), before);
    }

    // Plain defaults, as the program's own tables have them, are no SQL of their own.
    const std::string plain = SavedProject("plain-defaults.tmb");
    ChangeFile(plain,
               "create table more(a integer default -1.5e+3, b text default 'it''s',"
               " c blob default x'00ff', d default null, e default current_timestamp,"
               " f default 0x1F)");
    EXPECT_EQ(ErrorOf([&] { file().OpenFile(plain); }), "<no error>");
    file().Close();

    // A CHECK constraint, which nothing lists, is not run: here it would refuse every pinning
    // and so the load itself.
    const std::string checked = SavedProject("check.tmb");
    file().OpenFile(checked);
    RLock lock;
    lock.lock_number = "L1";
    file().InsertLock(lock);
    file().Save();
    file().Close();
    ChangeFile(checked,
               "pragma ignore_check_constraints = on;"
               "create table locks2(lock_id integer not null primary key autoincrement,"
               " lock_number text, lock_description text, lock_profile text,"
               " lock_pinning text check (lock_pinning = 'never'), lock_order integer,"
               " lock_version integer, hardware_id integer references hardware (hardware_id));"
               "insert into locks2 select * from locks; drop table locks;"
               "alter table locks2 rename to locks; update locks set lock_pinning = 'x'");
    EXPECT_EQ(ErrorOf([&] { file().OpenFile(checked); }), "<no error>");
    ASSERT_EQ(file().LockCount(), 1);
    EXPECT_EQ(file().LockAt(0)->lock_pinning, "!/!/!/!/!/!");
}

// The files of the fuzz run's seeds, the inputs it found faults with among them: every good one
// opens; every broken one opens or is refused with a message, in a moment.
TEST_F(ProjectFileTest, FuzzSeedsOpenOrAreRefused)
{
    for (const char* kind : {"good", "broken"}) {
        for (const auto& entry :
             fs::directory_iterator(std::string(TUMBRAL_FIXTURES) + "/project/" + kind)) {
            SCOPED_TRACE(entry.path().string());
            // Opened from a copy: the fixture stays as it is, whatever the open does.
            const std::string path = dir + "/" + entry.path().filename().string();
            fs::copy_file(entry.path(), path, fs::copy_options::overwrite_existing);
            std::string error;
            try {
                file().OpenFile(path);
            } catch (const TTumbralException& e) {
                error = e.what();
            } catch (const EMinDatabaseError& e) {
                error = e.what();
            }
            if (std::string(kind) == "good")
                EXPECT_EQ(error, "");
            else
                EXPECT_FALSE(file().IsOpen() && !error.empty());
            file().Close();
        }
    }
}

} // namespace

namespace {

// Found by fuzzing: a file damaged where the load does not look opened, and then its settings
// could not be saved when it closed. The close stopped half way and every later open failed
// on it.
TEST_F(ProjectFileTest, CloseCompletesWhenTheSettingsCannotBeSaved)
{
    const std::string path = SavedProject("damaged-later.tmb");
    const std::string other = SavedProject("other.tmb");
    file().OpenFile(path);
    ASSERT_NE(file().GetSystemType(), nullptr);
    file().Database().ExecSQL("drop table info");

    EXPECT_EQ(ErrorOf([&] { file().Close(); }), "<no error>");
    EXPECT_FALSE(file().IsOpen());
    EXPECT_EQ(file().GetSystemType(), nullptr);
    EXPECT_EQ(file().FileName(), "");
    EXPECT_FALSE(IsLocked(path));
    EXPECT_EQ(ErrorOf([&] { file().OpenFile(other); }), "<no error>");
    EXPECT_TRUE(file().IsOpen());
}

} // namespace

namespace {

// A release number past 32 bits was cut to them: 2^32 read as no release at all, and the
// settings the release froze could be changed again.
TEST_F(ProjectFileTest, ReleaseNumbersPast32BitsStayReleases)
{
    const struct
    {
        const char* id;
        int32_t release;
    } cases[] = {
        {"4294967296", 2147483647},
        {"2", 2},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const std::string path = SavedProject(std::string("release-") + c.id + ".tmb");
        ChangeFile(path,
                   std::string("insert into releases(release_id, release_date) values(") + c.id
                       + ", '2024-01-01')");
        file().OpenFile(path);
        EXPECT_EQ(file().CurrentRelease(), c.release);
        ASSERT_NE(file().GetSystemType(), nullptr);
        EXPECT_EQ(file().GetSystemType()->SettingsFrozen(), c.release > 0);
        file().Close();
    }
}

} // namespace

namespace {

// Found by fuzzing: files damaged inside opened, the load wrote to them, and a copy saved from
// one and opened again held other keys, locks and links than the project had shown; a copy of
// the other, with a damaged index alone, read another "MinAppVersion" and refused to open.
TEST_F(ProjectFileTest, FilesDamagedInsideAreRefused)
{
    const struct
    {
        const char* fixture;
        const char* problem;
    } cases[] = {
        {"crash-copy-differs.tmb", "On tree page 7 cell 8: Offset 281 out of range 311..508"},
        {"crash-index-damaged.tmb", "row 5 missing from index sqlite_autoindex_info_1"},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string path = dir + "/" + c.fixture;
        fs::copy_file(std::string(TUMBRAL_FIXTURES) + "/project/broken/" + c.fixture, path);
        const std::string before = Bytes(path);
        EXPECT_EQ(ErrorOf([&] { file().OpenFile(path); }),
                  TumbralFormat(Translate("ERROR_FileDamaged"), {path, c.problem}));
        EXPECT_FALSE(file().IsOpen());
        EXPECT_FALSE(IsLocked(path));
        EXPECT_EQ(Bytes(path), before);
    }
}

} // namespace
