// tumbral-cli from a web order to the first job, and the SSI key-machine file on real files.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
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
    const int rc = RunCommand(Cli(args), &out, &err);
    EXPECT_EQ(rc, 0) << args << "\n" << err;
    return out;
}

int Fails(const std::string& args, std::string* err = nullptr)
{
    // Standard output is discarded; only the exit code and, when asked, stderr are kept.
    return RunCommand(Cli(args), nullptr, err);
}

// Reads the whole file as raw bytes, so CR LF line ends are kept for comparison.
std::string Content(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The quantities come in several forms (number, text, negative, fractional, zero), K9 has no lock,
// and the price has a trailing zero; the tests check how each is taken into the first job.
const char* const kOrder = R"({
  "PresetId": "Inline_Generic",
  "ClientInfo": {"Name": "Acme", "Email": "ann@acme.test", "Phone": "0123",
                 "ContactPerson": "Ann", "Notes": "Back door"},
  "QuotedPrice": 99.50,
  "Keys": [{"Number": "MK", "Quantity": 2}, {"Number": "K1", "Quantity": "3"},
           {"Number": "K2", "Quantity": -1}, {"Number": "K9", "Quantity": 4}],
  "Locks": [{"Number": "L1", "Quantity": 2.5}, {"Number": "L2", "Quantity": 0}],
  "Links": [{"KeyNumber": "MK", "LockNumber": "L1"}, {"KeyNumber": "MK", "LockNumber": "L2"},
            {"KeyNumber": "K1", "LockNumber": "L1"}, {"KeyNumber": "K2", "LockNumber": "L2"}]
})";

// A coded, released project made from the order; the release carries the notes.
std::string OrderedProject(const std::string& name, const std::string& releaseNotes)
{
    // Each call works in its own fresh directory, so the two cases do not share a project.
    const std::string dir = FreshDir(name);
    const std::string order = dir + "/order.json";
    std::ofstream(order, std::ios::binary) << kOrder;
    const std::string file = dir + "/system.tmb";
    EXPECT_EQ(Ok("import-order '" + order + "' '" + file + "'"), file + "\n");
    // Never over an existing file.
    EXPECT_EQ(Fails("import-order '" + order + "' '" + file + "'"), 1);
    Ok("code '" + file + "'");
    // The notes are passed unquoted, so they must be a single shell word.
    Ok("release create '" + file + "'" + (releaseNotes.empty() ? "" : " --notes " + releaseNotes));
    // Quoted path with a trailing space, ready to prefix further arguments.
    return "'" + file + "' ";
}

std::string Line(const std::string& show, const std::string& name)
{
    // Searching for "\nname=" matches only at the start of a line and never on the first line. For
    // "\nNotes=x\n" and "Notes": at is 0, start is 0 + 5 + 2 = 7, and the result is "x".
    const size_t at = show.find("\n" + name + "=");
    if (at == std::string::npos)
        return "(missing)";
    const size_t start = at + name.size() + 2;
    return show.substr(start, show.find('\n', start) - start);
}

TEST(CliWebOrderTest, FirstJobTakesTheOrderOnce)
{
    // Order notes, a blank line and the quoted price, with 99.50 shown as 99.5; the CR LF appear
    // escaped as printed.
    const std::string order = "Back door\\r\\n\\r\\nPrice on Web = 99.5";

    struct TCase
    {
        std::string name, releaseNotes, create, notes;
    };

    // Each case creates job 1 in its own way, %s being replaced by the quoted project path; a
    // release with notes puts them and a blank line before the order's text.
    const std::vector<TCase> cases{
        {"release-job", "Memo", "release job %s1", "Memo\\r\\n\\r\\n" + order},
        {"job-new", "", "job new %s--all-keys", order},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string f = OrderedProject("cli-order-" + c.name, c.releaseNotes);
        std::string create = c.create;
        create.replace(create.find("%s"), 2, f);
        EXPECT_EQ(Ok(create), "1\n");
        const std::string show = Ok("job show " + f + "1");
        EXPECT_EQ(Line(show, "Notes"), c.notes);
        EXPECT_EQ(Line(show, "ContactName"), "Ann");
        EXPECT_EQ(Line(show, "ContactEmail"), "ann@acme.test");
        EXPECT_EQ(Line(show, "ContactNumber"), "0123");
        const std::string lines = Ok("job lines " + f + "1");
        // The order's quantities as the first job holds them: "3" given as text is taken as 3, and
        // -1 becomes 1.
        for (const auto& [number, quantity] : std::vector<std::pair<std::string, std::string>>{
                 {"MK", "2"}, {"K1", "3"}, {"K2", "1"}}) {
            const size_t at = lines.find("key\t" + number + "\t");
            ASSERT_NE(at, std::string::npos) << lines;
            const std::string row = lines.substr(at, lines.find('\n', at) - at);
            EXPECT_EQ(row.substr(row.rfind('\t') + 1), quantity) << row;
        }
        // Only the release job's lock lines are checked.
        if (c.name == "release-job") {
            // A release job holds each lock once; 2.5 is no whole number, 0 is a quantity.
            EXPECT_NE(lines.find("lock\tL1\t"), std::string::npos) << lines;
            EXPECT_EQ(lines.find("lock\tL2\t"), std::string::npos) << lines;
        }

        // A second job is not the first: nothing of the order.
        EXPECT_EQ(Ok("job new " + f + "--all-keys"), "2\n");
        const std::string second = Ok("job show " + f + "2");
        EXPECT_EQ(Line(second, "Notes"), "");
        EXPECT_NE(Ok("job lines " + f + "2").find("key\tK1\t\t"), std::string::npos);
        EXPECT_EQ(Ok("job lines " + f + "2").find("\t3\n"), std::string::npos);
        // Job 1 is shown again after job 2 exists.
        EXPECT_EQ(Line(Ok("job show " + f + "1"), "Notes"), c.notes) << "reopened unchanged";
    }
}

