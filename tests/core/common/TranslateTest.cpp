/*
 * Builds small SQLite language databases with the language, phrase and phrase_text tables that
 * TTumbralTranslate reads, then checks it against them. The checks cover the lookup order (own
 * text, then English, then the code itself), the recording of missing codes, the choice of a
 * default language from a locale, tolerant pattern formatting, and exception messages. The last
 * test replaces the process-wide translator, then reinstalls one built from the program's own
 * tmb.lng.
 */
#include "TestSupport.h"
#include "core/common/TumbralTranslate.h"
#include "core/common/uPlatform.h"
#include "core/common/uTumbralException.h"
#include "core/storage/uMinSqlite3.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// One row of the language table; id 0 is used for a withdrawn language, whose phrases the tests
// expect never to load.
struct RLang
{
    int id;
    std::string code;
    std::string name;
};

// phrase code -> (language id -> text)
using TPhrases = std::vector<std::pair<std::string, std::vector<std::pair<int, std::string>>>>;

// The ids match the phrase_text rows below: 1 is English and 2 is German. No phrase has text for
// pt-PT (3), so lookups in pt-PT fall back to English.
const std::vector<RLang> kLanguages = {{1, "en-US", "English"},
                                       {2, "de-DE", "Deutsch"},
                                       {3, "pt-PT", "Português"},
                                       {0, "xx-XX", "Withdrawn"}};

// "OnlyEnglish" tests the fallback to English, and "Greeting" tests formatting in exceptions.
// "NoText" has a phrase row but no text rows, so Translate treats it as missing.
const TPhrases kPhrases = {
    {"Hello", {{1, "Hello"}, {2, "Hallo"}}},
    {"OnlyEnglish", {{1, "Only English"}}},
    {"Greeting", {{1, "Hello %s!"}, {2, "Hallo %s!"}}},
    {"NoText", {}},
};

