#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TMinDatabase_Sqlite3;

struct RTranslate
{
    std::string code;
    std::string text;
};

// Phrases of one language from the language database "tmb.lng", looked up by phrase code.
class TTumbralTranslate
{
public:
    explicit TTumbralTranslate(std::string databasePath);
    ~TTumbralTranslate();

    // Loads a language; an empty code means the default language. Falls back to "en-US".
    void SetLanguage(const std::string& code);
    // The phrase, or the code itself (recorded as missing) when there is none.
    std::string Translate(const std::string& code);
    // The phrase, or an empty text; nothing is recorded.
    std::string TranslateOrEmpty(const std::string& code) const;

    std::vector<std::string> Languages();
    std::string LanguagesText();
    std::string DefaultLanguage();

    const std::string& LanguageCode() const { return m_code; }

    const std::string& LanguageName() const { return m_name; }

    bool RightToLeft() const { return m_rightToLeft; }

    const std::string& LanguageFont() const { return m_font; }

    const std::vector<std::string>& MissingCodes() const { return m_missing; }

    void ClearMissingCodes() { m_missing.clear(); }

    // Writes the missing codes, one a line, to "Missing.txt" in the given directory when there
    // is at least one. Returns whether a file was written.
    bool WriteMissingCodes(const std::string& directory) const;

    const std::string& DatabasePath() const { return m_path; }

    // Called after a language was loaded, so the desktop can re-translate its open windows.
    std::function<void()> OnLanguageChanged;

    // The locale the default language is derived from (for example "de_CH"); empty reads the
    // environment. Tests set it.
    std::string LocaleOverride;

private:
    bool OpenDatabase();
    const RTranslate* Find(const std::string& code) const;

    std::unique_ptr<TMinDatabase_Sqlite3> m_db;
    std::vector<std::string> m_languages;
    bool m_languagesRead = false;
    std::string m_languagesText;
    bool m_languagesTextRead = false;
    std::vector<RTranslate> m_phrases; // sorted by code, so it is its own index
    std::string m_code;
    std::string m_name;
    bool m_rightToLeft = false;
    std::string m_font;
    std::vector<std::string> m_missing;
    std::string m_path;
};

// The one translator of the process, created on first use with "tmb.lng" beside the program.
TTumbralTranslate& TumbralTranslator();
// Replaces the process translator (tests point it at another database).
void SetTumbralTranslator(std::unique_ptr<TTumbralTranslate> translator);

// Shorthands of the process translator.
std::string Translate(const std::string& code);
std::string TranslateOrEmpty(const std::string& code);
