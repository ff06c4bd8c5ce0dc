/*
 * Tests the numbering schemes that name keys and locks from a Path of indexes and a Levels count.
 * Each table case creates a scheme from its class object, sets Levels, calls Reset, and then
 * numbers its steps in order, which matters because serial counters carry over from one step to
 * the next. Separate tests check the Letters and ZeroPadded helpers and the fixed order, lookups
 * and index errors of the scheme registry.
 */
#include "TestSupport.h"
#include "core/engine/uNumbering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct TStep
{
    // Indexes down the hierarchy from the top, so an empty path numbers the top key.
    std::vector<int32_t> path;
    std::string key;
    std::string lock; // empty: LockNumber is not asked (not a change key)
};

struct TCase
{
    std::string name;
    // Refers to a static class object, which outlives every case.
    const TNumberingSystemClass& cls;
    int32_t levels;
    std::vector<TStep> steps; // numbered in order after one Reset, as a wizard does
};

// Worked cases: with two US standard levels, path {11} gives "12AA", index plus one. With three
// levels, {26} gives "ABA" because Letters(26) is "BA". Five levels fit no pattern, and a path too
// deep for its levels falls back to a running "0A", "0B", which continues across steps. Serial and
// M&C Holland count keys per level across calls, and M&C Holland counts locks C1, C2, C3
// separately.
std::vector<TCase> Cases()
{
    const auto& usStd = TNumbering_USStandard::StaticClass();
    const auto& usSel = TNumbering_USSelective::StaticClass();
    const auto& serial = TNumbering_Serial::StaticClass();
    return {
        {"US standard, 2 levels",
         usStd,
         2,
         {{{}, "AA", ""}, {{0}, "1AA", "1AA"}, {{1}, "2AA", "2AA"}, {{11}, "12AA", "12AA"}}},
        {"US standard, 3 levels",
         usStd,
         3,
         {{{}, "A", ""},
          {{0}, "AA", ""},
          {{0, 0}, "AA1", "AA1"},
          {{0, 1}, "AA2", "AA2"},
          {{1, 0}, "AB1", "AB1"},
          {{25}, "AZ", ""},
          {{26}, "ABA", ""}}},
        {"US standard, 4 levels",
         usStd,
         4,
         {{{}, "GMK", ""},
          {{0}, "A", ""},
          {{0, 0}, "AA", ""},
          {{0, 0, 0}, "AA1", "AA1"},
          {{1, 2, 9}, "BC10", "BC10"}}},
        // Five levels fit no pattern: every key counts on, and a lock repeats its key.
        {"US standard, 5 levels",
         usStd,
         5,
         {{{}, "0A", ""}, {{0}, "0B", ""}, {{0, 0, 0, 0}, "0C", "0C"}, {{0, 0, 0, 1}, "0D", "0D"}}},
        // Too deep for its levels falls back as well.
        {"US standard, path too deep", usStd, 2, {{{0, 0}, "0A", "0A"}, {{0}, "1AA", "1AA"}}},
        {"US selective, 3 levels",
         usSel,
         3,
         {{{7}, "AH", ""},
          {{8}, "AJ", ""},
          {{21}, "AZ", ""},
          {{22}, "ABA", ""},
          {{8, 3}, "AJ4", "AJ4"}}},
        {"US selective, 4 levels", usSel, 4, {{{8, 9, 0}, "JK1", "JK1"}}},
        {"Serial, 4 levels",
         serial,
         4,
         {{{}, "TMK", ""},
          {{0}, "GMK01", ""},
          {{0, 0}, "MK01", ""},
          {{0, 0, 0}, "0001", "0001"},
          {{0, 0, 1}, "0002", "0002"},
          {{0, 1}, "MK02", ""},
          {{0, 1, 0}, "0003", "0003"},
          {{1}, "GMK02", ""},
          {{1, 0}, "MK03", ""},
          {{1, 0, 0}, "0004", "0004"}}},
        {"Serial, 3 levels",
         serial,
         3,
         {{{}, "TMK", ""}, {{0}, "MK01", ""}, {{0, 0}, "0001", "0001"}, {{1}, "MK02", ""}}},
        {"Serial, 2 levels", serial, 2, {{{}, "TMK", ""}, {{0}, "0001", "0001"}}},
        {"Alphanumeric",
         TNumbering_AlphaNumeric::StaticClass(),
         4,
         {{{}, "TMK", ""},
          {{0}, "A", ""},
          {{0, 0}, "A0001", ""},
          {{1, 11, 26}, "B0012BA", "B0012BA"},
          {{2, 12344, 0}, "C12345A", "C12345A"}}},
        {"European",
         TNumbering_Europe::StaticClass(),
         4,
         {{{}, "M", ""}, {{0}, "M1", ""}, {{0, 0}, "M1.1", ""}, {{0, 0, 1}, "M1.1.2", "M1.1.2"}}},
        {"M&C Holland",
         TNumbering_MCHolland::StaticClass(),
         3,
         {{{}, "GHS", ""},
          {{0}, "HS1", ""},
          {{0, 0}, "HS2", "C1"},
          {{0, 1}, "HS3", "C2"},
          {{1}, "HS4", ""},
          {{1, 0}, "HS5", "C3"}}},
    };
}