// One query object serves every insert. It is re-prepared each time its SQL changes, and the rows
// are committed at the end through the query's transaction.
std::string MakeLanguageDb(const std::vector<RLang>& languages, const TPhrases& phrases)
{
    const std::string path = FreshDir("lang") + "/tmb.lng";
    TMinDatabase_Sqlite3 db;
    db.SetFileName(path);
    db.CreateDatabase();
    db.ExecSQL("create table language(lang_id integer not null primary key, lang_code text not "
               "null, lang_name text, lang_direction integer default 0, lang_font text)");
    db.ExecSQL("create table phrase(phrase_id integer not null primary key, phrase_code text)");
    db.ExecSQL("create table phrase_text(phrase_id integer not null, lang_id integer not null, "
               "the_text text)");
    auto q = db.CreateQuery();
    q->SetSQL("insert into language values(?, ?, ?, ?, ?)");
    q->Prepare();
    for (const auto& l : languages) {
        q->GetParam(0).SetAsInteger(l.id);
        q->GetParam(1).SetAsUTF8String(l.code);
        q->GetParam(2).SetAsUTF8String(l.name);
        // A bool converted to int: de-DE gets 0, pt-PT (id 3) gets 1 and the others 0. This makes
        // pt-PT the language that RightToLeft reports as true.
        q->GetParam(3).SetAsInteger(l.code == "de-DE" ? 0 : l.id == 3);
        q->GetParam(4).SetAsUTF8String(l.id == 3 ? "Noto Sans" : "");
        q->Execute();
    }
    int phraseId = 0;
    for (const auto& [code, texts] : phrases) {
        q->SetSQL("insert into phrase values(?, ?)");
        q->Prepare();
        // Phrase ids count from 1 in the order of the phrases vector, and each phrase's text rows
        // reuse that id.
        q->GetParam(0).SetAsInteger(++phraseId);
        q->GetParam(1).SetAsUTF8String(code);
        q->Execute();
        q->SetSQL("insert into phrase_text values(?, ?, ?)");
        q->Prepare();
        for (const auto& [lang, text] : texts) {
            q->GetParam(0).SetAsInteger(phraseId);
            q->GetParam(1).SetAsInteger(lang);
            q->GetParam(2).SetAsUTF8String(text);
            q->Execute();
        }
    }
    q->GetTransaction()->Commit();
    return path;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Only Translate records a missing code, once per code and in first-seen order. actExit looked up
// twice yields one entry. WriteMissingCodes appends "Missing.txt" to the directory text, so the
// directory needs its trailing slash. It writes one code per line, and with nothing recorded it
// returns false and creates no file.
TEST(Translate, PhrasesWithFallbackAndMissingCodes)
{
    TTumbralTranslate t(MakeLanguageDb(kLanguages, kPhrases));
    t.SetLanguage("de-DE");
    EXPECT_EQ(t.LanguageCode(), "de-DE");
    EXPECT_EQ(t.LanguageName(), "Deutsch");
    EXPECT_EQ(t.Translate("Hello"), "Hallo");
    EXPECT_EQ(t.Translate("OnlyEnglish"), "Only English");
    EXPECT_EQ(t.TranslateOrEmpty("Hello"), "Hallo");
    EXPECT_EQ(t.TranslateOrEmpty("Optional.Hint"), "");
    EXPECT_TRUE(t.MissingCodes().empty()) << "TranslateOrEmpty records nothing";

    EXPECT_EQ(t.Translate("actExit"), "actExit");
    EXPECT_EQ(t.Translate("NoText"), "NoText"); // a phrase without any text counts as missing
    EXPECT_EQ(t.Translate("actExit"), "actExit");
    EXPECT_EQ(t.MissingCodes(), (std::vector<std::string>{"actExit", "NoText"}));

    const std::string dir = FreshDir("missing") + "/";
    EXPECT_TRUE(t.WriteMissingCodes(dir));
    EXPECT_EQ(ReadFile(dir + "Missing.txt"), "actExit\nNoText\n");
    t.ClearMissingCodes();
    const std::string empty = FreshDir("missing") + "/";
    EXPECT_FALSE(t.WriteMissingCodes(empty));
    EXPECT_FALSE(std::filesystem::exists(empty + "Missing.txt"));

    // Codes come sorted and without the withdrawn xx-XX. LanguagesText joins code=name pairs with
    // CRLF and leaves no separator at the end.
    EXPECT_EQ(t.Languages(), (std::vector<std::string>{"de-DE", "en-US", "pt-PT"}));
    EXPECT_EQ(t.LanguagesText(), "de-DE=Deutsch\r\nen-US=English\r\npt-PT=Português");

    t.SetLanguage("pt-PT");
    EXPECT_TRUE(t.RightToLeft());
    EXPECT_EQ(t.LanguageFont(), "Noto Sans");
    // pt-PT has no text for Hello, so the English text is used.
    EXPECT_EQ(t.Translate("Hello"), "Hello");
}

TEST(Translate, UnknownOrUnusableLanguages)
{
    TTumbralTranslate t(MakeLanguageDb(kLanguages, kPhrases));
    // An unknown code leaves en-US selected.
    t.SetLanguage("fr-FR");
    EXPECT_EQ(t.LanguageCode(), "en-US");
    EXPECT_EQ(t.Translate("Hello"), "Hello");

    // A withdrawn language (id 0) loads no phrases at all.
    t.SetLanguage("xx-XX");
    EXPECT_EQ(t.Translate("Hello"), "Hello");
    EXPECT_EQ(t.Translate("Greeting"), "Greeting");

    // The code is a bound value, never SQL text.
    t.SetLanguage("x' or '1'='1");
    EXPECT_EQ(t.LanguageCode(), "en-US");

    // Without a language database every code is its own text.
    TTumbralTranslate none(FreshDir("nolang") + "/tmb.lng");
    none.SetLanguage("de-DE");
    EXPECT_EQ(none.Translate("Hello"), "Hello");
    EXPECT_TRUE(none.Languages().empty());
    EXPECT_EQ(none.MissingCodes(), std::vector<std::string>{"Hello"});
}

// The locale maps to a language code in three steps. First the exact language and region is tried,
// with any ".UTF-8" part dropped. Next comes the first code of the same language: pt-AO sorts
// before pt-BR, so pt_PT picks pt-AO. Last comes en-US, which also covers "C".
TEST(Translate, DefaultLanguageFollowsTheLocale)
{
    const std::string withBrazil = MakeLanguageDb({{1, "en-US", "English"},
                                                   {2, "pt-BR", "Brasil"},
                                                   {3, "pt-AO", "Angola"},
                                                   {4, "de-DE", "D"}},
                                                  kPhrases);
    const std::string withoutBrazil = MakeLanguageDb(kLanguages, kPhrases);

    const struct
    {
        const std::string* db;
        const char* locale;
        const char* expected;
    } cases[] = {
        {&withBrazil, "pt_BR", "pt-BR"},
        {&withBrazil, "pt_BR.UTF-8", "pt-BR"},
        {&withBrazil, "pt_PT", "pt-AO"}, // first code of the language
        {&withoutBrazil, "pt_BR", "pt-PT"},
        {&withoutBrazil, "de_CH", "de-DE"},
        {&withoutBrazil, "en_GB", "en-US"},
        {&withoutBrazil, "fr_FR", "en-US"},
        {&withoutBrazil, "C", "en-US"},
    };

    for (const auto& c : cases) {
        TTumbralTranslate t(*c.db);
        // Replaces the system locale, so the cases give the same result on any machine.
        t.LocaleOverride = c.locale;
        EXPECT_EQ(t.DefaultLanguage(), c.expected) << c.locale;
        // An empty code selects the default language just computed.
        t.SetLanguage("");
        EXPECT_EQ(t.LanguageCode(), c.expected) << c.locale;
    }
}

// %s and %d both insert the next argument as text, and %% gives a single %. A missing argument
// inserts nothing, while an unknown or trailing % stays literal. "%1:s" picks an argument by
// index. Width and precision are ignored: "%-10s" yields "left" unpadded and "%.3d" yields "7".
// Extra arguments go unused.
TEST(Translate, FormatIsTolerant)
{
    const struct
    {
        const char* pattern;
        std::vector<std::string> args;
        const char* expected;
    } cases[] = {
        {"File \"%s\" is locked", {"a.tmb"}, "File \"a.tmb\" is locked"},
        {"%s of %d keys", {"3", "10"}, "3 of 10 keys"},
        {"100%% done", {}, "100% done"},
        {"%s and %s", {"one"}, "one and "},
        {"trailing %", {"x"}, "trailing %"},
        {"%q stays", {"x"}, "%q stays"},
        {"%1:s before %0:s", {"a", "b"}, "b before a"},
        {"%-10s|%.3d", {"left", "7"}, "left|7"},
        {"no arguments", {"unused"}, "no arguments"},
    };

    for (const auto& c : cases)
        EXPECT_EQ(TumbralFormat(c.pattern, c.args), c.expected) << c.pattern;
}

// TTumbralException builds what() from the installed translator: "Greeting" in de-DE with "Ana"
// gives "Hallo Ana!". Code() and Args() keep the untranslated inputs. An unknown code serves as
// its own pattern, so "Unknown code %s" with X becomes "Unknown code X".
TEST(Translate, ExceptionsAreTranslated)
{
    auto t = std::make_unique<TTumbralTranslate>(MakeLanguageDb(kLanguages, kPhrases));
    t->SetLanguage("de-DE");
    SetTumbralTranslator(std::move(t));

    TTumbralException e("Greeting", {"Ana"});
    EXPECT_STREQ(e.what(), "Hallo Ana!");
    EXPECT_EQ(e.Code(), "Greeting");
    EXPECT_EQ(e.Args(), std::vector<std::string>{"Ana"});
    EXPECT_STREQ(TTumbralException("Unknown code %s", {"X"}).what(), "Unknown code X");

    // Back to the program's own language database.
    auto real = std::make_unique<TTumbralTranslate>(GetProgramDir() + "tmb.lng");
    real->SetLanguage("");
    SetTumbralTranslator(std::move(real));
    EXPECT_EQ(Translate("frmTumbralMain.Caption"), "Tumbral");
}

} // namespace
