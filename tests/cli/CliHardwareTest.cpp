// tumbral-cli on the hardware catalogue, the key blank, the hardware groups, the locksmith's
// settings and the languages: the rules of the Hardware page and the settings dialog, on real
// files.
#include "TestSupport.h"
#include "core/shell/uGlobal.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// The exit code together with everything the command wrote on each stream.
struct TRun
{
    int code = 0;
    std::string out, err;
};

TRun Cli(const std::string& args)
{
    TRun r;
    r.code = RunCommand(std::string("'") + TUMBRAL_CLI + "' " + args, &r.out, &r.err);
    return r;
}

// Records a non-zero exit as a non-fatal failure with the arguments and standard error, and
// returns the standard output.
std::string Ok(const std::string& args)
{
    TRun r = Cli(args);
    EXPECT_EQ(r.code, 0) << args << "\n" << r.err;
    return r.out;
}

// Reads the file in binary mode so the before and after snapshots are compared byte for byte.
std::string Content(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(CliHardwareTest, ItemsFollowThePagesRules)
{
    const std::string file = FreshDir("cli-hardware") + "/p.tmb";
    const std::string f = "'" + file + "' ";
    Ok("new " + f);
    // The part number " B2 " is trimmed; the listing below shows it as B2.
    Ok("hardware-item add " + f + "' B2 ' 'Cyl 35/35'");
    Ok("hardware-item add " + f + "A1 'Cyl 30/30'");
    Ok("add-lock " + f + "L1");
    // Items are listed by part number (A1 before B2, though added later); the first item added is
    // the default, marked "*". The fourth column reads "no" for the default and "yes" for the
    // other item in both listings.
    EXPECT_EQ(Ok("hardware-item list " + f), "A1\tCyl 30/30\t\tyes\nB2\tCyl 35/35\t*\tno\n");
    Ok("hardware-item default " + f + "A1");
    // Both option forms, "--part=VALUE" and "--part VALUE", are accepted; values are trimmed, and
    // the tab kept inside the description is listed as the two characters "\t".
    Ok("hardware-item edit " + f + "B2 --part=' B3 ' --description ' Cyl\t40 '");
    EXPECT_EQ(Ok("hardware-item list " + f), "A1\tCyl 30/30\t*\tno\nB3\tCyl\\t40\t\tyes\n");
    // With the default cleared, B3 can be deleted.
    Ok("hardware-item default " + f + "--clear");
    Ok("hardware-item delete " + f + "B3");
    Ok("hardware-blank " + f + "' X1 ' 'Brass'");
    // The hardware listing puts the key blank first as PART:DESCRIPTION, then each item as
    // PART=DESCRIPTION.
    EXPECT_EQ(Ok("hardware " + f), "X1:Brass\nA1=Cyl 30/30\n");
    // An empty part number clears the key blank, which then lists as a bare ":".
    Ok("hardware-blank " + f + "''");
    EXPECT_EQ(Ok("hardware " + f), ":\nA1=Cyl 30/30\n");

    struct TCase
    {
        std::string args;
        int code;
        std::string message;
    };

    // Rule violations exit with 1 and malformed commands with 2. " A1" clashes with A1 after
    // trimming, and the field separators of the hardware listing are refused in part numbers.
    const TCase cases[] = {
        {"hardware-item add " + f + "' A1'", 1, "already in use"},
        {"hardware-item add " + f + "'A=1'", 1, "cannot contain \"=\""},
        {"hardware-item add " + f + "'  '", 1, "needs a part number"},
        {"hardware-item edit " + f + "A1 --description 'two\nlines'", 1, "line break"},
        {"hardware-item edit " + f + "ZZ --part Z", 1, "no hardware item"},
        {"hardware-item delete " + f + "ZZ", 1, "no hardware item"},
        {"hardware-item delete " + f + "A1", 1, "still used"},
        {"hardware-item edit " + f + "A1", 2, "--part or --description"},
        {"hardware-item default " + f + "ZZ", 1, "no hardware item"},
        {"hardware-item default " + f, 2, "PART or --clear"},
        {"hardware-item default " + f + "A1 --clear", 2, "excludes"},
        {"hardware-item " + f, 2, "subcommand"},
        {"hardware-blank " + f + "'X:1' Brass", 1, "cannot contain \":\""},
        {"hardware-blank " + f + "X1 'Brass\rSteel'", 1, "line break"},
    };
    // A1 is made the default again before the snapshot; this is what makes deleting A1 fail with
    // "still used".
    Ok("hardware-item default " + f + "A1");
    const std::string before = Content(file);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        TRun r = Cli(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // No failing command changed a byte of the project.
    EXPECT_EQ(Content(file), before);
}

TEST(CliHardwareTest, GroupsAreSavedListedShownLoadedAndDeleted)
{
    const std::string dir = FreshDir("cli-hardware-groups");
    const std::string f = "'" + dir + "/p.tmb' ";
    const std::string g = "'" + dir + "/q.tmb' ";
    Ok("new " + f);
    Ok("new " + g);
    Ok("hardware-blank " + f + "X1 Brass");
    Ok("hardware-item add " + f + "A1 'Cyl 30/30'");
    // Each save prints a new id followed by a newline, so saving the same name twice gives two
    // distinct ids.
    const std::string first = Ok("hardware-group save " + f + "'Twin group'");
    const std::string second = Ok("hardware-group save " + f + "'Twin group'");
    ASSERT_FALSE(first.empty());
    ASSERT_NE(first, second);
    // Drops the trailing newline to leave the bare id.
    const std::string id1 = first.substr(0, first.size() - 1);
    const std::string id2 = second.substr(0, second.size() - 1);
    // The group list takes no project file; each line is the id, a tab and the name.
    const std::string list = Ok("hardware-group list");
    for (const std::string& id : {id1, id2})
        EXPECT_NE(("\n" + list).find("\n" + id + "\tTwin group\n"), std::string::npos) << list;
    EXPECT_EQ(Ok("hardware-group show " + id1), "X1:Brass\nA1=Cyl 30/30\n");

    // Loading a group into another project copies its key blank and items, as the hardware listing
    // of q.tmb shows.
    Ok("hardware-group load " + g + id2);
    EXPECT_EQ(Ok("hardware " + g), "X1:Brass\nA1=Cyl 30/30\n");

    Ok("hardware-group delete " + id1);
    Ok("hardware-group delete " + id2);
    // Once deleted, an id is refused with 1 and the same message by show, delete and load alike.
    for (const std::string& args : {"hardware-group show " + id1,
                                    "hardware-group delete " + id1,
                                    "hardware-group load " + g + id1}) {
        SCOPED_TRACE(args);
        TRun r = Cli(args);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find("no hardware group with the id " + id1), std::string::npos) << r.err;
    }
    // A group needs a non-empty name.
    EXPECT_EQ(Cli("hardware-group save " + f + "''").code, 1);
}

TEST(CliHardwareTest, LocksmithSettingsAndLanguages)
{
    // A home of its own: the listing shows every setting.
    const std::string home = "HOME='" + FreshDir("cli-locksmith-home") + "' ";
    // The language listing is read without the separate home and must include en-US.
    const std::string languages = Ok("languages");
    EXPECT_NE(languages.find("en-US:"), std::string::npos) << languages;

    TRun r;
    // The HOME assignment in front of the command applies only to that command, so the settings
    // start empty in a fresh directory.
    r.code = RunCommand(home + "'" + TUMBRAL_CLI + "' locksmith", &r.out, &r.err);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "Language=en-US\nDefaultPath=\nCompanyName=\nPhone=\nSalesTaxNumber=\nEmail=\nUrl=\n"
              "Locksmith.Postal=\nLocksmith.Physical=\nKeyPrice=\nLockPrice=\nLabourPrice=\n"
              "CutMinutes=\nPinMinutes=\nFitMinutes=\n");

    auto locksmith = [&](const std::string& args) {
        TRun run;
        run.code = RunCommand(home + "'" + TUMBRAL_CLI + "' locksmith " + args, &run.out, &run.err);
        return run;
    };
    // Values are normalised on the way in and escaped on the way out. "12,5" becomes 12.50 and
    // "007" becomes 7; the "\n" escape is stored as a CR LF pair, listed as "\r\n". In a\\b\x the
    // pair "\\" decodes to one backslash and "\x" keeps its backslash, so the value a\b\x lists as
    // a\\b\\x.
    ASSERT_EQ(locksmith("Language=en-US 'CompanyName=Keys & Co' KeyPrice=12,5 CutMinutes=007 "
                        "'Locksmith.Postal=PO Box 1\\nSpringfield' 'Url=a\\\\b\\x'")
                  .code,
              0);
    std::string listing = locksmith("").out;
    for (const char* line : {"Language=en-US\n",
                             "CompanyName=Keys & Co\n",
                             "KeyPrice=12.50\n",
                             "CutMinutes=7\n",
                             "Locksmith.Postal=PO Box 1\\r\\nSpringfield\n",
                             "Url=a\\\\b\\\\x\n"})
        EXPECT_NE(listing.find(line), std::string::npos) << line << listing;

    struct TCase
    {
        const char* args;
        int code;
        const char* message;
    };

    // Each case starts with a valid CompanyName=Other, so a later bad value must discard it too.
    // The unchanged listing after the loop checks this.
    const TCase cases[] = {
        {"Language=de-DE CompanyName=Other", 1, "no language \"de-DE\""},
        {"CompanyName=Other LockPrice=1.234", 1, "\"1.234\" is not a price"},
        {"CompanyName=Other PinMinutes=-2", 1, "not a number of minutes"},
        {"CompanyName=Other Colour=red", 2, "unknown setting \"Colour\""},
        {"CompanyName", 2, "NAME=VALUE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        TRun run = locksmith(c.args);
        EXPECT_EQ(run.code, c.code);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    EXPECT_EQ(locksmith("").out, listing);
    // An empty value clears a setting.
    ASSERT_EQ(locksmith("CompanyName= KeyPrice=").code, 0);
    listing = locksmith("").out;
    // The leading newline anchors each match to the start of a line.
    EXPECT_NE(listing.find("\nCompanyName=\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("\nKeyPrice=\n"), std::string::npos) << listing;
}

} // namespace
