// tumbral-cli on the system type's settings and the top master key: the same rules as the panel.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

namespace {

// Exit code and captured standard output and error of one CLI run.
struct TRun
{
    int code = 0;
    std::string out, err;
};

class CliSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The path is wrapped in single quotes and followed by a space, so further arguments can
        // be appended straight after it.
        m_file = "'" + FreshDir("cli-settings") + "/p.tmb' ";
        // Every test starts from a project created by the CLI itself; a failed "new" stops the
        // test here.
        ASSERT_EQ(Run("new " + m_file).code, 0);
    }

    // The binary path is quoted, but args goes to the shell as given, so callers quote their own
    // paths.
    static TRun Run(const std::string& args)
    {
        TRun r;
        r.code = RunCommand(std::string("'") + TUMBRAL_CLI + "' " + args, &r.out, &r.err);
        return r;
    }

    // Without args it prints the listing; with "Name=value" it tries to change one setting.
    TRun Settings(const std::string& args = {}) { return Run("settings " + m_file + args); }

    // One line of the settings listing.
    std::string Setting(const std::string& name)
    {
        // The listing is fetched again on each call, so the line reflects the file as it is now.
        std::string out = Settings().out;
        size_t at = out.find(name + "=");
        // The line runs from the name up to, not including, the next newline; with no newline,
        // find returns npos and substr takes the rest. "(missing)" makes a failed lookup visible
        // in the assertion message.
        return at == std::string::npos ? "(missing)" : out.substr(at, out.find('\n', at) - at);
    }

    std::string m_file;
};

TEST_F(CliSettingsTest, ChangesGoThroughTheTypesRules)
{
    const std::string listing = Settings().out;
    // A fresh project lists exactly 13 settings, each ending in a newline.
    EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 13) << listing;
    // The deepest first cut follows new cut symbols, as it does in the settings panel.
    ASSERT_EQ(Settings("CutSymbols=ABC").code, 0);
    // Three symbols give a deepest first cut of 2 and ten give 9: the last symbol's index in each
    // case.
    EXPECT_EQ(Setting("DeepestFirstCut"), "DeepestFirstCut=2");
    ASSERT_EQ(Settings("CutSymbols=0123456789").code, 0);
    EXPECT_EQ(Setting("DeepestFirstCut"), "DeepestFirstCut=9");

    struct TCase
    {
        std::string args;
        int code;
        std::string line;    // the setting afterwards
        std::string message; // part of the error output
    };

    // Only the first case is accepted: 9 is stored as 6. The others keep the old value: exit 1 for
    // values out of range (4294967298 lies past 32 bits) or not a number, and for a master key
    // that breaks the type's rules; exit 2 for an unknown name. An empty message always matches,
    // because find("") returns 0.
    const TCase cases[] = {
        {"MinCutDiff=9", 0, "MinCutDiff=6", ""},
        {"NumberPins=4294967298", 1, "NumberPins=6", "from 2 to 16"},
        {"MaxAlikeAdjCuts=-99999999999", 1, "MaxAlikeAdjCuts=2", "from 1 to 15"},
        {"NumberPins=five", 1, "NumberPins=6", "\"five\""},
        {"Bogus=1", 2, "NumberPins=6", "unknown setting"},
        {"MasterKey=1", 1, "NumberPins=6", "does not obey"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        TRun r = Settings(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // The setting's name, taken from the expected line, is looked up again so that refused
        // changes are seen to leave the stored value alone.
        EXPECT_EQ(Setting(c.line.substr(0, c.line.find('='))), c.line);
    }
}

TEST_F(CliSettingsTest, AStoredTextCannotExhaustTheProgram)
{
    // Stores raw settings text for the system type directly; printf in the shell puts a real CR LF
    // between a one-symbol cut set and a deepest cut of 2147483647, the largest 32-bit int.
    ASSERT_EQ(
        Run("set " + m_file
            + "TSystemType_GenericInline \"$(printf 'CutSymbols=!\\r\\nDeepestCut=2147483647')\"")
            .code,
        0);
    auto start = std::chrono::steady_clock::now();
    TRun r = Settings();
    // Reading that text must finish within ten seconds, succeed and fall back to the ten-digit cut
    // symbols rather than use the stored ones.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("CutSymbols=0123456789\n"), std::string::npos) << r.out;
}

TEST_F(CliSettingsTest, TheMasterKeyIsTheOneTheFileHolds)
{
    // TOP and K1 both open L1, so the project has a top key that master-key can report.
    ASSERT_EQ(Run("add-key " + m_file + "TOP K1").code, 0);
    ASSERT_EQ(Run("add-lock " + m_file + "L1").code, 0);
    ASSERT_EQ(Run("link " + m_file + "TOP L1").code, 0);
    ASSERT_EQ(Run("link " + m_file + "K1 L1").code, 0);
    TRun key = Run("master-key " + m_file);
    ASSERT_EQ(key.code, 0) << key.err;
    ASSERT_EQ(key.out.size(), 7u) << key.out; // six cuts and the line end

    // Five chambers: the stored six-cut key is invalid now, and every command says so with it.
    ASSERT_EQ(Settings("NumberPins=5").code, 0);
    // Two runs show that a refused key is not replaced by a new one between calls.
    for (int run = 0; run < 2; ++run) {
        TRun r = Run("master-key " + m_file);
        // Exit 1, yet stdout still carries the stored key, and stderr quotes its six cuts.
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, key.out) << "the same key every time, never a drawn one";
        EXPECT_NE(r.err.find("\"" + key.out.substr(0, 6) + "\""), std::string::npos) << r.err;
    }
    TRun code = Run("code " + m_file);
    EXPECT_EQ(code.code, 1);
    EXPECT_NE(code.err.find("\"" + key.out.substr(0, 6) + "\""), std::string::npos) << code.err;
    // The listing still shows the stored key, even though it no longer fits five chambers.
    EXPECT_EQ(Setting("MasterKey"), "MasterKey=" + key.out.substr(0, 6));

    // A new valid key mends it.
    TRun random = Run("master-key " + m_file + "--random");
    ASSERT_EQ(random.code, 0) << random.err;
    EXPECT_EQ(random.out.size(), 6u);
    EXPECT_EQ(Run("master-key " + m_file).out, random.out);
    EXPECT_EQ(Run("code " + m_file).code, 0);
}

} // namespace
