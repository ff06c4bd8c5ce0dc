// tumbral-cli sheet-info, import-sheet and export-sheet on real files.
#include "TestSupport.h"
#include "WorkbookTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Command line for the CLI binary; args is passed to the shell unquoted.
std::string Cli(const std::string& args)
{
    return std::string("'") + TUMBRAL_CLI + "' " + args;
}

// Failure is recorded with the arguments and stderr, but stdout is returned anyway and the test
// goes on.
std::string Ok(const std::string& args)
{
    std::string out, err;
    int rc = RunCommand(Cli(args), &out, &err);
    EXPECT_EQ(rc, 0) << args << "\n" << err;
    return out;
}

// Returns only the exit code; stderr is captured only when err is given.
int Fails(const std::string& args, std::string* err = nullptr)
{
    std::string out;
    return RunCommand(Cli(args), &out, err);
}

// Quotes a path and adds a trailing space so the next argument can follow directly.
std::string Q(const std::string& path)
{
    return "'" + path + "' ";
}

class CliSheetsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = FreshDir("cli-sheets");
        book = dir + "/book.xlsx";
        // Row 1 holds the texts Top and Sub and row 2 the numbers K1 and K2 over columns D and E;
        // column A holds lock numbers and column B their texts; C3 to E4 hold letters. B4 carries
        // a real tab.
        const std::string rows = XlsxTextRows({{"D1", "Top"},
                                               {"E1", "Sub"},
                                               {"D2", "K1"},
                                               {"E2", "K2"},
                                               {"A3", "L1"},
                                               {"B3", "Door"},
                                               {"C3", "o"},
                                               {"D3", "x"},
                                               {"E3", "x"},
                                               {"A4", "L2"},
                                               {"B4", "Hall\tway"},
                                               {"E4", "x"}});
        // Notes is written with no rows, so it is the sheet that cannot be read as a matrix.
        std::ofstream(book, std::ios::binary) << Xlsx({{"Notes", ""}, {"Matrix", rows}});
    }

    std::string dir, book;
};

TEST_F(CliSheetsTest, SheetInfoShowsWhatTheWizardFinds)
{
    // Without options every sheet is listed; on Matrix the letter found is x, with the box D3 to
    // E4 around the x cells, so the lone "o" in C3 is left out.
    EXPECT_EQ(Ok("sheet-info " + Q(book)),
              "sheet\tNotes\nsheet\tMatrix\nletter\tx\ntop-left\tD3\nbottom-right\tE4\n");
    // A typed letter; every filled cell, texts escaped.
    const std::string cells = Ok("sheet-info " + Q(book) + "--sheet=Matrix --letter o --cells");
    EXPECT_NE(cells.find("letter\to\ntop-left\tC3\nbottom-right\tC3\n"), std::string::npos)
        << cells;
    EXPECT_NE(cells.find("B4\tHall\\tway\n"), std::string::npos) << cells;
    std::string err;
    // The empty Notes sheet is refused with exit 1 and the workbook message.
    EXPECT_EQ(Fails("sheet-info " + Q(book) + "--sheet Notes", &err), 1);
    EXPECT_NE(err.find("could not be read as a workbook"), std::string::npos) << err;
}

TEST_F(CliSheetsTest, ImportMakesAProjectAndExportWritesAWorkbook)
{
    const std::string project = dir + "/new.tmb";
    // On success only the new project's path is printed.
    EXPECT_EQ(Ok("import-sheet " + Q(book) + Q(project)
                 + "--preset -9999 --key-roles number,description --lock-roles number,description"),
              project + "\n");
    const std::string keys = Ok("keys " + Q(project));
    EXPECT_EQ(keys.substr(0, 7), "K1\tTop\t");
    EXPECT_NE(keys.find("\nK2\tSub\t"), std::string::npos);
    const std::string locks = Ok("locks " + Q(project));
    EXPECT_EQ(locks.substr(0, 8), "L1\tDoor\t");
    // The tab from B4 stays escaped in the locks listing.
    EXPECT_NE(locks.find("\nL2\tHall\\tway\t"), std::string::npos);

    // Never over an existing file; roles and references are checked as usage.
    EXPECT_EQ(Fails("import-sheet " + Q(book) + Q(project) + "--preset -9999"), 1);
    // An unknown role name and a malformed cell reference ("3D") are usage errors, exit 2.
    EXPECT_EQ(
        Fails("import-sheet " + Q(book) + Q(dir + "/b.tmb") + "--preset -9999 --key-roles part"),
        2);
    EXPECT_EQ(Fails("import-sheet " + Q(book) + Q(dir + "/b.tmb") + "--preset -9999 --top-left 3D"),
              2);
    // Where the wizard's Next stays disabled: a matrix without a header column.
    std::string err;
    // With the top-left corner at A3, column A falls inside the matrix and no header column is
    // left, so the import fails with a message about the header.
    EXPECT_EQ(
        Fails("import-sheet " + Q(book) + Q(dir + "/b.tmb") + "--preset -9999 --top-left A3", &err),
        1);
    EXPECT_NE(err.find("header"), std::string::npos) << err;
    // Preset 123456 is refused with exit 1 as well; none of the refused imports may leave b.tmb
    // behind.
    EXPECT_EQ(Fails("import-sheet " + Q(book) + Q(dir + "/b.tmb") + "--preset 123456", &err), 1);
    EXPECT_FALSE(std::filesystem::exists(dir + "/b.tmb"));

    const std::string out = dir + "/out.xlsx";
    EXPECT_EQ(Ok("export-sheet " + Q(project) + Q(out)), out + "\n");
    EXPECT_TRUE(std::filesystem::file_size(out) > 0);
    // Exporting over the project itself and exporting an unknown job 99 both fail with exit 1.
    EXPECT_EQ(Fails("export-sheet " + Q(project) + Q(project)), 1);
    EXPECT_EQ(Fails("export-sheet " + Q(project) + Q(out) + "--job 99"), 1);
}

} // namespace
