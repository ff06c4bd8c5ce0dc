// An error opening a project names what is wrong with the file in words.
#include "TestSupport.h"
#include "core/common/TumbralTranslate.h"
#include "core/common/uTumbralException.h"
#include "core/workspace/uOpenFailure.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Binary mode writes the content byte for byte, including the NUL inside the SQLite header below.
void Write(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary);
    out << content;
}

TEST(OpenFailure, TheReasonComesFromTheFileItself)
{
    const std::string dir = FreshDir("open-failure");
    Write(dir + "/garbage.tmb", "not a database at all");
    Write(dir + "/empty.tmb", "");
    // The standard SQLite header plus padding makes the file look like a database, so its reason
    // must come from the detail text.
    Write(dir + "/sqlite.tmb", std::string("SQLite format 3") + '\0' + std::string(100, 'x'));
    std::filesystem::create_directory(dir + "/folder.tmb");

    struct TCase
    {
        std::string file, detail, reason;
    };

    // Missing, folder and empty files are told apart from the file alone; for the SQLite-looking
    // file the same path gets a different reason from each detail, and an unlisted error falls
    // back to Other with its message stripped of the prefix.
    const TCase cases[] = {
        {"none.tmb", "", Translate("OpenFailure_Missing")},
        {"folder.tmb", "", Translate("OpenFailure_Folder")},
        {"empty.tmb", "", Translate("OpenFailure_Empty")},
        {"garbage.tmb",
         "[TSqlite3Database.CopyTo](26)file is not a database",
         Translate("OpenFailure_NotADatabase")},
        {"sqlite.tmb",
         "[TSqlite3Query.Prepare](1)no such table: info",
         Translate("OpenFailure_OtherDatabase")},
        {"sqlite.tmb",
         "[TSqlite3Database.Open](5)database is locked",
         Translate("OpenFailure_InUse")},
        {"sqlite.tmb",
         "[TSqlite3Database.CopyTo](11)database disk image is malformed",
         Translate("OpenFailure_Damaged")},
        {"sqlite.tmb",
         "[TSqlite3Database.CopyTo](10)disk I/O error",
         TumbralFormat(Translate("OpenFailure_Other"), {"disk I/O error"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file + " " + c.detail);
        EXPECT_EQ(OpenFailureReason(dir + "/" + c.file, c.detail), c.reason);
    }
    // A file that looks like SQLite is no problem by itself, so the check returns empty.
    EXPECT_EQ(ProjectFileProblem(dir + "/sqlite.tmb"), "");
}

TEST(OpenFailure, ContextPrefixesGo)
{
    EXPECT_EQ(WithoutContextPrefix("[TSqlite3Database.CopyTo](26)file is not a database"),
              "file is not a database");
    EXPECT_EQ(WithoutContextPrefix("[TTumbralFile.Save] The project has no file yet"),
              "The project has no file yet");
    EXPECT_EQ(WithoutContextPrefix("plain words"), "plain words");
    // Text with no closing bracket is returned whole.
    EXPECT_EQ(WithoutContextPrefix("[unclosed"), "[unclosed");
}

} // namespace
