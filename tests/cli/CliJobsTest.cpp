// tumbral-cli on jobs and on the pages' key and lock edits: a round trip through a real file,
// and errors that leave it untouched.
#include "TestSupport.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uMinSqlite3.h"
#include "core/storage/uTumbralFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Single-quotes the binary path so the shell keeps it as one word.
std::string Cli(const std::string& args)
{
    return std::string("'") + TUMBRAL_CLI + "' " + args;
}

// Records a non-zero exit as a non-fatal failure with the arguments and standard error; returns
// the standard output regardless.
std::string Ok(const std::string& args)
{
    std::string out, err;
    int rc = RunCommand(Cli(args), &out, &err);
    EXPECT_EQ(rc, 0) << args << "\n" << err;
    return out;
}

// Binary read, so snapshots taken before and after the failing cases compare byte for byte.
std::string Content(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Freezes every key and lock in release 1, as a release would (written directly until releases
// have their own commands).
void MarkReleased(const std::string& file)
{
    // Works on the shared in-process project file, which must be closed again before the CLI
    // touches the same path.
    TTumbralFile& p = Global().ProjectFile();
    p.OpenFile(file);
    for (const char* sql : {"insert into releases(release_id, release_date) "
                            "values(1, '2024-03-05 10:00:00')",
                            "update keys set key_version = 1",
                            "update locks set lock_version = 1"}) {
        // Each statement runs in a query of its own, closed before the next is created.
        auto q = p.Database().CreateQuery();
        q->SetSQL(sql);
        q->Execute();
        q->Close();
    }
    // Saves the changes to disk, then closes.
    p.Save();
    p.Close();
}

// A project with keys K1, K2, AB and locks L1, L2, system number S12, all released.
std::string ReleasedProject(const std::string& name)
{
    // Builds the project with the CLI, then marks it released in-process; the file is closed again
    // when this returns.
    const std::string file = FreshDir(name) + "/system.tmb";
    const std::string f = "'" + file + "' ";
    Ok("new " + f);
    Ok("add-key " + f + "K1 K2 AB");
    Ok("add-lock " + f + "L1 L2");
    Ok("set " + f + "SystemNumber S12");
    MarkReleased(file);
    return file;
}

TEST(CliJobsTest, JobRoundTrip)
{
    const std::string file = ReleasedProject("cli-jobs");
    const std::string f = "'" + file + "' ";
    // KeyPrice is a locksmith setting with no project file; new jobs pick it up, and it is cleared
    // at the end of the test so later tests do not inherit it.
    Ok("setting KeyPrice 12.50");

    // Options in both forms, repeated, with a negative quantity (no line).
    EXPECT_EQ(Ok("job new " + f + "--all-keys --key=K1=3 --key K2=-1 --lock L1=2"), "1\n");
    EXPECT_EQ(Ok("job lines " + f + "1"),
              "key\tK1\t\t\t3\nkey\tAB\t\t\t1\n"
              "lock\tL1\t\t!/!/!/!/!/!\t\t2\n");
    // Each K1 instance gets a stamping built from the system number, the key number and a running
    // count; the first column is its detail id.
    EXPECT_EQ(Ok("job stampings " + f + "1 --key K1"), "1\tS12-K1-1\n4\tS12-K1-2\n5\tS12-K1-3\n");
    std::string show = Ok("job show " + f + "1");
    // The default title is a day, a three-letter month and a four-digit year.
    EXPECT_TRUE(std::regex_search(
        show, std::regex("^Title=\\d\\d [A-Z][a-z]{2} \\d{4}\n", std::regex::multiline)))
        << show;
    EXPECT_NE(show.find("KeyPrice=12.50\n"), std::string::npos) << show;
    // The totals are 3 K1 plus 1 AB, giving 4 keys, and 2 for L1.
    EXPECT_NE(show.find("Total.KeyCount=4\nTotal.LockCount=2\n"), std::string::npos) << show;
    // The price is 4 keys × 12.50 = 50. Nothing is stored until a "job set".
    EXPECT_NE(show.find("Total.Price=50.0000\nStored.TotalPrice=0.0000\n"), std::string::npos)
        << show;

    Ok("job set " + f
       + "1 Title=Hall\\ doors LabourPrice=60,00 CutMinutes=30 Notes=a\\\\b "
         "ExcludeFitting=True");
    show = Ok("job show " + f + "1");
    // 4 keys × 30 cut minutes = 120 minutes; 120 minutes at 60.00 an hour cost 120, plus 50 for
    // the keys gives 170. The set also stores both totals.
    for (const char* line : {"Title=Hall doors\n",
                             "LabourPrice=60.00\n",
                             "Notes=a\\\\b\n",
                             "ExcludeFitting=True\n",
                             "Total.Minutes=120\n",
                             "Total.Price=170.0000\n",
                             "Stored.TotalPrice=170.0000\nStored.TotalMinutes=120\n"})
        EXPECT_NE(show.find(line), std::string::npos) << line << show;
    // The columns are id, status, title, two empty fields, stored price and stored minutes.
    EXPECT_EQ(Ok("jobs " + f), "1\t1\tHall doors\t\t\t170.0000\t120\n");

    // Quantities through the central operation; instances across jobs.
    Ok("job quantity " + f + "1 --key=K1 1");
    // "--" ends the options so "-5" is read as the quantity; a negative quantity removes L1's
    // line, as the lines of job 1 show below.
    Ok("job quantity " + f + "1 --lock L1 -- -5");
    EXPECT_EQ(Ok("job new " + f + "--title Second --key K1=2"), "2\n");
    // Instances run across jobs: S12-K1-1 stays with job 1, and job 2 continues with -2 and -3.
    EXPECT_EQ(Ok("instances " + f + "--key K1"),
              "S12-K1-1\t1\tHall doors\t1\nS12-K1-2\t2\tSecond\t1\nS12-K1-3\t2\tSecond\t1\n");
    Ok("job stamp " + f + "key 6 K1-SPARE");
    Ok("job unstamp " + f + "key 1");
    EXPECT_EQ(Ok("job stampings " + f + "2 --key K1"), "6\tK1-SPARE\n7\tS12-K1-3\n");
    EXPECT_EQ(Ok("job lines " + f + "1"), "key\tK1\t\t\t0\nkey\tAB\t\t\t1\n");

    const std::string csv = file + ".csv";
    // One CSV row per instance, with every field quoted and CR LF line ends; the path written is
    // printed.
    EXPECT_EQ(Ok("job export " + f + "2 --keys --csv '" + csv + "'"), csv + "\n");
    EXPECT_EQ(Content(csv),
              "\"Key\",\"Description\",\"Cuts\",\"Stamping\"\r\n"
              "\"K1\",\"\",\"\",\"K1-SPARE\"\r\n\"K1\",\"\",\"\",\"S12-K1-3\"\r\n");
    // The lines layout gives one row per line, with a Quantity column and the stamping without its
    // running count.
    Ok("job export " + f + "2 --keys --layout=lines --csv '" + csv + "'");
    EXPECT_EQ(Content(csv),
              "\"Key\",\"Description\",\"Cuts\",\"Stamping\",\"Quantity\"\r\n"
              "\"K1\",\"\",\"\",\"S12-K1\",\"2\"\r\n");

    // A closed job keeps its quantities; it opens again with Status=1.
    Ok("job set " + f + "2 Status=4");
    std::string err;
    // Status 4 closes job 2, so quantities are refused until Status=1 opens it again.
    EXPECT_EQ(RunCommand(Cli("job quantity " + f + "2 --key K1 5"), nullptr, &err), 1);
    EXPECT_NE(err.find("The job 2 is closed"), std::string::npos) << err;
    Ok("job set " + f + "2 Status=1");
    Ok("job quantity " + f + "2 --key K1 5");

    // A price is kept with the two decimals it is stored with, in the totals too.
    Ok("job set " + f + "2 KeyPrice=1.005");
    show = Ok("job show " + f + "2");
    for (const char* line :
         {"KeyPrice=1.01\n", "Total.KeyCost=5.0500\n", "Stored.TotalPrice=5.0500\n"})
        EXPECT_NE(show.find(line), std::string::npos) << line << show;

    Ok("job delete " + f + "1");
    // The listing is piped through cut to keep the id and title; only job 2 is left.
    EXPECT_EQ(Ok("jobs " + f + "| cut -f1,3"), "2\tSecond\n");
    Ok("setting KeyPrice ''");
}

// The rows release 1 froze, as a release writes them.
void WriteReleaseRows(const std::string& file)
{
    // Copies every current key and lock into the release tables at version 1 and gives release 1
    // its notes, which "release job" then reads.
    TTumbralFile& p = Global().ProjectFile();
    p.OpenFile(file);
    for (const char* sql :
         {"update releases set release_notes = 'Hall' where release_id = 1",
          "insert into rel_keys(key_id, key_number, key_order, key_version, was_deleted) "
          "select key_id, key_number, key_order, 1, 0 from keys",
          "insert into rel_locks(lock_id, lock_number, lock_order, lock_version, was_deleted) "
          "select lock_id, lock_number, lock_order, 1, 0 from locks"}) {
        auto q = p.Database().CreateQuery();
        q->SetSQL(sql);
        q->Execute();
        q->Close();
    }
    p.Save();
    p.Close();
}

TEST(CliJobsTest, HardwareTotalsAndAJobFromARelease)
{
    const std::string file = ReleasedProject("cli-jobs-hardware");
    const std::string f = "'" + file + "' ";
    Ok("hardware-item add " + f + "P1 Euro");
    Ok("hardware-item add " + f + "P2 Half");
    Ok("hardware-item default " + f + "P2");
    // Without a job: every key and lock once, a lock without hardware under the default.
    EXPECT_EQ(Ok("totals " + f), "3\tx\tKey Blanks\n2\tx\tP2 - Half\n");
    // Once quantities are given, only the listed keys count: K1's 4 plus AB's 1 make 5 blanks.
    // L1=2 counts twice and L2=-1 not at all.
    EXPECT_EQ(Ok("totals " + f + "--key K1=4 --lock=L1=2 --lock L2=-1 --key AB"),
              "5\tx\tKey Blanks\n2\tx\tP2 - Half\n");

    WriteReleaseRows(file);
    // The job takes its title from the release date and its notes from the release notes.
    EXPECT_EQ(Ok("release job " + f + "1"), "1\n");
    std::string show = Ok("job show " + f + "1");
    for (const char* line : {"Title=05 Mar 2024\n", "Notes=Hall\n"})
        EXPECT_NE(show.find(line), std::string::npos) << line << show;
    // New lines copied the default; a line's hardware is then its own.
    EXPECT_EQ(Ok("job hardware " + f + "1"), "3\tx\tKey Blanks\n2\tx\tP2 - Half\n");
    // L1 gets P1, and naming no part clears L2's hardware. L2 then counts as a plain lock
    // cylinder, not under the default.
    Ok("job set-hardware " + f + "1 L1 P1");
    Ok("job set-hardware " + f + "1 L2");
    EXPECT_EQ(Ok("job hardware " + f + "1"),
              "3\tx\tKey Blanks\n1\tx\tLock Cylinders\n1\tx\tP1 - Euro\n");
    // The fifth field of a lock line is its hardware part number, empty for L2.
    EXPECT_EQ(Ok("job lines " + f + "1 | cut -f1,2,5"),
              "key\tK1\t1\nkey\tK2\t1\nkey\tAB\t1\n"
              "lock\tL1\tP1\nlock\tL2\t\n");
    // An empty title takes the default one.
    EXPECT_EQ(Ok("job new " + f + "--title="), "2\n");
    EXPECT_EQ(Ok("jobs " + f + "| cut -f3 | grep -c '^[0-9][0-9] [A-Z][a-z][a-z] [0-9]*$'"), "2\n");

    struct TCase
    {
        std::string args;
        int code;
        std::string message;
    };

    const std::vector<TCase> cases{
        {"release job " + f + "9", 1, "There is no release 9."},
        {"job set-hardware " + f + "1 L1 NOPE", 1, "no hardware with the part number \"NOPE\""},
        {"job set-hardware " + f + "2 L1 P1", 1, "The job 2 has no line for the lock \"L1\""},
        {"totals " + f + "--key NOPE=2", 1, "There is no key with the number \"NOPE\"."},
        {"job hardware " + f, 2, "Usage: tumbral-cli job hardware"},
    };
    // Each failing command must leave the project byte for byte as it was.
    const std::string unchanged = Content(file);
    for (const TCase& c : cases) {
        std::string err;
        EXPECT_EQ(RunCommand(Cli(c.args), nullptr, &err), c.code) << c.args;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.args << "\n" << err;
        EXPECT_EQ(Content(file), unchanged) << c.args;
    }
}

TEST(CliJobsTest, ErrorsAreTranslatedAndLeaveTheFileAlone)
{
    const std::string dir = FreshDir("cli-jobs-errors");
    // The bare project never gets a release, so a job cannot be made from it.
    const std::string bare = dir + "/bare.tmb";
    Ok("new '" + bare + "'");
    Ok("add-key '" + bare + "' K1");
    const std::string file = ReleasedProject("cli-jobs-errors-released");
    const std::string f = "'" + file + "' ";
    Ok("job new " + f + "--key K1=1");
    // All or nothing: a new job whose last quantity fails is not kept.
    std::string unchanged = Content(file);
    std::string err;
    // With --all-keys plus an oversized K2, the whole new job is rolled back, not just the last
    // quantity.
    EXPECT_EQ(RunCommand(Cli("job new " + f + "--all-keys --key K2=100001"), nullptr, &err), 1);
    EXPECT_NE(err.find("is too large"), std::string::npos) << err;
    EXPECT_EQ(Content(file), unchanged);
    // A key added after the release makes "job new" fail and cannot take a quantity.
    Ok("add-key " + f + "NEW");

    struct TCase
    {
        std::string args;
        int code;
        std::string message;
    };

    // Rule errors exit with 1 and malformed commands with 2. Key and lock numbers are trimmed and
    // upper-cased before the duplicate check, so " k2 " clashes with K2 and "l2" with L2.
    const std::vector<TCase> cases{
        {"job new '" + bare + "'", 1, "This project has no release yet."},
        {"job new " + f, 1, "Some keys or locks are not part of a release yet."},
        {"job quantity " + f + "1 --key NEW 1", 1, "The key \"NEW\" is not part of a release"},
        {"job quantity " + f + "1 --key K1 100001", 1, "A quantity of 100001 is too large"},
        {"job quantity " + f + "9 --key K1 1", 1, "There is no job with the id 9."},
        {"job quantity " + f + "1 --key NOPE 1", 1, "There is no key with the number \"NOPE\"."},
        {"job show " + f + "9", 1, "There is no job with the id 9."},
        {"job delete " + f + "9", 1, "There is no job with the id 9."},
        {"job set " + f + "1 Status=2", 1, "The status 2 cannot be set"},
        {"job set " + f + "1 KeyPrice=1.000,5", 1, "KeyPrice takes an amount"},
        {"job set " + f + "1 CutMinutes=x", 1, "CutMinutes takes a whole number"},
        {"job set " + f + "1 ExcludeLabour=maybe", 1, "ExcludeLabour takes True"},
        {"job stamp " + f + "key 1 ''", 1, "A stamping cannot be empty."},
        {"job stamp " + f + "lock 1 X", 1, "There is no lock instance with the detail id 1."},
        {"job unstamp " + f + "key 99", 1, "There is no key instance with the detail id 99."},
        {"job export " + f + "1 --keys --csv " + f, 1, "is the project file itself"},
        {"edit-key " + f + "K1 --number ' k2 '", 1, "The key number \"K2\" is already in use."},
        {"edit-key " + f + "K1 --number ' '", 1, "Every key needs a number."},
        {"edit-lock " + f + "L1 --number l2", 1, "The lock number \"L2\" is already in use."},
        {"edit-lock " + f + "L1 --hardware NOPE", 1, "no hardware with the part number \"NOPE\""},
        {"move-key " + f + "K1 NOPE", 1, "There is no key with the number \"NOPE\"."},
        {"job", 2, "Usage: tumbral-cli job"},
        {"job quantity " + f + "1 --key K1 --lock L1 1", 2, "Usage: tumbral-cli job quantity"},
        {"job quantity " + f + "1 1", 2, "expected --key KEY or --lock LOCK"},
        {"job quantity " + f + "x --key K1 1", 2, "Usage: tumbral-cli job quantity"},
        {"job new " + f + "--key K1", 2, "expected NUMBER=QTY"},
        {"job set " + f + "1 Bogus=1", 2, "unknown job value \"Bogus\""},
        {"job stamp " + f + "door 1 X", 2, "Usage: tumbral-cli job stamp"},
        {"job export " + f + "1 --csv x.csv", 2, "expected --keys or --locks"},
        {"job export " + f + "1 --keys --layout rows --csv x.csv", 2, "--layout"},
        {"instances " + f, 2, "expected --key KEY or --lock LOCK"},
    };
    const std::string before = Content(file);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        std::string out, err;
        EXPECT_EQ(RunCommand(Cli(c.args), &out, &err), c.code);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(Content(file), before);
    }
}

TEST(CliJobsTest, PageEditsFilterAndMoves)
{
    const std::string file = ReleasedProject("cli-page-edits");
    const std::string f = "'" + file + "' ";
    const std::string text = file + ".txt";
    // The hardware text uses CR LF line ends; --apply loads the blank and the item from it.
    std::ofstream(text) << "B1:Blank\r\nCYL=Cylinder\r\n";
    Ok("hardware " + f + "--apply '" + text + "'");
    // " ab9 " is stored as AB9 and the lock description "  Gate " as "Gate".
    Ok("edit-key " + f + "AB --number ' ab9 ' --description 'Cabinet door'");
    Ok("edit-lock " + f + "L2 --description '  Gate ' --hardware CYL");
    // move-key puts AB9 before K1, and move-lock puts L2 before L1; the key listing and lock order
    // 0 show both.
    Ok("move-key " + f + "AB9 K1");
    Ok("move-lock " + f + "L2 L1");
    EXPECT_EQ(Ok("keys " + f + "| cut -f1,2"), "AB9\tCabinet door\nK1\t\nK2\t\n");
    // The filter: the number upper-cased, or the description in any case.
    EXPECT_EQ(Ok("keys " + f + "--filter=ab | cut -f1"), "AB9\n");
    EXPECT_EQ(Ok("keys " + f + "--filter k | cut -f1"), "K1\nK2\n");
    EXPECT_EQ(Ok("keys " + f + "--filter CABINET | cut -f1"), "AB9\n");
    EXPECT_EQ(Ok("locks " + f + "--filter gATE | cut -f1,2"), "L2\tGate\n");

    TTumbralFile& p = Global().ProjectFile();
    p.OpenFile(file);
    // Checked in-process: L2 refers to the CYL item by id.
    EXPECT_EQ(p.FindLockByNumber("L2")->hardware_id,
              p.FindHardwareByPartNumber("CYL")->hardware_id);
    EXPECT_EQ(p.LockByOrder(0)->lock_number, "L2");
    p.Close();
    // An empty --hardware clears the lock's hardware, stored as id 0.
    Ok("edit-lock " + f + "L2 --hardware ''");
    p.OpenFile(file);
    EXPECT_EQ(p.FindLockByNumber("L2")->hardware_id, 0);
    p.Close();
    // "--opt=" gives the option an empty value, as "--opt ''" does.
    Ok("edit-lock " + f + "L2 --hardware=CYL");
    Ok("edit-lock " + f + "L2 --hardware=");
    p.OpenFile(file);
    EXPECT_EQ(p.FindLockByNumber("L2")->hardware_id, 0);
    p.Close();
    // An empty filter lists every key.
    EXPECT_EQ(Ok("keys " + f + "--filter= | cut -f1"), "AB9\nK1\nK2\n");
}

} // namespace
