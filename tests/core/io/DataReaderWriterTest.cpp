/*
 * Checks TDRW_Text both as a CSV writer and as a reader. Writing sets the column count and names,
 * then values; each WriteRow puts out the header once before the first row and quotes every field,
 * Contents shows the text so far, and SaveToFile writes it beside the target before renaming.
 * Reading takes bytes through Stream or LoadFromFile, then ReadHeader fixes the columns and
 * ReadRow steps through the records as RFC 4180 describes. A written file must read back
 * unchanged, and IsValidUtf8 is checked on valid and broken byte sequences.
 */
#include "TestSupport.h"
#include "core/common/uTumbralException.h"
#include "core/io/uDataReaderWriter.h"
#include "core/io/uTextFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <locale>
#include <sstream>
#include <system_error>

namespace {

// Read in binary so CR LF reaches the comparison unchanged.
std::string Content(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A writer with the named columns.
void Columns(TDRW_Text& w, const std::vector<std::string>& names)
{
    // The count is set first, then each name by index.
    w.SetColumnCount(static_cast<int>(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
        w.SetName(static_cast<int>(i), names[i]);
}

TEST(DataReaderWriter, WriterQuotesEveryFieldAndWritesTheHeaderOnce)
{
    TDRW_Text w;
    Columns(w, {"Number", "Say \"hi\"", "Cuts"});
    w.SetValue(0, std::string("a\"b,c"));
    w.SetValue(1, std::string("M\xC3\xBCller"));
    w.SetValue(2, std::string("1\r\n2"));
    // WriteRow(true) writes the pending header, then the row, then clears every value; embedded
    // quotes are doubled and a CR LF stays inside its quotes.
    w.WriteRow(true);
    w.SetValue(0, std::string("only the first"));
    // WriteRow(false) keeps the values, so the next WriteRow repeats this row.
    w.WriteRow(false);
    w.WriteRow(true); // values kept by the row before
    w.WriteRow(true); // now all empty
    EXPECT_EQ(w.Contents(),
              "\"Number\",\"Say \"\"hi\"\"\",\"Cuts\"\r\n"
              "\"a\"\"b,c\",\"M\xC3\xBCller\",\"1\r\n2\"\r\n"
              "\"only the first\",\"\",\"\"\r\n"
              "\"only the first\",\"\",\"\"\r\n"
              "\"\",\"\",\"\"\r\n");
}

TEST(DataReaderWriter, WriterWithoutHeaderLineAndAfterReset)
{
    TDRW_Text w;
    // With the header off only the row goes out, the unset first column as an empty quoted field.
    w.HeaderLineWanted = false;
    Columns(w, {"A", "B"});
    w.SetValue(1, std::string("x"));
    w.WriteRow(true);
    EXPECT_EQ(w.Contents(), "\"\",\"x\"\r\n");

    // Reset drops the columns and makes the header pending again; rows go to the end.
    w.Reset();
    EXPECT_EQ(w.ColumnCount(), 0);
    EXPECT_TRUE(w.HeaderPending);
    w.HeaderLineWanted = true;
    Columns(w, {"C"});
    w.SetValue(0, std::string("y"));
    w.WriteRow(true);
    // The header "C" goes after the old row, since Reset left the written text in place.
    EXPECT_EQ(w.Contents(), "\"\",\"x\"\r\n\"C\"\r\n\"y\"\r\n");
}

// A decimal comma in the global locale must not reach the file.
struct TCommaPunct : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }

    char do_thousands_sep() const override { return '.'; }

    std::string do_grouping() const override { return "\3"; }
};

TEST(DataReaderWriter, NumbersInDecimalFormWhateverTheLocale)
{
    // locale::global returns the locale it replaces; it is put back once the row is written so
    // later tests run under it again.
    const std::locale previous =
        std::locale::global(std::locale(std::locale::classic(), new TCommaPunct));
    TDRW_Text w;
    w.HeaderLineWanted = false;
    w.SetColumnCount(6);
    w.SetValue(0, int64_t{1234567});
    w.SetValue(1, int64_t{-5});
    w.SetValue(2, 127.5);
    w.SetValue(3, 0.1);
    w.SetValue(4, 1e20);
    w.SetValue(5, 1.1667);
    w.WriteRow(true);
    std::locale::global(previous);
    // With a comma as decimal point and a dot as group separator the expected text has neither:
    // 1234567 is ungrouped, 127.5 keeps its dot and 1e20 is written out in full digits.
    EXPECT_EQ(w.Contents(),
              "\"1234567\",\"-5\",\"127.5\",\"0.1\",\"100000000000000000000\",\"1.1667\"\r\n");
}

TEST(DataReaderWriter, SaveToFileWritesBesideAndRenames)
{
    namespace fs = std::filesystem;
    const std::string dir = FreshDir("csv-save");
    const std::string target = dir + "/keys.csv";
    // The target already holds other text, which the save must replace.
    std::ofstream(target) << "old";

    TDRW_Text w;
    Columns(w, {"Number"});
    w.SetValue(0, std::string("K1"));
    w.WriteRow(true);
    w.SaveToFile(target);
    EXPECT_EQ(Content(target), "\"Number\"\r\n\"K1\"\r\n"); // no byte order mark

    // The writer goes on after saving, and a second save has everything.
    w.SetValue(0, std::string("K2"));
    w.WriteRow(true);
    // Saving keeps the writer's text, so the second save has both rows.
    w.SaveToFile(target);
    EXPECT_EQ(Content(target), "\"Number\"\r\n\"K1\"\r\n\"K2\"\r\n");

    // Never onto the open project, under any spelling of its name.
    const std::string project = dir + "/p.tmb";
    std::ofstream(project) << "project";
    try {
        // The second argument is the open project's path; the target spells it with "./" and must
        // still be refused, leaving the project's text as it was.
        w.SaveToFile(dir + "/./p.tmb", project);
        FAIL() << "wrote onto the project";
    } catch (const TTumbralException& e) {
        EXPECT_EQ(e.Code(), "Error_WriteOntoOpenProject");
    }
    EXPECT_EQ(Content(project), "project");

    // A folder that does not exist: an error naming the file, nothing left behind.
    EXPECT_THROW(w.SaveToFile(dir + "/missing/keys.csv"), std::system_error);
    EXPECT_FALSE(fs::exists(dir + "/missing"));
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dir))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 2u); // keys.csv and p.tmb, no temporary file
}

