/*
 * Exercises the HTML report: FillTags, Safe and Escape are tested directly, and a fixture with a
 * fixed clock and keys down the matrix builds small systems. Most tests call FillValues on a fresh
 * exporter and compare single entries of its Values map, such as lists, the matrix, the tables and
 * the details. This shows how settings, codes, hardware and pinning change the markup. Whole-page
 * tests go through BuildPage and Export, checking that inserted text never becomes markup or tags
 * and that a write failure leaves earlier files alone. The file format entry and the suggested
 * export names are tested last.
 */
#include "EngineFixture.h"
#include "TestSupport.h"
#include "core/common/TumbralTranslate.h"
#include "core/common/uClock.h"
#include "core/common/uFileNames.h"
#include "core/common/uPrompts.h"
#include "core/io/uFileFormats.h"
#include "core/reports/uHTMLExport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// A translated phrase passed through Safe, the form in which titles and headings appear in the
// values.
std::string Tr(const char* code)
{
    return THTMLExport::Safe(Translate(code));
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Steps on by one character after each match, so matches may overlap: "aaa" holds "aa" twice.
size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Fixes the current time, so the date row of the details table has a known value.
class TFixedClock : public TClock
{
public:
    TDateTime Now() const override { return EncodeDateTime(2026, 3, 5, 14, 30, 0, 0); }
};

// An in-line type whose charts a test chooses: rows of every kind, or charts per axis.
class TChartType : public TSystemType_GenericInline
{
public:
    using TSystemType_GenericInline::TSystemType_GenericInline;

    // The charts GetAxisCharts hands out, whether it reports them as composite, and rows that
    // replace the base type's pinning rows when not empty.
    std::vector<RAxisChart> axes;
    bool composite = false;
    APinningRows rows;

    // With no rows set, the lock's pinning rows come from the in-line type as usual.
    APinningRows GetPinningRows(const RLock* lock) override
    {
        return rows.empty() ? TSystemType_GenericInline::GetPinningRows(lock) : rows;
    }

    // Ignores the lock. The caller's vector gets a copy of axes, and the return value is the
    // composite flag.
    bool GetAxisCharts(const RLock*, std::vector<RAxisChart>& charts) override
    {
        charts = axes;
        return composite;
    }
};

class HtmlExportTest : public EngineTest
{
protected:
    // "no" keeps keys down and locks across, whatever an earlier test or the machine's settings
    // left in place.
    void SetUp() override
    {
        EngineTest::SetUp();
        SetGlobalClock(&clock);
        Global().SetSetting("SwapKeysAndLocks", "no");
    }

    // Global settings and the clock outlive the test, so each value the tests change is put back
    // to unset here.
    void TearDown() override
    {
        SetGlobalClock(nullptr);
        Global().SetSetting("SwapKeysAndLocks", "");
        for (const char* name : {"CompanyName", "Email", "Phone"})
            Global().SetSetting(name, "");
        EngineTest::TearDown();
    }

    // K1 "Front door" opens L1 and L2, K2 (no description) opens L2.
    void TwoByTwo()
    {
        k1 = AddKey("K1");
        k1->key_description = "Front door";
        file().UpdateKey(*k1);
        k2 = AddKey("K2");
        l1 = AddLock("L1");
        // Leading, trailing and doubled spaces show how Safe trims the ends and keeps inner runs
        // as one &nbsp; per space.
        l1->lock_description = " Main  entrance ";
        file().UpdateLock(*l1);
        l2 = AddLock("L2");
        Link(k1, l1);
        Link(k1, l2);
        Link(k2, l2);
    }

    // A new exporter for each call, so settings changed between calls take effect.
    std::map<std::string, std::string> Values(bool codes = false)
    {
        THTMLExport html(file());
        html.IncludeCodes = codes;
        html.FillValues();
        return html.Values;
    }

    TFixedClock clock;
    PKey k1 = nullptr, k2 = nullptr;
    PLock l1 = nullptr, l2 = nullptr;
};

// Square tags take a value by name and curly tags take a phrase by code. Each result is inserted
// without being scanned again.
TEST(HtmlExportScanner, FillsTagsInOneScan)
{
    const std::map<std::string, std::string> values = {{"A", "[%B%]"}, {"B", "b"}, {"M", "m"}};
    auto phrase = [](const std::string& code) {
        return code == "loop" ? std::string("[%B%]") : "<" + code + ">";
    };
    auto value = [&](const std::string& name) {
        auto it = values.find(name);
        return it == values.end() ? std::string() : it->second;
    };

    struct TCase
    {
        const char* text;
        const char* filled;
    };

    // Traces: in "x{%P%}y[%M%]z" the phrase of P is "<P>" and the value of M is "m". "a[%M" never
    // closes, so only "[%" is dropped. "{%P%]x" finds no "%}", so only its opening goes, leaving
    // "P%]x".
    const TCase cases[] = {
        {"x{%P%}y[%M%]z", "x<P>ymz"},
        {"[%A%]", "[%B%]"},       // a value holding a tag is left as it is
        {"{%loop%}", "[%B%]"},    // so is a phrase
        {"[%Nobody%]|", "|"},     // an unknown name gives nothing
        {"a[%M", "aM"},           // an unclosed tag loses its opening only
        {"a{%P", "aP"},           //
        {"[%M%][%", "m"},         //
        {"{%P%]x", "P%]x"},       // a phrase tag ends with its own end
        {"[%%]{%%}", "<>"},       // empty names
        {"no tags", "no tags"},   //
        {"{%P%}%}%]", "<P>%}%]"}, // stray ends are text
    };
    for (const TCase& c : cases)
        EXPECT_EQ(THTMLExport::FillTags(c.text, phrase, value), c.filled) << c.text;
}

TEST(HtmlExportScanner, SafeAndEscapedTexts)
{
    struct TCase
    {
        std::string text, safe, escaped;
    };

    // Safe turns blank or whitespace-only text into "&nbsp" without a semicolon, trims the ends
    // and makes each inner space a &nbsp;. Escape keeps all whitespace. Both encode <, >, & and
    // double quotes, but not single quotes, and pass multi-byte characters through.
    const TCase cases[] = {
        {"", "&nbsp", ""},
        {" \t\r\n", "&nbsp", " \t\r\n"},
        {" a  b ", "a&nbsp;&nbsp;b", " a  b "},
        {"<script>&\"'", "&lt;script&gt;&amp;&quot;'", "&lt;script&gt;&amp;&quot;'"},
        {"&nbsp;", "&amp;nbsp;", "&amp;nbsp;"},
        {"\xC3\xBC", "\xC3\xBC", "\xC3\xBC"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(THTMLExport::Safe(c.text), c.safe) << c.text;
        EXPECT_EQ(THTMLExport::Escape(c.text), c.escaped) << c.text;
    }
}

TEST_F(HtmlExportTest, ListsMatrixAndKeyTableOfTwoKeysAndTwoLocks)
{
    TwoByTwo();
    auto v = Values();
    // The prefix of every list and matrix table.
    const std::string t = "<table cellspacing=\"0\" cellpadding=\"0\">";
    EXPECT_EQ(v["Y-Title"], Tr("Keys"));
    EXPECT_EQ(v["X-Title"], Tr("KeySets"));
    EXPECT_EQ(v["XList"], t + "<tr valign=\"top\"><td>L1</td><td>L2</td></tr></table>");
    // A lock without a description appears in the alternative list as its number in brackets.
    EXPECT_EQ(v["AltXList"],
              t + "<tr valign=\"top\"><td>Main&nbsp;&nbsp;entrance</td><td>[L2]</td></tr></table>");
    EXPECT_EQ(v["YList"],
              t + "<tr><td class=\"even\">K1</td></tr><tr><td class=\"odd\">K2</td></tr></table>");
    EXPECT_EQ(v["AltYList"],
              t
                  + "<tr><td class=\"even\">Front&nbsp;door</td></tr>"
                    "<tr><td class=\"odd\">[K2]</td></tr></table>");
    // A row per key and a column per lock, with the two-byte mark where the key opens the lock and
    // &nbsp; elsewhere. K1 opens both locks and K2 only L2.
    EXPECT_EQ(v["Matrix"],
              t
                  + "<tr><td class=\"even\">\xC3\x97</td><td class=\"even\">\xC3\x97</td></tr>"
                    "<tr><td class=\"both\">&nbsp;</td><td class=\"odd\">\xC3\x97</td></tr>"
                    "</table>");
    // K2's empty description gives Safe's "&nbsp", with no semicolon.
    EXPECT_EQ(v["KeyTable"],
              "<table cellspacing=\"0\"><tr class=\"TableHeader\"><td>" + Translate("colKeyNumber")
                  + "</td><td>" + Translate("colKeyDescription")
                  + "</td></tr><tr class=\"even\"><td>K1</td><td>Front&nbsp;door</td></tr>"
                    "<tr class=\"odd\"><td>K2</td><td>&nbsp</td></tr></table>");
    // Without hardware and codes the lock table has two columns.
    EXPECT_EQ(v["LockTable"],
              "<table cellspacing=\"0\"><tr class=\"TableHeader\"><td>" + Translate("colLockNumber")
                  + "</td><td>" + Translate("colLockDescription")
                  + "</td></tr><tr class=\"even\"><td>L1</td><td>Main&nbsp;&nbsp;entrance</td>"
                    "</tr><tr class=\"odd\"><td>L2</td><td>&nbsp</td></tr></table>");

    // Swapped: locks down, keys across.
    Global().SetSetting("SwapKeysAndLocks", "yes");
    // With the swap, the matrix is the transpose: the L1 row marks only K1, and the L2 row marks
    // both keys.
    v = Values();
    EXPECT_EQ(v["X-Title"], Tr("Keys"));
    EXPECT_EQ(v["Y-Title"], Tr("KeySets"));
    EXPECT_EQ(v["XList"], t + "<tr valign=\"top\"><td>K1</td><td>K2</td></tr></table>");
    EXPECT_EQ(v["AltYList"],
              t
                  + "<tr><td class=\"even\">Main&nbsp;&nbsp;entrance</td></tr>"
                    "<tr><td class=\"odd\">[L2]</td></tr></table>");
    EXPECT_EQ(v["Matrix"],
              t
                  + "<tr><td class=\"even\">\xC3\x97</td><td class=\"even\">&nbsp;</td></tr>"
                    "<tr><td class=\"both\">\xC3\x97</td><td class=\"odd\">\xC3\x97</td></tr>"
                    "</table>");
}

TEST_F(HtmlExportTest, ProjectNameAndDetailsWithAndWithoutCodes)
{
    // An unnamed system shows the translated "Untitled". A system number is joined to the name
    // with "-", giving "S-7-Riverside".
    EXPECT_EQ(Values()["ProjectName"], THTMLExport::Escape(Translate("Untitled")));
    file().SetInfo("SystemName", "Riverside");
    EXPECT_EQ(Values()["ProjectName"], "Riverside");
    file().SetInfo("SystemNumber", "S-7");
    EXPECT_EQ(Values()["ProjectName"], "S-7-Riverside");
    file().SetInfo("CustomerName", "Ann Lee");
    Global().SetSetting("CompanyName", "Keys & Co");

    // Each label ends with exactly one colon, whether or not its translation already has one.
    auto row = [](const char* code, const std::string& value) {
        std::string label = Tr(code);
        if (label.back() != ':')
            label += ':';
        return "<tr><td class=\"DataName\">" + label + "</td><td class=\"DataValue\">" + value
               + "</td></tr>";
    };
    auto heading = [](const std::string& code) {
        return "<tr><td colspan=\"2\"><b>" + Tr(code.c_str()) + "</b></td></tr>";
    };
    // Empty email and phone fields give "&nbsp". The company name shows both escaping (& to &amp;)
    // and spaces to &nbsp;.
    const std::string plain =
        "<table class=\"InfoTable\">" + heading("gbSystemDetails.Caption")
        + row("lblSystemNumber.Caption", "S-7") + row("lblSystemName.Caption", "Riverside")
        + row("lblDate.Caption", "2026-03-05") + heading("gbCustomerInformation.Caption")
        + row("lblCustomerName.Caption", "Ann&nbsp;Lee") + row("lblEmail.Caption", "&nbsp")
        + row("lblPhoneNumber.Caption", "&nbsp") + heading("gbLocksmithDetails.Caption")
        + row("lblCompanyName.Caption", "Keys&nbsp;&amp;&nbsp;Co")
        + row("lblEmail.Caption", "&nbsp") + row("lblPhoneNumber.Caption", "&nbsp");
    EXPECT_EQ(Values()["DetailsTable"], plain + "</table>");

    // With reverse bitting, master key 35172 is listed as 27153 and cylinder order BACDE as EDCAB.
    // The blank shows as its part code with the description in brackets.
    auto& t = type();
    t.SetNumberPins(5);
    t.SetCutSymbols("0123456789");
    t.SetDeepestFirstCut(7);
    t.SetCylinderOrder("BACDE");
    ASSERT_TRUE(t.SetMasterKey("35172"));
    t.SetReverseBitting(true);
    file().SetInfo("BlankPartCode", "UL-050");
    file().SetInfo("BlankDescription", "Nickel");
    const std::string codes =
        plain + heading(t.LongName()) + row("Print.BlankPartNumber", "UL-050&nbsp;(Nickel)")
        + row("Print.TopMasterKeyCode", "27153") + row("lblNumberPins.Caption", "5")
        + row("lblDeepestFirstCut.Caption", "7")
        + row("lblMinCutDif.Caption", std::to_string(t.MinCutDiff))
        + row("lblMaxAdjDiff.Caption", std::to_string(t.MaxAdjDiff))
        + row("lblMaxAlikeAdjCuts.Caption", std::to_string(t.MaxAlikeAdjCuts))
        + row("lblCutSymbols.Caption", "0123456789") + row("lblCylinderOrder.Caption", "EDCAB");
    EXPECT_EQ(Values(true)["DetailsTable"], codes + "</table>");

    // The notes follow the table, escaped, with every kind of line break as "<br/>".
    file().SetInfo("SystemNotes", "Line 1\r\nLine <2>\nLine 3\rEnd\r\n\r\n");
    // CRLF, LF and a lone CR each become one <br/>, so the two trailing CRLF pairs give two. The
    // "<2>" is escaped.
    EXPECT_EQ(Values()["DetailsTable"],
              plain + "</table><b>" + THTMLExport::Escape(Translate("Print.SystemNotes"))
                  + "</b><div style=\"padding-left: 2pc\">Line 1<br/>Line &lt;2&gt;<br/>Line "
                    "3<br/>End<br/><br/></div>");
}

// Keys 358 and 378 differ only in the middle position. That chamber gets bottom pin 5 and master
// pin 2, because 5 + 2 reaches K2's 7, which gives "3/52/8". The chart shows "." where a position
// has no master pin.
TEST_F(HtmlExportTest, CodesAndPinChartsInTheTables)
{
    auto& t = type();
    t.SetNumberPins(3);
    t.SetCutSymbols("0123456789");
    t.SetMaxAlikeAdjCuts(6);
    PLock lock = AddLock("L1");
    Link(AddKey("K1", "358"), lock);
    Link(AddKey("K2", "378"), lock);
    t.UpdateLockPinning(lock, true);
    ASSERT_EQ(lock->lock_pinning, "3/52/8");
    AddLock("L2"); // no pinning: an empty cell

    auto v = Values(true);
    // With codes, the key table gains a cuts column: K2 has an empty description and cuts 378.
    EXPECT_NE(v["KeyTable"].find("<td>" + Translate("colKeyCuts") + "</td></tr>"),
              std::string::npos);
    EXPECT_NE(v["KeyTable"].find("<tr class=\"odd\"><td>K2</td><td>&nbsp</td><td>378</td></tr>"),
              std::string::npos)
        << v["KeyTable"];
    const std::string chart = "<table class=\"Pinning\" cellpadding=\"0\" cellspacing=\"0\">"
                              "<tr class=\"MasterPins\"><td>.</td><td>2</td><td>.</td></tr>"
                              "<tr class=\"BottomPins\"><td>3</td><td>5</td><td>8</td></tr>"
                              "</table>";
    EXPECT_EQ(v["LockTable"],
              "<table cellspacing=\"0\"><tr class=\"TableHeader\"><td>" + Translate("colLockNumber")
                  + "</td><td>" + Translate("colLockDescription") + "</td><td>"
                  + Translate("colPinning") + "</td></tr><tr class=\"even\"><td>L1</td><td>&nbsp"
                  + "</td><td>" + chart
                  + "</td></tr><tr class=\"odd\"><td>L2</td><td>&nbsp</td><td></td></tr>"
                    "</table>");

    // The part column appears with the catalogue: the lock's own item, else the default.
    PHardware brass = file().AddHardware("P-1", "Brass <30/30>");
    PHardware nickel = file().AddHardware("P-2", "Nickel");
    lock->hardware_id = nickel->hardware_id;
    file().UpdateLock(*lock);
    // Codes are off here, but the part column still appears once the catalogue holds items.
    v = Values();
    EXPECT_NE(v["LockTable"].find("<td>" + Translate("col_PartDescription") + "</td></tr>"),
              std::string::npos);
    EXPECT_NE(v["LockTable"].find("<td>&nbsp</td><td class=\"PartDescription\"><b>P-2</b><br/>"
                                  "<i>Nickel</i></td></tr>"),
              std::string::npos)
        << v["LockTable"];
    // L2 has no item of its own and there is no default yet: no cell.
    EXPECT_NE(v["LockTable"].find("<td>L2</td><td>&nbsp</td></tr>"), std::string::npos);
    // With a default item, L2 shows it, with the part description escaped.
    file().SetDefaultHardwareId(brass->hardware_id);
    EXPECT_NE(Values()["LockTable"].find("<td>L2</td><td>&nbsp</td><td class=\"PartDescription\">"
                                         "<b>P-1</b><br/><i>Brass &lt;30/30&gt;</i></td></tr>"),
              std::string::npos);
}

TEST_F(HtmlExportTest, RowKindsAndChartsPerAxis)
{
    // The file takes ownership of the type, and t stays usable while the file holds it.
    auto own = std::make_unique<TChartType>(file());
    TChartType& t = *own;
    file().SetSystemType(std::move(own));
    PLock lock = AddLock("L1");
    THTMLExport html(file());

    // Rows from the top of the stack down; 254 and an empty text show ".".
    t.rows = {{TPinningRowType::pr_Bottom, {1, 255}},
              {TPinningRowType::pr_Master, {254, 2}},
              {TPinningRowType::pr_Control, {3, 4}},
              {TPinningRowType::pr_Top, {5, 6}},
              {TPinningRowType::pr_Unknown, {7, 8}}};
    // Rows come out in reverse order. The unknown kind has no class, and each known kind has its
    // own class.
    EXPECT_EQ(html.PinChart(lock),
              "<table class=\"Pinning\" cellpadding=\"0\" cellspacing=\"0\">"
              "<tr><td>7</td><td>8</td></tr>"
              "<tr class=\"TopPins\"><td>5</td><td>6</td></tr>"
              "<tr class=\"ControlPins\"><td>3</td><td>4</td></tr>"
              "<tr class=\"MasterPins\"><td>.</td><td>2</td></tr>"
              "<tr class=\"BottomPins\"><td>1</td><td>.</td></tr></table>");

    // Composite charts keep their text in a pre element with line breaks as given. A single axis
    // gets no label cell, while two or more axes each get an escaped label cell before the escaped
    // text.
    t.composite = true;
    t.axes = {{"Inline", "  1  2\r\n  3  4"}};
    EXPECT_EQ(html.PinChart(lock),
              "<table class=\"CompositePinning\" cellpadding=\"0\" cellspacing=\"0\">"
              "<tr valign=\"top\"><td><pre>  1  2\r\n  3  4</pre></td></tr></table>");
    t.axes.push_back({"Dimple <b>", "  5  &"});
    EXPECT_EQ(html.PinChart(lock),
              "<table class=\"CompositePinning\" cellpadding=\"0\" cellspacing=\"0\">"
              "<tr valign=\"top\"><td>Inline</td><td><pre>  1  2\r\n  3  4</pre></td></tr>"
              "<tr valign=\"top\"><td>Dimple &lt;b&gt;</td><td><pre>  5  &amp;</pre></td></tr>"
              "</table>");
}

TEST_F(HtmlExportTest, HostileValuesNeverBecomeMarkup)
{
    const std::string hostile = "<script>alert(\"x\")</script> & <img src=x onerror=alert(1)>";
    file().SetInfo("SystemName", hostile);
    file().SetInfo("SystemNotes", hostile + "\r\n" + hostile);
    file().SetInfo("CustomerName", hostile);
    PKey key = AddKey("K<1>");
    key->key_description = hostile;
    file().UpdateKey(*key);
    PLock lock = AddLock("L&1");
    lock->lock_description = "[%Matrix%] {%Untitled%} " + hostile;
    file().UpdateLock(*lock);
    Link(key, lock);
    file().AddHardware("<b>P</b>", hostile);

    THTMLExport html(file());
    html.IncludeCodes = true;
    const std::string page = html.BuildPage();
    // Only the page's own script element survives. More than five escaped copies show the text
    // reaching the page in at least six places.
    EXPECT_EQ(Count(page, "<script"), 1u); // the page's own
    EXPECT_EQ(Count(page, "<img"), 0u);
    EXPECT_EQ(Count(page, "<b>P</b>"), 0u);
    EXPECT_GT(Count(page, "&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;"), 5u);
    EXPECT_NE(page.find("K&lt;1&gt;"), std::string::npos);
    EXPECT_NE(page.find("L&amp;1"), std::string::npos);
    // Inserted text is never filled again.
    EXPECT_NE(page.find("[%Matrix%]&nbsp;{%Untitled%}"), std::string::npos);
    // Every tag of the template was filled and the reference to a script file beside the page
    // is gone.
    EXPECT_EQ(page.find("{%"), page.find("{%Untitled%}"));
    EXPECT_EQ(Count(page, "[%"), Count(page, "[%Matrix%]"));
    EXPECT_EQ(page.find("testdata.js"), std::string::npos);
}

TEST_F(HtmlExportTest, EveryPhraseOfTheTemplateHasAnEnglishText)
{
    THTMLExport html(file());
    // A phrase the language lacks shows its code: the page would then hold a dotted code.
    const std::string page = html.BuildPage();
    // Phrase codes used by the template: none may show on the page, and each has an English text.
    for (const char* code : {"btnGeneralTab.Caption",
                             "btnKeyMatrixTab.Caption",
                             "btnKeysTab.Caption",
                             "btnLocksTab.Caption",
                             "Print.General",
                             "tsKeyMatrix.Caption",
                             "cbxShowDescriptions.Caption",
                             "tsKeys.Caption",
                             "tsLocks.Caption"}) {
        EXPECT_EQ(page.find(code), std::string::npos) << code;
        EXPECT_NE(TranslateOrEmpty(code), "") << code;
    }
    EXPECT_EQ(page.find(".Caption"), std::string::npos);
}

TEST_F(HtmlExportTest, ExportWritesThePageOrReportsWhyNot)
{
    AddKey("K1");
    const std::string dir = FreshDir("html-export");
    const std::string path = dir + "/page.html";
    THTMLExport html(file());
    html.Export(path);
    const std::string page = ReadAll(path);
    // A successful export starts with the doctype and lists the key.
    EXPECT_EQ(page.substr(0, 15), "<!DOCTYPE html>");
    EXPECT_NE(page.find("<td>K1</td>"), std::string::npos);

    // A file that cannot be written is reported with its name and the reason; nothing else
    // appears and the earlier page stays.
    try {
        // The parent directory does not exist, so opening the file fails.
        html.Export(dir + "/missing/page.html");
        FAIL() << "no error";
    } catch (const TTumbralException& e) {
        EXPECT_EQ(e.Code(), "Error_CannotWriteFile");
        EXPECT_NE(std::string(e.what()).find(dir + "/missing/page.html"), std::string::npos);
    }
    // One entry, page.html: the failed export created neither the directory nor a partial file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                            std::filesystem::directory_iterator()),
              1);
    EXPECT_EQ(ReadAll(path), page);
}

TEST_F(HtmlExportTest, TheFormatAsksForCodesAndSuggestsAName)
{
    // The same format object is found by its action and by its command-line name. It only writes.
    const TFileFormat* format = FindFormatByAction("actExportHTML");
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format, FindFormatByCliName("export-html"));
    EXPECT_TRUE(format->CanWrite());
    EXPECT_FALSE(format->CanRead());

    TScriptedPrompts prompts;
    // Answering yes sets the "codes" option and answering no clears it. Each call asks one
    // confirmation question.
    prompts.answers = {true, false};
    RFormatOptions options;
    EXPECT_TRUE(format->AskOptions(prompts, options));
    EXPECT_TRUE(options.Has("codes"));
    EXPECT_TRUE(format->AskOptions(prompts, options));
    EXPECT_FALSE(options.Has("codes"));
    ASSERT_EQ(prompts.shown.size(), 2u);
    EXPECT_EQ(prompts.shown[0].title, Translate("dlgConfirm"));
    EXPECT_EQ(prompts.shown[0].text, Translate("dlgConfirm_ExportCodes"));

    // Without a name the suggestion is the cleaned translation of "Export". Brackets, '#' and the
    // non-ASCII bytes are dropped from the system name, while spaces stay. A saved file's own name
    // wins, with its extension replaced.
    EXPECT_EQ(ExportFileSuggestion(file(), "html"), CleanFileName(Translate("Export")) + ".html");
    file().SetInfo("SystemName", "Plan (old)#1 \xC3\xBC");
    EXPECT_EQ(ExportFileSuggestion(file(), "html"), "Plan old1 .html");
    const std::string path = FreshDir("html-name") + "/River side.tmb";
    file().SaveAS(path);
    EXPECT_EQ(ExportFileSuggestion(file(), "xml"), "River side.xml");
}

} // namespace
