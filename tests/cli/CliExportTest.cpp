// tumbral-cli export-html and export-xml on real files.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Single-quotes the binary path so the shell takes it as one word, then appends the arguments
// unchanged.
std::string Cli(const std::string& args)
{
    return std::string("'") + TUMBRAL_CLI + "' " + args;
}

// A non-zero exit is recorded as a non-fatal failure together with the arguments and the standard
// error; the standard output is returned either way.
std::string Ok(const std::string& args)
{
    std::string out, err;
    int rc = RunCommand(Cli(args), &out, &err);
    EXPECT_EQ(rc, 0) << args << "\n" << err;
    return out;
}

// Reads in binary mode so files are compared byte for byte; a file that cannot be opened reads as
// an empty string.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Quotes a path and adds a trailing space, so pieces join without spacing of their own: Q("a") +
// "--codes" gives "'a' --codes".
std::string Q(const std::string& path)
{
    return "'" + path + "' ";
}

class CliExportTest : public ::testing::Test
{
protected:
    // Each test gets a fresh directory with a project built by the wizard, coded, and given a
    // system name with "<" and ">", so both exports must escape it.
    void SetUp() override
    {
        dir = FreshDir("cli-export");
        project = dir + "/system.tmb";
        Ok("wizard " + Q(project) + "--preset -9999 simple 2 3");
        Ok("code " + Q(project));
        Ok("set " + Q(project) + "SystemName 'Main <Street>'");
    }

    std::string dir, project;
};

TEST_F(CliExportTest, WritesThePageAndPrintsItsPath)
{
    const std::string page = dir + "/page.html";
    EXPECT_EQ(Ok("export-html " + Q(project) + Q(page)), page + "\n");
    std::string text = ReadAll(page);
    EXPECT_EQ(text.substr(0, 15), "<!DOCTYPE html>");
    // In the HTML page the space becomes a non-breaking entity and the angle brackets become
    // entities.
    EXPECT_NE(text.find("Main&nbsp;&lt;Street&gt;"), std::string::npos);
    // Without --codes the page has no element of class Pinning.
    EXPECT_EQ(text.find("class=\"Pinning\""), std::string::npos);

    // Codes only when asked for.
    EXPECT_EQ(Ok("export-html " + Q(project) + Q(page) + "--codes"), page + "\n");
    text = ReadAll(page);
    EXPECT_NE(text.find("class=\"Pinning\""), std::string::npos);
}

TEST_F(CliExportTest, WritesTheXmlFileAndPrintsItsPath)
{
    const std::string xml = dir + "/system.xml";
    EXPECT_EQ(Ok("export-xml " + Q(project) + Q(xml)), xml + "\n");
    std::string err;
    // Checks that the file is well-formed XML with the external xmllint tool, which must be on the
    // PATH.
    EXPECT_EQ(RunCommand("xmllint --noout " + Q(xml), nullptr, &err), 0) << err;
    // XML escapes the angle brackets but keeps the plain space.
    EXPECT_NE(ReadAll(xml).find("<SystemName>Main &lt;Street&gt;</SystemName>"), std::string::npos);
}

TEST_F(CliExportTest, FailuresLeaveNothingBehind)
{
    const std::string xml = dir + "/system.xml";
    Ok("export-xml " + Q(project) + Q(xml));
    const std::string before = ReadAll(xml);

    struct TCase
    {
        std::string args;
        int rc;
        std::string message; // part of the message on the standard error
    };

    // A missing OUT argument and an unknown option are usage errors (2). Writing over the project
    // itself is refused with 1 even when the path reaches it through "/./". A directory that does
    // not exist and a project that does not exist also give 1.
    const TCase cases[] = {
        {"export-xml " + Q(project), 2, "OUT"},
        {"export-html " + Q(project) + Q(dir + "/p.html") + "--cuts", 2, "--cuts"},
        {"export-xml " + Q(project) + Q(project), 1, "project file"},
        {"export-html " + Q(project) + Q(dir + "/./system.tmb"), 1, "project file"},
        {"export-html " + Q(project) + Q(dir + "/none/p.html"), 1, "could not be written"},
        {"export-xml " + Q(dir + "/missing.tmb") + Q(dir + "/m.xml"), 1, "missing.tmb"},
    };
    for (const TCase& c : cases) {
        std::string out, err;
        EXPECT_EQ(RunCommand(Cli(c.args), &out, &err), c.rc) << c.args;
        // No failing export prints anything on the standard output.
        EXPECT_EQ(out, "") << c.args;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.args << "\n" << err;
    }
    // An information value that cannot be an element name stops the export before writing.
    Ok("set " + Q(project) + "'bad name' x");
    std::string err;
    EXPECT_EQ(RunCommand(Cli("export-xml " + Q(project) + Q(xml)), nullptr, &err), 1);
    EXPECT_EQ(err, "Invalid Node Name\n");
    // The XML written before stays byte for byte as it was.
    EXPECT_EQ(ReadAll(xml), before);
    // Only system.tmb and system.xml remain, so no failed export left a partial or temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                            std::filesystem::directory_iterator()),
              2);
}

} // namespace
