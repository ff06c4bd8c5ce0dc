// The locksmith's settings: prices and minutes as every new job reads them, the language list,
// and the all-or-nothing writes of the settings dialog and the command line.
#include "TestSupport.h"
#include "core/common/TumbralTranslate.h"
#include "core/common/uTumbralException.h"
#include "core/shell/uGlobal.h"
#include "core/shell/uLocksmithSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A price accepts surrounding spaces, a point or a comma, and at most two decimals; it is stored
// with two decimals, and 999999999.99 passes while the ten-digit 9999999999 fails. Minutes take
// digits only and are stored without leading zeros, so 007 becomes 7.
TEST(LocksmithSettings, PricesAndMinutesAreReadAsTheJobsStoreThem)
{
    struct TCase
    {
        const char* text;
        const char* price;   // stored, or null when refused
        const char* minutes; // the same for minutes
    };

    const TCase cases[] = {
        {"12", "12.00", "12"},
        {"12,5", "12.50", nullptr},
        {" 3.05 ", "3.05", nullptr},
        {"007", "7.00", "7"},
        {"0", "0.00", "0"},
        {".5", "0.50", nullptr},
        {"4.", "4.00", nullptr},
        {"999999999.99", "999999999.99", nullptr},
        {"", nullptr, nullptr},
        {",", nullptr, nullptr},
        {"-1", nullptr, nullptr},
        {"1.234", nullptr, nullptr},
        {"1,234.50", nullptr, nullptr},
        {"1 000", nullptr, nullptr},
        {"1e3", nullptr, nullptr},
        {"12 EUR", nullptr, nullptr},
        {"9999999999", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The sentinel shows that a refused text leaves stored untouched.
        std::string stored = "(unchanged)";
        EXPECT_EQ(ParsePrice(c.text, stored), c.price != nullptr);
        EXPECT_EQ(stored, c.price ? c.price : "(unchanged)");
        stored = "(unchanged)";
        EXPECT_EQ(ParseMinutes(c.text, stored), c.minutes != nullptr);
        EXPECT_EQ(stored, c.minutes ? c.minutes : "(unchanged)");
    }
}

TEST(LocksmithSettings, ARefusedValueWritesNothing)
{
    TGlobal& g = Global();
    TTumbralTranslate& t = TumbralTranslator();
    // A successful write normalises its values: 4,5 becomes 4.50, 03 becomes 3, and each lone LF
    // or CR in the postal text becomes CRLF.
    WriteLocksmithSettings(g,
                           t,
                           {{"CompanyName", "Keys & Co"},
                            {"KeyPrice", "4,5"},
                            {"CutMinutes", "03"},
                            {"Locksmith.Postal", "PO Box 1\nSpringfield\r\n\r9999"}});
    EXPECT_EQ(g.GetSetting("CompanyName"), "Keys & Co");
    EXPECT_EQ(g.GetSetting("KeyPrice"), "4.50");
    EXPECT_EQ(g.GetSetting("CutMinutes"), "3");
    EXPECT_EQ(g.GetSetting("Locksmith.Postal"), "PO Box 1\r\nSpringfield\r\n\r\n9999");

    struct TCase
    {
        std::vector<RNameValue> values;
        const char* code;
    };

    // Each case pairs a valid CompanyName with one refused value. The exception code names the
    // fault, and CompanyName must keep its earlier value, so no part of a refused batch is
    // written.
    const TCase cases[] = {
        {{{"CompanyName", "Other"}, {"LockPrice", "cheap"}}, "ERROR_InvalidPrice"},
        {{{"CompanyName", "Other"}, {"FitMinutes", "1.5"}}, "ERROR_InvalidMinutes"},
        {{{"CompanyName", "Other"}, {"Language", "xx-XX"}}, "ERROR_UnknownLanguage"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        std::string code = "(none)";
        try {
            WriteLocksmithSettings(g, t, c.values);
        } catch (const TTumbralException& e) {
            code = e.Code();
        }
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(g.GetSetting("CompanyName"), "Keys & Co");
    }

    // Empty values delete; texts other than numbers stay exactly as given.
    WriteLocksmithSettings(g, t, {{"CompanyName", ""}, {"KeyPrice", ""}, {"Url", " example.com "}});
    EXPECT_EQ(g.GetSetting("CompanyName"), "");
    EXPECT_EQ(g.GetSetting("KeyPrice"), "");
    EXPECT_EQ(g.GetSetting("Url"), " example.com ");

    // Unset, the language is the one the program shows.
    g.SetSetting("Language", "");
    // One entry per name in LocksmithSettingNames, Language first; an unset language is filled
    // with the translator's current code.
    const auto values = ReadLocksmithSettings(g, t);
    ASSERT_EQ(values.size(), LocksmithSettingNames().size());
    EXPECT_EQ(values.front().name, "Language");
    EXPECT_EQ(values.front().value, t.LanguageCode());
    // Clears what this test wrote so that later tests start from empty settings.
    for (const char* name : {"CompanyName", "Url", "CutMinutes", "Locksmith.Postal"})
        g.SetSetting(name, "");
}

TEST(LocksmithSettings, TheLanguageEntryOfACode)
{
    const std::vector<std::string> entries{"de-AT:Österreich", "de-DE:Deutsch", "en-US:English"};
    // The code is matched against the part before the colon. For de, both de-AT and de-DE begin
    // with it, and index 1 is returned.
    EXPECT_EQ(LanguageEntryIndex(entries, "de-DE"), 1);
    EXPECT_EQ(LanguageEntryIndex(entries, "de"), 1); // the last that begins with it
    EXPECT_EQ(LanguageEntryIndex(entries, "fr-FR"), -1);
    EXPECT_EQ(LanguageEntryIndex({}, "en-US"), -1);
    EXPECT_EQ(LanguageEntryCode("de-DE:Deutsch"), "de-DE");
    // An entry without a colon is its own code.
    EXPECT_EQ(LanguageEntryCode("pt-BR"), "pt-BR");

    // The language database beside the program: "code=name" lines become "code:name".
    TTumbralTranslate& t = TumbralTranslator();
    std::vector<std::string> expected;
    for (const auto& code : t.Languages())
        expected.push_back(code);
    // LanguageEntries keeps the translator's order of languages, so the codes can be compared
    // position by position.
    const auto shown = LanguageEntries(t);
    ASSERT_EQ(shown.size(), expected.size());
    for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(LanguageEntryCode(shown[i]), expected[i]);
    EXPECT_NE(LanguageEntryIndex(shown, "en-US"), -1);
}

} // namespace