// One reader case; with header false, names holds an empty string per column.
struct TReadCase
{
    const char* what;
    std::string bytes;
    bool header;
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> rows;
};

// Reads until ReadRow reports the end, taking ValueText of every column ReadHeader fixed, so short
// records come back padded.
std::vector<std::vector<std::string>> ReadAll(TDRW_Text& r)
{
    std::vector<std::vector<std::string>> rows;
    while (r.ReadRow()) {
        std::vector<std::string> row;
        for (int c = 0; c < r.ColumnCount(); ++c)
            row.push_back(r.ValueText(c));
        rows.push_back(row);
    }
    return rows;
}

TEST(DataReaderWriter, ReaderFollowsRfc4180)
{
    // The last record may lack a line end; a quote inside an unquoted field is an ordinary
    // character, and text after a closing quote joins the field.
    const TReadCase cases[] = {
        {"plain", "A,B\r\n1,2\r\n", true, {"A", "B"}, {{"1", "2"}}},
        {"byte order mark dropped", "\xEF\xBB\xBFNumber\n7\n", true, {"Number"}, {{"7"}}},
        {"quoted commas, quotes and CR LF",
         "N,Chart\r\n\"a,b\",\"1 \"\"x\"\"\r\n2\"\r\n",
         true,
         {"N", "Chart"},
         {{"a,b", "1 \"x\"\r\n2"}}},
        {"CR-only and LF line ends", "A\r1\n2\r\n3", true, {"A"}, {{"1"}, {"2"}, {"3"}}},
        {"empty lines skipped, an empty quoted field kept",
         "A,B\n\n1,2\r\n\r\n\"\"\n",
         true,
         {"A", "B"},
         {{"1", "2"}, {"", ""}}},
        {"short record padded, long one cut",
         "A,B,C\n1\n1,2,3,4\n",
         true,
         {"A", "B", "C"},
         {{"1", "", ""}, {"1", "2", "3"}}},
        {"a quote inside a field is a character",
         "A,B\n5\",x\"y\"\n",
         true,
         {"A", "B"},
         {{"5\"", "x\"y\""}}},
        {"text after a closing quote kept", "A\n\"ab\"c\n", true, {"A"}, {{"abc"}}},
        {"no header: columns of the longest record",
         "1\n1,2,3\n,\n",
         false,
         {"", "", ""},
         {{"1", "", ""}, {"1", "2", "3"}, {"", "", ""}}},
        {"Windows-1252",
         "Name\nM\xFCller \x80 \x81\n",
         true,
         {"Name"},
         {{"M\xC3\xBCller \xE2\x82\xAC \xEF\xBF\xBD"}}},
        {"UTF-8 kept",
         "Name\nM\xC3\xBCller \xE2\x82\xAC\n",
         true,
         {"Name"},
         {{"M\xC3\xBCller \xE2\x82\xAC"}}},
        {"empty file", "", true, {}, {}},
        {"header only", "A,B\r\n", true, {"A", "B"}, {}},
    };
    for (const auto& c : cases) {
        TDRW_Text r;
        // The bytes go straight into the reader's stream, with no file.
        r.Stream() << c.bytes;
        r.HeaderLineWanted = c.header;
        // With HeaderLineWanted false ReadHeader still reports columns, unnamed, one per field of
        // the longest record, and reading then starts at the first record.
        EXPECT_EQ(r.ReadHeader(), !c.names.empty()) << c.what;
        std::vector<std::string> names;
        for (int i = 0; i < r.ColumnCount(); ++i)
            names.push_back(r.GetColumn(i)->name);
        EXPECT_EQ(names, c.names) << c.what;
        EXPECT_EQ(ReadAll(r), c.rows) << c.what;
    }
}

