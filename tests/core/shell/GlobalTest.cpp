// The global object: the per-user directory, the global database (first run and upgrade),
// settings, observers and the preset listing rules.
#include "TestSupport.h"
#include "core/common/TumbralTranslate.h"
#include "core/common/uPlatform.h"
#include "core/common/uPrompts.h"
#include "core/common/uResources.h"
#include "core/common/uTumbralException.h"
#include "core/engine/uPresets.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uMinScript.h"
#include "core/storage/uMinSqlite3.h"
#include "core/storage/uTumbralFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Sets environment variables for one scope and puts the old values back.
class TScopedEnv
{
public:
    // Records each variable's current value, nullopt when it is unset, before applying the new
    // one. This lets the destructor restore both set and unset states. Names are map keys, so each
    // is recorded once.
    explicit TScopedEnv(const std::map<std::string, std::optional<std::string>>& values)
    {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name.c_str());
            m_old[name] = old ? std::optional<std::string>(old) : std::nullopt;
            Set(name, value);
        }
    }

    // Puts each recorded value back; a variable that was unset before is removed again rather than
    // left empty.
    ~TScopedEnv()
    {
        for (const auto& [name, value] : m_old)
            Set(name, value);
    }

private:
    // setenv with overwrite 1 replaces an existing value, and nullopt removes the variable
    // altogether.
    static void Set(const std::string& name, const std::optional<std::string>& value)
    {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }

    std::map<std::string, std::optional<std::string>> m_old;
};

// Runs the global object with another home for one scope; the process-wide object of the
// other tests is re-created on the real test home afterwards.
class TScopedGlobal
{
public:
    // Destroy must run before HOME changes, because the running object works on the old home's
    // database; Create then reads the new HOME. The destructor takes the same steps in reverse.
    explicit TScopedGlobal(const std::string& home)
    {
        TGlobal::Destroy();
        m_env.emplace(std::map<std::string, std::optional<std::string>>{{"HOME", home}});
        TGlobal::Create();
    }

    ~TScopedGlobal()
    {
        // Destroying first closes the scoped home's database before HOME is restored, so the
        // re-created object opens the test home's file.
        TGlobal::Destroy();
        m_env.reset();
        TGlobal::Create();
    }

private:
    std::optional<TScopedEnv> m_env;
};

// Returns the first column of the first row as an integer, or -1 when the query yields no row; a
// count(*) query always yields one.
int64_t GlobalInt(const std::string& sql)
{
    auto q = Global().GlobalDatabase().CreateQuery();
    q->SetSQL(sql);
    q->Open();
    int64_t v = q->Next() ? q->GetField(0).AsInteger() : -1;
    q->Close();
    return v;
}

// Where the tests expect the global object to keep its database under a given home.
std::string GlobalFile(const std::string& home)
{
    return home + "/.Tumbral/Tumbral-Demo.global";
}

// A fresh home must end up with the per-user directory, database version 9, the four tables, and
// 17 preset rows with ids -1 to -17.
TEST(GlobalTest, AFirstRunCreatesTheDirectoryAndTheDatabase)
{
    std::string home = FreshDir("first-run");
    TScopedGlobal scoped(home);
    EXPECT_EQ(Global().GetConfigDir(false), home + "/.Tumbral/");
    EXPECT_EQ(Global().GetSetting("DatabaseVersion"), "9");
    EXPECT_TRUE(FileExists(GlobalFile(home)));
    EXPECT_EQ(GlobalInt("select count(*) from preset"), 17);
    EXPECT_EQ(GlobalInt("select count(*) from preset where preset_id between -17 and -1"), 17);
    EXPECT_EQ(GlobalInt("select count(*) from sqlite_master where type = 'table' and name in "
                        "('info', 'preset', 'hardware', 'hardware_group')"),
              4);
}

