/*
 * Exercises the file-name helpers: cleaning a name of unusable characters, suggesting a project
 * file name, telling whether two paths are one file, deciding which names may be written, and
 * writing a file by replacing it. Most tests run a case table and stream the input with each
 * failure so the failing case shows in the report. The filesystem tests build their files under
 * FreshDir; the last one counts exactly three entries afterwards, so it needs that directory to
 * start empty.
 */
#include "TestSupport.h"
#include "core/common/uFileNames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include <sys/stat.h>

namespace {

// Every byte of 0x80 and above is dropped, so the two-byte ü (C3 BC) vanishes whole and the euro
// sign loses all three bytes. Space, tab, colon and ~`'<>|=+ are kept. As a trace, "50% (draft)?"
// loses %, (, ) and ?, which leaves "50 draft".
TEST(FileNames, CleanRemovesReservedAndNonAsciiCharacters)
{
    struct TCase
    {
        std::string in, out;
    };

    const TCase cases[] = {
        {"", ""},
        {"Plain name-1_2.tmb", "Plain name-1_2.tmb"},
        {"!#$%&()*/\\^?@\"", ""},
        {"A/B\\C:D", "ABC:D"},                           // the colon and other ASCII stay
        {"M\xC3\xBCller & S\xC3\xB6hne", "Mller  Shne"}, // every byte of a UTF-8 character goes
        {"50% (draft)?", "50 draft"},
        {"\xE2\x82\xAC"
         "100",
         "100"}, // a three-byte character
        {"tab\there ~`'<>|=+", "tab\there ~`'<>|=+"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CleanFileName(c.in), c.out) << c.in;
}

// A hyphen is added only when both parts are non-empty; either part alone comes back unchanged.
TEST(FileNames, SuggestionJoinsNumberAndName)
{
    EXPECT_EQ(ProjectFileSuggestion("", ""), "");
    EXPECT_EQ(ProjectFileSuggestion("4711", ""), "4711");
    EXPECT_EQ(ProjectFileSuggestion("", "Town Hall"), "Town Hall");
    EXPECT_EQ(ProjectFileSuggestion("4711", "Town Hall"), "4711-Town Hall");
}

// Reads in binary mode so the NUL byte written by the replacing test survives the comparison.
std::string Content(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The same file is recognised through `..`, doubled slashes, a symlink and a hard link, but not
// through a different file with equal content; a missing path or an empty one never matches.
TEST(FileNames, SameFileByDeviceAndInode)
{
    namespace fs = std::filesystem;
    const std::string dir = FreshDir("same-file");
    const std::string file = dir + "/p.tmb";
    std::ofstream(file) << "project";
    std::ofstream(dir + "/other.tmb") << "project";
    fs::create_symlink(file, dir + "/link.tmb");
    fs::create_hard_link(file, dir + "/hard.tmb");
    fs::create_directory(dir + "/sub");

    struct TCase
    {
        std::string other;
        bool same;
    };

    const TCase cases[] = {
        {file, true},
        {dir + "/sub/../p.tmb", true},
        {dir + "//./p.tmb", true},
        {dir + "/link.tmb", true},
        {dir + "/hard.tmb", true},
        {dir + "/other.tmb", false}, // same content, another file
        {dir + "/missing.tmb", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSameFile(file, c.other), c.same) << c.other;
    // Two spellings of the same missing path still compare false, so "neither exists" is never
    // taken as a match.
    EXPECT_FALSE(IsSameFile(dir + "/missing.tmb", dir + "/missing.tmb"));
}

// A writable name needs a real last component. Empty names, a trailing slash, "." or ".." at the
// end and ":memory:" in any letter case are refused. "file:p.tmb" and a path that merely contains
// "memory" are accepted.
TEST(FileNames, NamesOfFilesToWrite)
{
    struct TCase
    {
        std::string name;
        bool ok;
    };

    const TCase cases[] = {
        {"p.tmb", true},
        {"dir/p.tmb", true},
        {"/tmp/memory.tmb", true},
        {"file:p.tmb", true},
        {"", false},
        {":memory:", false},
        {":Memory:", false},
        {"dir/", false},
        {".", false},
        {"..", false},
        {"dir/..", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsFileNameToWrite(c.name), c.ok) << c.name;
}

TEST(FileNames, WriteFileReplacingRenamesIntoPlace)
{
    namespace fs = std::filesystem;
    const std::string dir = FreshDir("write-replacing");
    const std::string target = dir + "/out.png";

    // The explicit length of 11 keeps the embedded NUL; the bare literal would end at "first".
    WriteFileReplacing(target, std::string("first\0bytes", 11));
    EXPECT_EQ(Content(target), std::string("first\0bytes", 11));

    // A replaced file keeps its permissions; a link stays a link and its target changes.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(target, dir + "/link.png");
    // Writing through the link changes the file it points to. The link itself stays a symlink, and
    // the target keeps the owner-only permissions set just before.
    WriteFileReplacing(dir + "/link.png", "second");
    EXPECT_TRUE(fs::is_symlink(dir + "/link.png"));
    EXPECT_EQ(Content(target), "second");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // Nothing is left beside the file, also after a failure.
    EXPECT_THROW(WriteFileReplacing(dir + "/no/such/folder/x.png", "x"), std::system_error);
    fs::create_directory(dir + "/folder");
    EXPECT_THROW(WriteFileReplacing(dir + "/folder", "x"), std::system_error);
    EXPECT_TRUE(fs::is_directory(dir + "/folder"));
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir))
        ++entries;
    EXPECT_EQ(entries, 3); // out.png, link.png, folder
}

} // namespace