TEST(DataReaderWriter, UnclosedQuoteNamesItsLine)
{
    TDRW_Text r;
    r.Stream() << "A,B\r\n1,2\r\n3,\"open\r\nstill open\r\n";
    try {
        r.ReadRow();
        FAIL() << "no error";
    } catch (const TTumbralException& e) {
        EXPECT_EQ(e.Code(), "Error_CSVUnclosedQuote");
        EXPECT_EQ(e.Args(), std::vector<std::string>{"3"});
    }
}

TEST(DataReaderWriter, WrittenFileReadsBack)
{
    const std::string dir = FreshDir("csv-roundtrip");
    // A quote and comma, an empty value, a CR LF inside, non-ASCII bytes and spaces at both ends,
    // all of which must come back exactly.
    const std::vector<std::string> values = {
        "a\"b,c", "", "line 1\r\nline 2", "\xE2\x82\xAC 5", " x "};
    TDRW_Text w;
    Columns(w, {"1", "2", "3", "4", "5"});
    for (size_t i = 0; i < values.size(); ++i)
        w.SetValue(static_cast<int>(i), values[i]);
    w.WriteRow(true);
    w.SaveToFile(dir + "/t.csv");

    TDRW_Text r;
    r.LoadFromFile(dir + "/t.csv");
    ASSERT_TRUE(r.ReadHeader());
    EXPECT_EQ(r.ColumnCount(), 5);
    EXPECT_EQ(ReadAll(r), std::vector<std::vector<std::string>>{values});

    try {
        // A missing file and a folder give different codes.
        r.LoadFromFile(dir + "/none.csv");
        FAIL() << "no error";
    } catch (const TTumbralException& e) {
        EXPECT_EQ(e.Code(), "File Not Found");
    }
    try {
        r.LoadFromFile(dir);
        FAIL() << "no error";
    } catch (const TTumbralException& e) {
        EXPECT_EQ(e.Code(), "Failed to open file");
    }
}

TEST(DataReaderWriter, Utf8Validation)
{
    struct TCase
    {
        std::string bytes;
        bool valid;
    };

    const TCase cases[] = {
        {"plain", true},
        {"\xC3\xBC", true},
        {"\xF0\x9F\x94\x91", true},  // a key emoji
        {"\xC3", false},             // cut short
        {"\xC0\xAF", false},         // overlong
        {"\xED\xA0\x80", false},     // a surrogate
        {"\xF4\x90\x80\x80", false}, // above U+10FFFF
        {"\xFC", false},
    };
    // On failure the bytes are printed with the message.
    for (const auto& c : cases)
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
}

} // namespace