// Returns the out_of_range message, or "(no error)" if the lookup does not throw.
std::string ErrorOf(int index)
{
    try {
        GetNumberingSystem(index);
    } catch (const std::out_of_range& e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace

TEST(Numbering, SchemesNumberKeysAndLocks)
{
    for (const TCase& tc : Cases()) {
        auto scheme = tc.cls.Create();
        ASSERT_EQ(&scheme->Class(), &tc.cls);
        // Run twice: Reset must bring every counter back to the start.
        for (int pass = 0; pass < 2; ++pass) {
            scheme->Levels = tc.levels;
            scheme->Reset();
            for (const TStep& step : tc.steps) {
                scheme->Path = step.path;
                EXPECT_EQ(scheme->KeyNumber(), step.key) << tc.name << ", pass " << pass;
                if (!step.lock.empty()) {
                    EXPECT_EQ(scheme->LockNumber(), step.lock) << tc.name << ", key " << step.key;
                }
            }
        }
    }
}

TEST(Numbering, Letters)
{
    // The selective alphabet leaves out I, L, O and Q, so index 8 is 'J' and index 22 wraps to
    // "BA".
    const std::string selective = "ABCDEFGHJKMNPRSTUVWXYZ";

    struct TLetters
    {
        int64_t n;
        const std::string& alphabet;
        std::string expected;
    };

    const std::string az = kLettersAZ;
    const TLetters cases[] = {
        {0, az, "A"},
        {25, az, "Z"},
        {26, az, "BA"},
        {-26, az, "BA"},
        {26 * 26, az, "BAA"},
        {8, selective, "J"},
        {22, selective, "BA"},
    };
    // Letters counts in the alphabet's base with its first letter as zero, so 26 is "BA" and 26*26
    // is "BAA". The cases give -26 the same text as 26.
    for (const auto& c : cases)
        EXPECT_EQ(Letters(c.n, c.alphabet), c.expected) << c.n;
    // ZeroPadded pads to the width but never cuts a longer number.
    EXPECT_EQ(ZeroPadded(7, 4), "0007");
    EXPECT_EQ(ZeroPadded(123456, 4), "123456");
}

TEST(Numbering, RegistryKeepsItsOrder)
{
    const std::vector<std::string> expected = {"TNumbering_USSelective",
                                               "TNumbering_USStandard",
                                               "TNumbering_AlphaNumeric",
                                               "TNumbering_Serial",
                                               "TNumbering_Europe",
                                               "TNumbering_MCHolland"};
    RegisterNumberingSystems(); // again: nothing is added twice
    ASSERT_EQ(NumberingSystemCount(), 6);
    for (int i = 0; i < 6; ++i) {
        const TNumberingSystemClass* cls = GetNumberingSystem(i);
        EXPECT_EQ(cls->ClassName, expected[static_cast<size_t>(i)]);
        EXPECT_EQ(cls->Create()->SchemeName(), cls->SchemeName);
        EXPECT_EQ(IndexOfNumberingSystem(cls->ClassName), i);
        EXPECT_EQ(FindNumberingSystem(cls->ClassName), cls);
    }
    // Registering a class already present adds nothing and returns its existing index.
    EXPECT_EQ(RegisterNumberingSystem(&TNumbering_Serial::StaticClass()), 3);
    EXPECT_EQ(GetNumberingSystem(0)->SchemeName, "NumberingSystem-USSelective");
    EXPECT_EQ(FindNumberingSystem("TNumbering_Unknown"), nullptr);
    EXPECT_EQ(IndexOfNumberingSystem(""), -1);
    // An index outside 0..5 throws std::out_of_range whose message includes the index.
    EXPECT_EQ(ErrorOf(6), "NumberSystems Index out of bounds 6");
    EXPECT_EQ(ErrorOf(-1), "NumberSystems Index out of bounds -1");
}