// Builds a version 6 file by hand and confirms it holds a preset row -18. Opening it through the
// global object must then run the remaining steps to version 9, which leave no row -18, 17
// presets, and a working hardware group table.
TEST(GlobalTest, AVersionSixDatabaseIsUpgradedToNine)
{
    std::string home = FreshDir("upgrade");
    fs::create_directories(home + "/.Tumbral");
    {
        TMinDatabase_Sqlite3 db;
        db.AutoTransaction = false;
        db.SetFileName(GlobalFile(home));
        db.CreateDatabase();
        db.ExecSQL("create table info (info_name text not null primary key, info_value text)");
        db.ExecSQL("insert into info (info_name, info_value) values ('DatabaseVersion', '1')");
        ASSERT_EQ(
            RunUpgradeScript(db, ExpandResource("global_upgrade.sql"), "DatabaseVersion", 1, 6), 6);
        auto q = db.CreateQuery();
        q->SetSQL("select count(*) from preset where preset_id = -18");
        q->Open();
        ASSERT_TRUE(q->Next());
        ASSERT_EQ(q->GetField(0).AsInteger(), 1);
        q->Close();
    }
    TScopedGlobal scoped(home);
    TGlobal& g = Global();
    EXPECT_EQ(g.GetSetting("DatabaseVersion"), "9");
    EXPECT_EQ(GlobalInt("select count(*) from preset where preset_id = -18"), 0);
    EXPECT_EQ(GlobalInt("select count(*) from preset"), 17);
    // Saving a group with id 0 creates one and returns its new id. Its part text reads back while
    // the hardware table stays empty.
    int64_t group = g.SaveHardwareGroup(0, "After upgrade", "X1:Brass");
    EXPECT_EQ(g.ReadHardwareGroup(group), "X1:Brass");
    EXPECT_EQ(GlobalInt("select count(*) from hardware"), 0);
}