TEST(CliWebOrderTest, SSICardsAndExport)
{
    const std::string dir = FreshDir("cli-ssi");
    const std::string order = dir + "/condor.json";
    // A Condor order with a described key ordered twice, a key without quantity and two locks.
    std::ofstream(order, std::ios::binary) << R"({"PresetId": "MCH_Condor",
        "Keys": [{"Number": "C1", "Description": "Gate", "Quantity": 2}, {"Number": "C2"}],
        "Locks": [{"Number": "L1"}, {"Number": "L2"}],
        "Links": [{"KeyNumber": "C1", "LockNumber": "L1"}, {"KeyNumber": "C2", "LockNumber": "L2"},
                  {"KeyNumber": "C1", "LockNumber": "L2"}]})";
    const std::string file = dir + "/condor.tmb";
    const std::string f = "'" + file + "' ";
    Ok("import-order '" + order + "' " + f);
    const std::string cards = Ok("ssi-cards " + f);
    // The first card listed for the Condor preset; six lines in all.
    EXPECT_EQ(cards.substr(0, cards.find('\n')),
              "4206 Dimple-Snake-Side Pins\t4206\t#1,2,3,4,5#1,2,3#1,2\t0,1,2");
    EXPECT_EQ(std::count(cards.begin(), cards.end(), '\n'), 6);

    // The system number's slash does not appear in the exported file name, C9.dat.
    Ok("set " + f + "SystemNumber C/9");
    Ok("code " + f);
    Ok("release create " + f);
    EXPECT_EQ(Ok("release job " + f + "1"), "1\n");

    EXPECT_EQ(Ok("export-ssi " + f + "1 '" + dir + "'"), dir + "/C9.dat\n");
    const std::string text = Content(dir + "/C9.dat");
    // Eight CR LF header lines, the system number among them, before the first key record.
    const std::string header = "7\r\n4206\r\nC/9\r\n\r\n#1,2,3,4,5#1,2,3#1,2\r\n-\r\n0\r\n\r\n";
    EXPECT_EQ(text.substr(0, header.size()), header);
    EXPECT_EQ(text.substr(header.size(), 14), "6\r\nGate\r\nC1\r\n,");
    // Two copies of C1 and one of C2, seven lines each.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 8 + 3 * 7);
    const std::string out = dir + "/side.dat";
    // With --card=44 the second line reads 4429 rather than 4206, and the file goes to the path
    // given.
    EXPECT_EQ(Ok("export-ssi " + f + "1 '" + out + "' --card=44"), out + "\n");
    EXPECT_EQ(Content(out).substr(0, 9), "7\r\n4429\r\n");

    // An unknown job and the project file itself as target both fail with exit 1; a generic
    // project lists no cards and cannot export; missing arguments are a usage error, exit 2.
    EXPECT_EQ(Fails("export-ssi " + f + "7 '" + out + "'"), 1) << "unknown job";
    EXPECT_EQ(Fails("export-ssi " + f + "1 " + f), 1) << "the project itself";
    const std::string generic = "'" + dir + "/generic.tmb' ";
    Ok("new " + generic);
    EXPECT_EQ(Ok("ssi-cards " + generic), "");
    EXPECT_EQ(Fails("export-ssi " + generic + "1 '" + out + "'"), 1);
    EXPECT_EQ(Fails("export-ssi " + f), 2);
}

} // namespace
