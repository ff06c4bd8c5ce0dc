// tumbral-cli csv-show, import-csv, export-csv and import-backup on real files.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string Cli(const std::string& args)
{
    // The binary path is single-quoted because the commands run through a shell.
    return std::string("'") + TUMBRAL_CLI + "' " + args;
}

// A nonzero exit is reported as a test failure, but the test goes on with whatever stdout the
// command gave.
std::string Ok(const std::string& args)
{
    std::string out, err;
    int rc = RunCommand(Cli(args), &out, &err);
    EXPECT_EQ(rc, 0) << args << "\n" << err;
    return out;
}

// Returns the exit code for the caller to check. stderr is handed back only when err is given.
int Fails(const std::string& args, std::string* err = nullptr)
{
    std::string out, e;
    int rc = RunCommand(Cli(args), &out, &e);
    if (err)
        *err = e;
    return rc;
}

std::string ReadAll(const std::string& path)
{
    // Binary mode keeps CR LF pairs, so files can be compared byte for byte.
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void Write(const std::string& path, const std::string& text)
{
    // Binary mode writes "\r\n" as given on every platform.
    std::ofstream(path, std::ios::binary) << text;
}

std::string Q(const std::string& path)
{
    // Quotes a path for the shell and adds the space that separates it from the next argument.
    return "'" + path + "' ";
}

class CliCsvTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = FreshDir("cli-csv");
        project = dir + "/system.tmb";
        Ok("new " + Q(project));
        csv = dir + "/keys.csv";
        // The fixture file covers a quoted comma, a CR LF inside a quoted cell, and a parent
        // chain: T above M, and M above C1 and C2.
        Write(csv,
              "Number,Description,Parent\r\n"
              "T,\"Top, all\",\r\n"
              "M,Master,T\r\n"
              "C1,\"Line\r\nbreak\",M\r\n"
              "C2,Store,M\r\n");
    }

    std::string dir, project, csv;
};

TEST_F(CliCsvTest, ShowsTheColumnsAndRecordsEscaped)
{
    // Line breaks inside a cell are shown escaped, so each record stays on one output line.
    EXPECT_EQ(Ok("csv-show " + Q(csv)),
              "Number\tDescription\tParent\n"
              "T\tTop, all\t\n"
              "M\tMaster\tT\n"
              "C1\tLine\\r\\nbreak\tM\n"
              "C2\tStore\tM\n");
    // Without a header, columns are named 1, 2 and 3, and the header line becomes the first
    // record: "1\t2\t3\n" plus the 'N' of Number makes 7 characters.
    EXPECT_EQ(Ok("csv-show " + Q(csv) + "--no-header").substr(0, 7), "1\t2\t3\nN");
}

TEST_F(CliCsvTest, ImportsKeysWithTheirLocksAndSaves)
{
    Ok("import-csv " + Q(project) + Q(csv)
       + "--keys --number Number --description=Description "
         "--parent Parent");
    // Only the two keys without children get lock columns. Each lock is opened by its own key and
    // by the keys above it, but not by its sibling.
    EXPECT_EQ(Ok("matrix " + Q(project)),
              "\tC1\tC2\n"
              "T\tX\tX\n"
              "M\tX\tX\n"
              "C1\tX\t.\n"
              "C2\t.\tX\n");

    // Locks by column number, without a header line.
    const std::string locks = dir + "/locks.csv";
    Write(locks, "L9;x,Back\n");
    // The semicolon stays inside the number "L9;x", so the comma is the delimiter.
    Ok("import-csv " + Q(project) + Q(locks) + "--locks --no-header --number 1 --description 2");
    EXPECT_NE(Ok("locks " + Q(project)).find("L9;x\tBack\t"), std::string::npos);
}

TEST_F(CliCsvTest, RefusalsChangeNothing)
{
    Ok("import-csv " + Q(project) + Q(csv) + "--keys --number Number --no-locks");
    const std::string before = ReadAll(project);

    struct TCase
    {
        std::string args;
        int rc;
    };

    // The expected code is 2 for bad or conflicting options and 1 for refused input. That includes
    // exporting over the project file itself.
    const TCase cases[] = {
        {"import-csv " + Q(project) + Q(csv) + "--keys --number Number", 1}, // numbers in use
        {"import-csv " + Q(project) + Q(csv) + "--keys --number Nr", 1},     // no such column
        {"import-csv " + Q(project) + Q(dir + "/no.csv") + "--keys --number 1", 1},
        {"import-csv " + Q(project) + Q(csv) + "--number Number", 2}, // keys or locks
        {"import-csv " + Q(project) + Q(csv) + "--locks --number 1 --parent 2", 2},
        {"import-csv " + Q(project) + Q(csv) + "--keys --locks --number 1", 2},
        {"export-csv " + Q(project) + "cuts " + Q(dir + "/x.csv"), 2},
        {"export-csv " + Q(project) + "keys " + Q(project), 1},
    };
    for (const auto& c : cases) {
        std::string err;
        EXPECT_EQ(Fails(c.args, &err), c.rc) << c.args << "\n" << err;
        EXPECT_FALSE(err.empty()) << c.args;
    }
    // After every refusal the project is byte-for-byte the same as before.
    EXPECT_EQ(ReadAll(project), before);
    EXPECT_FALSE(std::filesystem::exists(dir + "/x.csv"));
}

