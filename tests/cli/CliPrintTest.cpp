// tumbral-cli print: the report of a coded system as a PDF, read back as text.
#ifdef TUMBRAL_CLI_DRAW
#include "TestSupport.h"
#include "core/shell/uGlobal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

std::string Cli(const std::string& args)
{
    return std::string("'") + TUMBRAL_CLI + "' " + args;
}

int64_t FirstPresetId()
{
    auto items = Global().PresetItems();
    // Returns 0 when there are no presets, so the wizard command fails rather than the test.
    return items.empty() ? 0 : items.front().second;
}

TEST(CliPrintTest, ReportOfACodedSystemAsPdf)
{
    const std::string dir = FreshDir("cli-print");
    const std::string file = dir + "/system.tmb";
    const std::string f = "'" + file + "' ";
    const std::string pdf = dir + "/report.pdf";
    std::string out, err;
    ASSERT_EQ(RunCommand(Cli("wizard " + f + "--preset " + std::to_string(FirstPresetId())
                             + " simple 1 3"),
                         &out,
                         &err),
              0)
        << err;
    ASSERT_EQ(RunCommand(Cli("code " + f), &out, &err), 0) << err;
    // The system number contains a slash, which the PDF title below drops ("12/A" becomes "12A").
    ASSERT_EQ(RunCommand(Cli("set " + f + "SystemNumber 12/A"), &out, &err), 0) << err;
    ASSERT_EQ(RunCommand(Cli("set " + f + "SystemName Tower"), &out, &err), 0) << err;

    ASSERT_EQ(
        RunCommand(Cli("print " + f + "--pdf '" + pdf + "' --sections title,keys,locks,matrix"),
                   &out,
                   &err),
        0)
        << err;
    // The first line of output is the path of the PDF written.
    EXPECT_EQ(out.substr(0, pdf.size() + 1), pdf + "\n");
    ASSERT_EQ(RunCommand("pdfinfo '" + pdf + "'", &out, &err), 0) << err;
    EXPECT_NE(out.find("TMB-12A-Tower"), std::string::npos) << out;
    EXPECT_NE(out.find("(A4)"), std::string::npos) << out;

    ASSERT_EQ(RunCommand("pdftotext -layout '" + pdf + "' -", &out, &err), 0) << err;
    // The -layout text is searched for the title, the section headings and the page footer.
    for (const char* text : {"12/A - Tower", "Keys", "Locks", "Keying matrix (1, 1)", "Page 1"})
        EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;

    // Refusals leave no file behind.
    const std::string none = dir + "/none.pdf";
    // An unknown first key, job 99 and release 3 are refusals with code 1. An unknown section is a
    // usage error with code 2. Naming the project file itself as the output is also a refusal.
    EXPECT_EQ(RunCommand(Cli("print " + f + "--pdf '" + none + "' --first-key NOPE"), &out, &err),
              1);
    EXPECT_EQ(RunCommand(Cli("print " + f + "--pdf '" + none + "' --job 99"), &out, &err), 1);
    EXPECT_EQ(RunCommand(Cli("print " + f + "--pdf '" + none + "' --release 3"), &out, &err), 1);
    EXPECT_EQ(RunCommand(Cli("print " + f + "--pdf '" + none + "' --sections notes"), &out, &err),
              2);
    EXPECT_EQ(RunCommand(Cli("print " + f + "--pdf '" + file + "'"), &out, &err), 1);
    EXPECT_FALSE(std::filesystem::exists(none));
    // Only system.tmb and report.pdf remain, so no refused run left a file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                            std::filesystem::directory_iterator()),
              2);
}

TEST(CliPrintTest, OnlyEmptySectionsWriteNothing)
{
    const std::string dir = FreshDir("cli-print-empty");
    const std::string file = dir + "/empty.tmb";
    std::string out, err;
    ASSERT_EQ(RunCommand(Cli("new '" + file + "'"), &out, &err), 0) << err;
    // Both sections are empty in a new project, so the run is refused and no file is created.
    EXPECT_EQ(
        RunCommand(Cli("print '" + file + "' --pdf '" + dir + "/x.pdf' --sections keys,locks"),
                   &out,
                   &err),
        1);
    EXPECT_FALSE(std::filesystem::exists(dir + "/x.pdf"));
}

} // namespace
#endif