std::string FileBytes(const std::string& path)
{
    // Binary mode keeps line ends and damaged bytes exactly as stored, so copies can be compared
    // byte for byte.
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Makes a global file from SQL statements (none: an empty file, as a first run killed early
// left it).
void MakeGlobalFile(const std::string& home, const std::vector<std::string>& statements)
{
    // The file is always created empty first, so an empty statement list leaves a zero-length
    // file; otherwise the statements run on that file opened as a database.
    fs::create_directories(home + "/.Tumbral");
    std::ofstream(GlobalFile(home), std::ios::binary);
    if (statements.empty())
        return;
    TMinDatabase_Sqlite3 db;
    db.AutoTransaction = false;
    db.SetFileName(GlobalFile(home));
    db.Open();
    for (const auto& sql : statements)
        db.ExecSQL(sql);
}

// Catches what the user is told while it lives.
class TScopedPrompts
{
public:
    // Routes every prompt to the scripted recorder while this object lives; the destructor clears
    // the hook again.
    TScopedPrompts() { SetGlobalPrompts(&prompts); }

    ~TScopedPrompts() { SetGlobalPrompts(nullptr); }

    TScriptedPrompts prompts;
};

// Four kinds of damaged file: each must be copied aside byte for byte as .damaged and replaced by
// a fresh version 9 database. The user must be told once, by a warning that names both paths.
TEST(GlobalTest, AGlobalFileWithoutItsTablesIsMadeAnewAndKeptAside)
{
    const std::string kInfo =
        "create table info (info_name text not null primary key, info_value text)";
    const std::string kVersion9 = "insert into info values ('DatabaseVersion', '9')";

    struct TCase
    {
        const char* what;
        std::vector<std::string> statements;
        const char* bytes; // written instead of statements when set
    };

    const std::vector<TCase> cases{
        {"empty, as a killed first run left it", {}, nullptr},
        {"no database at all", {}, "this is not a database, it is a text long enough for a page"},
        {"only the info table", {kInfo, kVersion9}, nullptr},
        {"a table without its columns",
         {kInfo,
          kVersion9,
          "create table preset (preset_id integer primary key, preset_class text, preset_name "
          "text, preset_data text)",
          "create table hardware (hardware_id integer primary key, is_lock integer, part_nr text, "
          "description text, aux text)",
          "create table hardware_group (hardware_group_id integer primary key, "
          "hardware_group_name text)"},
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh home per case keeps one case's .damaged copy from satisfying the next.
        const std::string home = FreshDir("damaged-global");
        MakeGlobalFile(home, c.statements);
        // For the non-database case, raw text overwrites the empty file so the file is not simply
        // empty.
        if (c.bytes)
            std::ofstream(GlobalFile(home), std::ios::binary) << c.bytes;
        const std::string bad = FileBytes(GlobalFile(home));
        const std::string aside = GlobalFile(home) + ".damaged";

        TScopedPrompts told;
        {
            TScopedGlobal scoped(home);
            EXPECT_EQ(Global().GetSetting("DatabaseVersion"), "9");
            EXPECT_EQ(GlobalInt("select count(*) from preset"), 17);
            // A setting written into the rebuilt file lets the second opening below prove that it
            // reuses this file rather than rebuilding it.
            Global().SetSetting("Language", "de-DE");
        }
        EXPECT_EQ(FileBytes(aside), bad);
        ASSERT_EQ(told.prompts.shown.size(), 1u);
        EXPECT_EQ(told.prompts.shown[0].kind, "warning");
        EXPECT_EQ(
            told.prompts.shown[0].text,
            TumbralFormat(Translate("Notice_GlobalDatabaseRebuilt"), {GlobalFile(home), aside}));

        // Once made anew the file is sound: nothing more to tell, nothing more set aside.
        {
            TScopedGlobal scoped(home);
            EXPECT_EQ(Global().GetSetting("Language"), "de-DE");
        }
        EXPECT_EQ(told.prompts.shown.size(), 1u);
        // No second aside copy exists under the .2.damaged name, so the second opening kept the
        // file.
        EXPECT_FALSE(FileExists(GlobalFile(home) + ".2.damaged"));
    }
}

// A version 1 file that already has the preset table makes the upgrade fail. Such a file is not
// treated as damaged: the error names the path and the database message, and the file stays where
// it was, unchanged.
TEST(GlobalTest, AGlobalFileWhoseUpgradeFailsIsNamedAndTriedAgain)
{
    const std::string home = FreshDir("failed-upgrade");
    // Version 1 says the preset table is still to come, but it is there.
    MakeGlobalFile(home,
                   {"create table info (info_name text not null primary key, info_value text)",
                    "insert into info values ('DatabaseVersion', '1')",
                    "create table preset (preset_id integer primary key, preset_class text, "
                    "preset_name text, preset_data text)"});
    const std::string before = FileBytes(GlobalFile(home));
    // Creating the global object does not throw here; the failure surfaces at the first
    // GetSetting.
    TScopedGlobal scoped(home);
    std::string error;
    try {
        Global().GetSetting("Language");
    } catch (const TTumbralException& e) {
        error = e.what();
    }
    EXPECT_EQ(error,
              TumbralFormat(Translate("ERROR_GlobalDatabase"),
                            {GlobalFile(home), "table preset already exists"}));
    EXPECT_EQ(FileBytes(GlobalFile(home)), before) << "a file that may be repaired stays";
    EXPECT_FALSE(FileExists(GlobalFile(home) + ".damaged"));

    {
        TMinDatabase_Sqlite3 db;
        db.AutoTransaction = false;
        db.SetFileName(GlobalFile(home));
        db.Open();
        db.ExecSQL("drop table preset");
    }
    // The same object, not re-created, now opens the repaired file and upgrades it to 9, so a
    // failed open is tried again on the next access.
    EXPECT_EQ(Global().GetSetting("DatabaseVersion"), "9");
}

TEST(GlobalTest, AFirstRunBuildsBesideAndClearsWhatDeadRunsLeft)
{
    const std::string home = FreshDir("dead-build");
    const std::string dir = home + "/.Tumbral/";
    fs::create_directories(dir);
    // A forked child that exits at once and is reaped gives a process id that is no longer
    // running, which names the leftovers of a dead build.
    pid_t dead = fork();
    if (dead == 0)
        _exit(0);
    ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
    // An unfinished build is a hidden file beside the global file, named with the builder's
    // process id; its journal carries the same name plus -journal.
    const std::string leftover = dir + ".Tumbral-Demo.global.new-" + std::to_string(dead);
    std::ofstream(leftover) << "half a database";
    std::ofstream(leftover + "-journal") << "its journal";

    TScopedGlobal scoped(home);
    EXPECT_EQ(Global().GetSetting("DatabaseVersion"), "9");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    // Only the finished file may remain: the dead run's file and journal are removed, and this run
    // leaves no build file of its own.
    EXPECT_EQ(names, (std::vector<std::string>{"Tumbral-Demo.global"}));
}

// The command-line tool tells the user on its error output and goes on.
TEST(GlobalTest, TheCommandLineToolTellsOfARebuiltGlobalFile)
{
    // An empty global file makes the tool rebuild it. Standard output still lists the preset,
    // while the notice goes to the error output; the second run, on a sound file, writes no errors
    // at all.
    const std::string home = FreshDir("cli-global");
    MakeGlobalFile(home, {});
    std::string out, err;
    EXPECT_EQ(
        RunCommand("HOME='" + home + "' " + TUMBRAL_CLI + " presets Inline_Generic", &out, &err), 0)
        << err;
    EXPECT_NE(out.find("Generic Inline"), std::string::npos) << out;
    EXPECT_NE(err.find(TumbralFormat(Translate("Notice_GlobalDatabaseRebuilt"),
                                     {GlobalFile(home), GlobalFile(home) + ".damaged"})),
              std::string::npos)
        << err;
    EXPECT_EQ(
        RunCommand("HOME='" + home + "' " + TUMBRAL_CLI + " presets Inline_Generic", &out, &err),
        0);
    EXPECT_EQ(err, "");
}

TEST(GlobalTest, SettingsAreWrittenAndAnEmptyValueDeletesTheRow)
{
    TGlobal& g = Global();
    // The current language is kept so the end of the test can restore it for the tests that
    // follow.
    const std::string language = g.GetSetting("Language");
    g.SetSetting("Language", "de-DE");
    EXPECT_EQ(g.GetSetting("Language"), "de-DE");
    // An empty value deletes the row, so reading it gives the same empty string as a setting never
    // written.
    g.SetSetting("Language", "");
    EXPECT_EQ(g.GetSetting("Language"), "");
    EXPECT_EQ(GlobalInt("select count(*) from info where info_name = 'Language'"), 0);
    EXPECT_EQ(g.GetSetting("NoSuchSetting"), "");

    // Several settings in one transaction.
    g.BeginSettings();
    g.SetSetting("WindowLeft", "10");
    g.SetSetting("WindowTop", "20");
    g.CommitSettings();
    EXPECT_TRUE(g.AutoCommitSettings);
    EXPECT_EQ(g.GetSetting("WindowLeft"), "10");
    EXPECT_EQ(g.GetSetting("WindowTop"), "20");
    g.SetSetting("WindowLeft", "");
    g.SetSetting("WindowTop", "");
    g.SetSetting("Language", language);
}

TEST(GlobalTest, ObserversMayRemoveThemselvesAndOthersWhileNotified)
{
    TGlobal& g = Global();
    std::vector<std::string> calls;
    int a = 0, b = 0, c = 0, d = 0;
    // Observers are keyed by pointer. During the first notification, a removes itself and b
    // removes c before c's turn, so only a and b run; the second notification reaches b alone.
    g.AddObserver(&a, [&](TTumbralFile*, const std::string& e) {
        calls.push_back("a:" + e);
        g.RemoveObserver(&a);
    });
    g.AddObserver(&b, [&](TTumbralFile*, const std::string& e) {
        calls.push_back("b:" + e);
        g.RemoveObserver(&c);
    });
    g.AddObserver(&c, [&](TTumbralFile*, const std::string& e) { calls.push_back("c:" + e); });
    // A second registration of the same observer is ignored.
    g.AddObserver(&b, [&](TTumbralFile*, const std::string& e) { calls.push_back("b2:" + e); });

    g.NotifyObservers(&g.ProjectFile(), "Release");
    EXPECT_EQ(calls, (std::vector<std::string>{"a:Release", "b:Release"}));
    calls.clear();
    g.NotifyObservers(&g.ProjectFile(), "Release");
    EXPECT_EQ(calls, (std::vector<std::string>{"b:Release"}));
    g.RemoveObserver(&b);

    // The project file's own events reach the observers.
    calls.clear();
    g.AddObserver(&d, [&](TTumbralFile* file, const std::string& e) {
        EXPECT_EQ(file, &g.ProjectFile());
        calls.push_back(e);
    });
    // NewFile yields Close and then Open, and Close yields Close again, which gives the three
    // events expected below.
    g.ProjectFile().NewFile(":memory:");
    g.ProjectFile().Close();
    g.RemoveObserver(&d);
    EXPECT_EQ(calls, (std::vector<std::string>{"Close", "Open", "Close"}));
}

// With HOME empty and only TEMP set, GetConfigDir(true) falls back to a .Tumbral folder in TEMP.
// An absent folder, or one of ours that is open to others, is accepted and ends up as a real
// directory with mode 0700. A symbolic link or another user's folder makes it throw runtime_error.
TEST(GlobalTest, TheFallbackDirectoryUnderASharedTempFolderMustBePrivate)
{
    struct TCase
    {
        const char* what;
        std::function<void(const std::string& dir)> prepare;
        bool accepted;
    };

    const std::vector<TCase> cases{
        {"absent", [](const std::string&) {}, true},
        {"ours but open to others",
         [](const std::string& dir) {
             fs::create_directory(dir);
             // A mode of 0755 is accepted and then narrowed, as the 0700 check below shows.
             chmod(dir.c_str(), 0755);
         },
         true},
        {"a symbolic link",
         [](const std::string& dir) {
             std::string target = dir + "-target";
             fs::create_directory(target);
             chmod(target.c_str(), 0700);
             fs::create_directory_symlink(target, dir);
         },
         false},
        {"another user's",
         [](const std::string& dir) {
             fs::create_directory(dir);
             chmod(dir.c_str(), 0700);
             // Any user id other than ours will do; the mode is already private, so ownership
             // alone makes the folder unacceptable.
             if (chown(dir.c_str(), geteuid() + 4242, getegid()) != 0)
                 throw std::runtime_error("chown");
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) == "another user's" && geteuid() != 0)
            continue; // only root can give a folder away
        std::string temp = FreshDir("shared-temp");
        std::string dir = temp + "/.Tumbral";
        c.prepare(dir);
        TScopedEnv env(
            {{"HOME", ""}, {"TEMP", temp}, {"TMP", std::nullopt}, {"TMPDIR", std::nullopt}});
        if (!c.accepted) {
            EXPECT_THROW(GetConfigDir(true), std::runtime_error);
            continue;
        }
        EXPECT_EQ(GetConfigDir(true), dir + "/");

        struct stat st
        {};

        // lstat does not follow links, so a link in place of the directory would fail S_ISDIR
        // instead of passing as its target.
        ASSERT_EQ(lstat(dir.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
}

TEST(GlobalTest, PresetListingRules)
{
    TGlobal& g = Global();
    const std::string cls = "GlobalTest_Saved";

    // The creation script stored a row -3; a built-in -3 wins over it.
    if (FindPresetIndex(-3) < 0)
        RegisterPreset({-3, "GlobalTest_BuiltIn", "Built-in three", "NumberPins=5"});
    // The built-in -3, registered here when none exists, is what ListPresets must show in place of
    // the stored row -3.
    const RPreset builtIn = BuiltInPresets()[FindPresetIndex(-3)];
    ASSERT_EQ(GlobalInt("select count(*) from preset where preset_id = -3"), 1);
    int threes = 0;
    int nonPositive = 0;
    // Every listed id of 0 or below must be a built-in, and there must be exactly as many as there
    // are built-ins, so stored rows at 0 or below never appear alongside them.
    for (const auto& p : g.ListPresets()) {
        if (p.Id == -3) {
            ++threes;
            EXPECT_EQ(p.Name, builtIn.Name);
            EXPECT_EQ(p.Identifier, builtIn.Identifier);
        }
        if (p.Id <= 0) {
            ++nonPositive;
            EXPECT_GE(FindPresetIndex(p.Id), 0) << p.Id;
        }
    }
    EXPECT_EQ(threes, 1);
    EXPECT_EQ(nonPositive, static_cast<int>(BuiltInPresets().size()));

    // Saved presets of a class: duplicate names stay, new ids rise, stored rows with an id of
    // 0 or below are never offered.
    std::vector<int64_t> saved;
    for (const char* name : {"Same", "Same", "delta"}) {
        RPreset p{0, cls, name, "NumberPins=5"};
        ASSERT_TRUE(g.InsertPreset(p));
        saved.push_back(p.Id);
    }
    // A row with id -50 is stored straight into the table to show that stored negative ids are
    // left out of listings.
    g.GlobalDatabase().ExecSQL("insert into preset (preset_id, preset_class, preset_name, "
                               "preset_data) values (-50, '"
                               + cls + "', 'Negative', 'x')");
    // A later insert still gets an id above every earlier one, even with the negative row present.
    RPreset third{0, cls, "Same", "NumberPins=6"};
    ASSERT_TRUE(g.InsertPreset(third));
    EXPECT_GT(third.Id, saved[0]);
    EXPECT_GT(third.Id, saved[1]);
    EXPECT_GT(third.Id, saved[2]);
    saved.push_back(third.Id);

    std::vector<std::string> names;
    // ListPresets orders names byte by byte, upper case first, so the three Same entries come
    // before delta; PresetItems ignores case and puts delta first.
    for (const auto& p : g.ListPresets(cls))
        names.push_back(p.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"Same", "Same", "Same", "delta"}));
    names.clear();
    for (const auto& item : g.PresetItems(cls))
        names.push_back(item.first);
    EXPECT_EQ(names, (std::vector<std::string>{"delta", "Same", "Same", "Same"}));

    // An empty name is refused, and the id stays 0.
    RPreset unnamed{0, cls, "", "NumberPins=5"};
    EXPECT_FALSE(g.InsertPreset(unnamed));
    EXPECT_EQ(unnamed.Id, 0);
    EXPECT_TRUE(g.ListPresets("GlobalTest_NoSuchType").empty());

    // The old class name of the generic in-line type reads as its identifier.
    RPreset old{0, "GenericInline", "Old style", "NumberPins=6"};
    ASSERT_TRUE(g.InsertPreset(old));
    saved.push_back(old.Id);
    RPreset read;
    ASSERT_TRUE(g.GetPreset(old.Id, read));
    EXPECT_EQ(read.Identifier, "Inline_Generic");
    EXPECT_EQ(read.Data, "NumberPins=6");
    bool offered = false;
    for (const auto& p : g.ListPresets("Inline_Generic"))
        offered = offered || (p.Id == old.Id && p.Identifier == "Inline_Generic");
    EXPECT_TRUE(offered);

    // Deletes every saved id and the -50 row; GetPreset then fails and resets read.Id to 0.
    for (int64_t id : saved)
        g.DeletePreset(id);
    g.DeletePreset(-50);
    EXPECT_FALSE(g.GetPreset(old.Id, read));
    EXPECT_EQ(read.Id, 0);
    EXPECT_TRUE(g.ListPresets(cls).empty());
}

} // namespace