TEST_F(CliCsvTest, ExportsToAFileOrAFolder)
{
    Ok("import-csv " + Q(project) + Q(csv)
       + "--keys --number Number --parent Parent --description Description");
    Ok("set " + Q(project) + "SystemNumber 12");
    Ok("set " + Q(project) + "SystemName 'Main Street'");
    const std::string out = dir + "/out";
    std::filesystem::create_directory(out);
    // Given a folder, the export names its file from SystemNumber and SystemName, and prints the
    // path it wrote.
    EXPECT_EQ(Ok("export-csv " + Q(project) + "keys " + Q(out)),
              out + "/12-Main Street - Keys.csv\n");
    // Every field is quoted and rows end in CR LF. The Cuts column is empty because no cuts were
    // set.
    EXPECT_EQ(ReadAll(out + "/12-Main Street - Keys.csv"),
              "\"Key\",\"Description\",\"Cuts\"\r\n"
              "\"T\",\"Top, all\",\"\"\r\n"
              "\"M\",\"Master\",\"\"\r\n"
              "\"C1\",\"Line\r\nbreak\",\"\"\r\n"
              "\"C2\",\"Store\",\"\"\r\n");
    const std::string matrix = dir + "/m.csv";
    EXPECT_EQ(Ok("export-csv " + Q(project) + "matrix " + Q(matrix)), matrix + "\n");
    // The matrix starts with two header rows: two empty cells, then the lock columns'
    // descriptions, then their key numbers. The third row starts with T's quoted description.
    const std::string head =
        "\"\",\"\",\"Line\r\nbreak\",\"Store\"\r\n\"\",\"\",\"C1\",\"C2\"\r\n\"Top,";
    EXPECT_EQ(ReadAll(matrix).substr(0, head.size()), head);
    EXPECT_EQ(Ok("export-csv " + Q(project) + "keysets " + Q(out)),
              out + "/12-Main Street - Cylinders.csv\n");
}

TEST_F(CliCsvTest, ImportsABackupIntoANewFile)
{
    const std::string backup = dir + "/old.Cutwise";
    Write(backup,
          "sys_class=SFByChamber\nsys_name=Depot\nkey_config={\"Cuts\":5}\n"
          "perm_config={\"TMK\":\"13579\"}\n!System\n"
          "key_id=1\nparent_key_id=0\nkey_number=T\nkey_cuts=13579\n!Key\n"
          "key_id=2\nparent_key_id=1\nkey_number=C1\nkey_description=Door\nkey_cuts=13570\n!Key\n");
    const std::string made = dir + "/made.tmb";
    // import-backup prints the path of the file it made.
    EXPECT_EQ(Ok("import-backup " + Q(backup) + Q(made)), made + "\n");
    // One lock, C1, is opened by C1 and by its parent T.
    EXPECT_EQ(Ok("matrix " + Q(made)), "\tC1\nT\tX\nC1\tX\n");
    EXPECT_NE(Ok("info " + Q(made)).find("SystemName=Depot\n"), std::string::npos);

    // Never over an existing file; a missing backup names itself.
    std::string err;
    EXPECT_EQ(Fails("import-backup " + Q(backup) + Q(made), &err), 1);
    // A missing backup fails with 1, names the file in its message and creates no target.
    EXPECT_EQ(Fails("import-backup " + Q(dir + "/none.Cutwise") + Q(dir + "/new.tmb"), &err), 1);
    EXPECT_NE(err.find("none.Cutwise"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(dir + "/new.tmb"));
}

// A locksmith's round trip: our export opened and saved again by LibreOffice reads back alike.
TEST_F(CliCsvTest, ExportSurvivesARoundTripThroughLibreOffice)
{
    // The test is skipped rather than failed when soffice is not on the PATH.
    if (RunCommand("command -v soffice >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    // The cells add non-ASCII UTF-8 bytes, doubled quotes inside a quoted cell, and 007, whose
    // leading zeros would be lost if the cell were read as a number.
    Write(csv,
          "Number,Description,Parent\r\n"
          "T,\"M\xC3\xBCller, \"\"A\"\"\",\r\n"
          "C1,\"Line\nbreak\",T\r\n" // LibreOffice keeps line breaks in cells as LF
          "C2,007,T\r\n");
    Ok("import-csv " + Q(project) + Q(csv)
       + "--keys --number Number --description Description "
         "--parent Parent");
    const std::string out = dir + "/keys.out.csv";
    Ok("export-csv " + Q(project) + "keys " + Q(out));
    // A private profile, and every column read as text (as a locksmith imports numbers).
    const std::string lo = "soffice -env:UserInstallation=file://" + dir + "/lo --headless ";
    std::string log;
    ASSERT_EQ(RunCommand(lo + "--infilter=CSV:44,34,76,1,1/2/2/2/3/2 --convert-to xlsx --outdir "
                             + Q(dir + "/x") + Q(out),
                         &log,
                         &log),
              0)
        << log;
    // The spreadsheet is converted back to CSV in a second folder, y, so it does not overwrite the
    // exported file.
    ASSERT_EQ(RunCommand(lo + "--convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1' --outdir "
                             + Q(dir + "/y") + Q(dir + "/x/keys.out.xlsx"),
                         &log,
                         &log),
              0)
        << log;
    const std::string back = dir + "/y/keys.out.csv";
    // Comparing csv-show output instead of raw bytes lets quoting and line endings differ, as long
    // as every cell's text matches.
    EXPECT_EQ(Ok("csv-show " + Q(back)), Ok("csv-show " + Q(out)));

    const std::string other = dir + "/other.tmb";
    Ok("new " + Q(other));
    // The exported header names the number column Key, so that name is used to import the
    // round-tripped file.
    Ok("import-csv " + Q(other) + Q(back)
       + "--keys --no-locks --number Key --description "
         "Description");
    // Keys imported from the round-tripped file must list the same as the project that was
    // exported.
    EXPECT_EQ(Ok("keys " + Q(other)), Ok("keys " + Q(project)));
}

} // namespace
