#include "core/common/uFileNames.h"

#include <gtest/gtest.h>

namespace {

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

TEST(FileNames, SuggestionJoinsNumberAndName)
{
    EXPECT_EQ(ProjectFileSuggestion("", ""), "");
    EXPECT_EQ(ProjectFileSuggestion("4711", ""), "4711");
    EXPECT_EQ(ProjectFileSuggestion("", "Town Hall"), "Town Hall");
    EXPECT_EQ(ProjectFileSuggestion("4711", "Town Hall"), "4711-Town Hall");
}

} // namespace
