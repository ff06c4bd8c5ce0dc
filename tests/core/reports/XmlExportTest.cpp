/*
 * Tests TXmlExport, which builds an XML tree from the open project (BuildTree, rendered by AsText)
 * and writes it to a file (Export), reporting progress through the global progress object. Tests
 * check the text form directly, then read the written file with the xmllint tool through ReadAll
 * and XPath, so values are judged as a real parser sees them. TRecordingProgress is installed with
 * SetGlobalProgress to record captions and percents, and TearDown removes it. A failing export
 * must leave no file behind and must never overwrite the open project.
 */
#include "EngineFixture.h"
#include "TestSupport.h"
#include "core/common/TumbralTranslate.h"
#include "core/common/uProgress.h"
#include "core/io/uFileFormats.h"
#include "core/reports/uXmlExport.h"
#include "core/reports/uXmlNode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string ReadAll(const std::string& path)
{
    // Binary mode returns CR LF line ends as written.
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Single quotes make the shell pass the path or XPath as one argument.
std::string Quoted(const std::string& path)
{
    return "'" + path + "'";
}

// What a real XML parser reads at the XPath in the file.
std::string XPath(const std::string& file, const std::string& path)
{
    // A non-zero exit fails the test without stopping it, and the output is still returned.
    std::string out, err;
    int rc = RunCommand("xmllint --xpath " + Quoted(path) + " " + Quoted(file), &out, &err);
    EXPECT_EQ(rc, 0) << path << "\n" << err;
    // xmllint ends what it prints with a line break of its own.
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// Records the progress steps of an export.
class TRecordingProgress : public TSilentProgress
{
public:
    // One entry per SetPercent call, in order.
    std::vector<int> percents;
    std::vector<std::string> captions;

    void Show(const std::string& caption) override
    {
        // The base call keeps the shown state that IsShown reports later.
        TSilentProgress::Show(caption);
        captions.push_back(caption);
    }

    void SetPercent(int percent) override { percents.push_back(percent); }
};

class XmlExportTest : public EngineTest
{
protected:
    void TearDown() override
    {
        // Each test's recording progress is a local that dies with the test, so the global pointer
        // is cleared first.
        SetGlobalProgress(nullptr);
        EngineTest::TearDown();
    }

    // Builds and renders the tree without writing any file.
    std::string Text() { return TXmlExport(file()).BuildTree()->AsText(); }
};

TEST_F(XmlExportTest, NewProjectHasEmptyListsInTheShortForm)
{
    const std::string text = Text();
    // Elements end lines with CR LF and indent with tabs; Info comes first.
    EXPECT_EQ(text.substr(0, 24), "<Tumbral.System>\r\n\t<Info");
    // Empty lists close themselves, and Hardware carries DefaultHardwareId 0 when none is set.
    EXPECT_NE(text.find("\r\n\t</Info>\r\n\t<Hardware DefaultHardwareId=\"0\"/>\r\n\t<Keys/>\r\n\t"
                        "<Locks/>\r\n\t<Links/>\r\n</Tumbral.System>"),
              std::string::npos)
        << text;
    // One element per information value, in name order.
    std::string expected;
    for (const RNameValue& row : file().GetAllInfo())
        expected += "<" + row.name;
    std::string found;
    // Each element two tabs deep adds "<" and its name, up to the next '>', '/' or space; together
    // they must match the info rows in order.
    for (size_t at = text.find("\t\t<"); at != std::string::npos; at = text.find("\t\t<", at + 1))
        found += text.substr(at + 2, text.find_first_of(">/ ", at + 3) - at - 2);
    EXPECT_EQ(found, expected);
}

TEST_F(XmlExportTest, ProjectReadsBackInARealParser)
{
    // Markup characters, both quote kinds, an ampersand and a control character, placed in info,
    // descriptions and hardware.
    const std::string hostile = "<script>\"a\" & 'b'</script>\x01";
    file().SetInfo("SystemName", hostile);
    file().SetInfo("SystemNotes", "First line\r\nSecond <line>\r\nThird & last");
    file().SetInfo("BlankPartCode", "UL-050");
    PHardware brass = file().AddHardware("P-1", "Brass \"30/30\"");
    PHardware nickel = file().AddHardware("P-2", hostile);
    file().SetDefaultHardwareId(brass->hardware_id);
    PKey k1 = AddKey("K1", "35172");
    PKey k2 = AddKey("K2");
    k2->key_description = hostile;
    file().UpdateKey(*k2);
    PLock l1 = AddLock("L1");
    PLock l2 = AddLock("L2");
    l2->hardware_id = nickel->hardware_id;
    l2->lock_description = "Back\tdoor\r\n";
    file().UpdateLock(*l2);
    // Links in table order, which is not the order of the keys.
    Link(k2, l2);
    Link(k1, l1);
    Link(k1, l2);
    file().MoveKey(1, 0); // display order K2, K1

    const std::string path = FreshDir("xml-export") + "/system.xml";
    TRecordingProgress progress;
    SetGlobalProgress(&progress);
    TXmlExport(file()).Export(path);
    // Progress steps through these six percentages, shown once with the Exporting caption and
    // hidden at the end.
    EXPECT_EQ(progress.percents, (std::vector<int>{0, 10, 20, 30, 50, 100}));
    EXPECT_EQ(progress.captions, std::vector<std::string>{Translate("Exporting")});
    EXPECT_FALSE(progress.IsShown());

    std::string out, err;
    // The whole file must parse.
    ASSERT_EQ(RunCommand("xmllint --noout " + Quoted(path), &out, &err), 0) << err;
    const std::string text = ReadAll(path);
    // No XML declaration is written.
    EXPECT_NE(text.substr(0, 5), "<?xml");
    EXPECT_NE(
        text.find("<Key ID=\"" + std::to_string(k1->key_id) + "\" Number=\"K1\" Cuts=\"35172\"/>"),
        std::string::npos)
        << text;
    // The notes are on lines of their own.
    EXPECT_NE(text.find("\t\t<SystemNotes>\r\nFirst line\r\nSecond &lt;line&gt;\r\nThird &amp; "
                        "last\r\n\t\t</SystemNotes>\r\n"),
              std::string::npos)
        << text;

    const std::string clean = "<script>\"a\" & 'b'</script>"; // the control character is gone
    EXPECT_EQ(XPath(path, "string(/Tumbral.System/Info/SystemName)"), clean);
    EXPECT_EQ(XPath(path, "string(/Tumbral.System/Keys/Key[1]/@Number)"), "K2");
    EXPECT_EQ(XPath(path, "string(/Tumbral.System/Keys/Key[1]/@Description)"), clean);
    // K1 has no description, so it has no Description attribute at all rather than an empty one.
    EXPECT_EQ(XPath(path, "count(/Tumbral.System/Keys/Key[2]/@Description)"), "0");
    // Tab, CR and LF survive in an attribute value as the parser reads it.
    EXPECT_EQ(XPath(path, "string(/Tumbral.System/Locks/Lock[2]/@Description)"), "Back\tdoor\r\n");
    // A lock with no hardware of its own writes 0.
    EXPECT_EQ(XPath(path, "string(/Tumbral.System/Locks/Lock[1]/@HardwareId)"), "0");
    EXPECT_EQ(XPath(path, "string(/Tumbral.System/Locks/Lock[2]/@HardwareId)"),
              std::to_string(nickel->hardware_id));
    EXPECT_EQ(XPath(path, "string(/Tumbral.System/Hardware/@DefaultHardwareId)"),
              std::to_string(brass->hardware_id));
    EXPECT_EQ(XPath(path, "string(/Tumbral.System/Hardware/@BlankPartCode)"), "UL-050");
    EXPECT_EQ(XPath(path, "string(/Tumbral.System/Hardware/LockHardware[1]/@Description)"),
              "Brass \"30/30\"");
    EXPECT_EQ(XPath(path, "string(/Tumbral.System/Hardware/LockHardware[2]/@Description)"), clean);
    auto link = [&](int i) {
        const std::string at = "/Tumbral.System/Links/Link[" + std::to_string(i) + "]/@";
        return XPath(path, "string(" + at + "KeyID)") + "-"
               + XPath(path, "string(" + at + "LockID)");
    };
    auto ids = [](PKey k, PLock l) {
        return std::to_string(k->key_id) + "-" + std::to_string(l->lock_id);
    };
    // Links keep table order K2-L2, K1-L1, K1-L2, not key display order.
    EXPECT_EQ(link(1), ids(k2, l2));
    EXPECT_EQ(link(2), ids(k1, l1));
    EXPECT_EQ(link(3), ids(k1, l2));
}

TEST_F(XmlExportTest, AFailureLeavesNoFileAndAnEarlierOneUnchanged)
{
    const std::string dir = FreshDir("xml-fail");
    const std::string path = dir + "/system.xml";
    TRecordingProgress progress;
    SetGlobalProgress(&progress);
    TXmlExport(file()).Export(path);
    // The baseline that failed exports must not change.
    const std::string before = ReadAll(path);

    // Names that pass the node's own characters but not XML's Name rule, and one that does not.
    for (const char* name : {"1st", ".hidden", "bad name", "a:b"}) {
        file().SetInfo(name, "x");
        try {
            TXmlExport(file()).Export(path);
            ADD_FAILURE() << name;
        } catch (const std::runtime_error& e) {
            // The export fails with this message, progress is hidden again and the earlier file is
            // byte for byte unchanged.
            EXPECT_STREQ(e.what(), "Invalid Node Name") << name;
        }
        EXPECT_FALSE(progress.IsShown()) << name;
        EXPECT_EQ(ReadAll(path), before) << name;
        file().SetInfo(name, "");
    }
    // A missing folder raises TTumbralException, and the directory still holds only system.xml,
    // with nothing else left behind.
    EXPECT_THROW(TXmlExport(file()).Export(dir + "/no/such/folder.xml"), TTumbralException);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                            std::filesystem::directory_iterator()),
              1);

    // Never onto the open project.
    const std::string project = dir + "/system.tmb";
    // Saving here makes this file the open project.
    file().SaveAS(project);
    const std::string saved = ReadAll(project);
    try {
        TXmlExport(file()).Export(project);
        FAIL() << "no error";
    } catch (const TTumbralException& e) {
        // The refusal carries this code, and the saved project stays unchanged.
        EXPECT_EQ(e.Code(), "Error_WriteOntoOpenProject");
    }
    EXPECT_EQ(ReadAll(project), saved);
}

} // namespace
