/*
 * Loads the phrases of one language from an SQLite language database into a vector sorted by
 * phrase code, and looks them up by binary search, taking the en-US text where the chosen language
 * has none. SetLanguage opens the database on first need through OpenDatabase, clears the current
 * language and rebuilds the phrase list. Find, Translate and TranslateOrEmpty read that list, and
 * Translate also records the codes it could not find for WriteMissingCodes. Languages and
 * LanguagesText read the language table once and then keep the result. A single process-wide
 * instance is built on first use by TumbralTranslator and can be replaced with
 * SetTumbralTranslator.
 */
#include "core/common/TumbralTranslate.h"

#include "core/common/uPlatform.h"
#include "core/storage/uMinSqlite3.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

TTumbralTranslate::TTumbralTranslate(std::string databasePath)
    : m_path(std::move(databasePath))
{}

TTumbralTranslate::~TTumbralTranslate() = default;

bool TTumbralTranslate::OpenDatabase()
{
    // An open connection is reused. When the file does not exist, no connection is made and false
    // is returned, so every caller goes on with no phrases.
    if (m_db && m_db->IsConnected())
        return true;
    if (!FileExists(m_path))
        return false;
    auto db = std::make_unique<TMinDatabase_Sqlite3>();
    db->AutoTransaction = false;
    db->SetFileName(m_path);
    db->Open();
    m_db = std::move(db);
    return true;
}

void TTumbralTranslate::SetLanguage(const std::string& requested)
{
    // Everything about the current language is cleared first, so a missing database or an unusable
    // language leaves each code translating to itself.
    m_phrases.clear();
    m_code.clear();
    m_name.clear();
    m_rightToLeft = false;
    m_font.clear();
    std::string code = requested.empty() ? DefaultLanguage() : requested;
    if (!OpenDatabase())
        return;

    auto q = m_db->CreateQuery();
    q->SetSQL("select lang_id from language where lang_code = :code");
    q->Prepare();
    q->GetParamByName("code").SetAsUTF8String("en-US");
    q->Open();
    // The en-US id is the fallback language for phrases that have no text; if en-US is not in the
    // table, id 1 is used instead.
    int64_t fallbackId = q->Next() ? q->GetField(0).AsInteger() : 1;

    q->SetSQL("select * from language where lang_code = :code");
    q->Prepare();
    q->GetParamByName("code").SetAsUTF8String(code);
    q->Open();
    if (!q->Next()) {
        q->Close();
        // An unknown code retries once with en-US. The comparison stops endless recursion when
        // en-US itself is missing.
        if (code != "en-US")
            SetLanguage("en-US");
        return;
    }
    int64_t langId = q->GetFieldByName("lang_id").AsInteger();
    // A row with an id of 0 or below is not loaded, and Languages never lists such rows. The
    // fields stay empty and OnLanguageChanged is not called.
    if (langId <= 0)
        return;
    m_code = code;
    m_name = q->GetFieldByName("lang_name").AsUTF8String();
    m_rightToLeft = q->GetFieldByName("lang_direction").AsInteger() != 0;
    m_font = q->GetFieldByName("lang_font").AsUTF8String();

    q->SetSQL("select p.phrase_code, t1.the_text, t2.the_text from phrase p "
              "left outer join phrase_text t1 on t1.phrase_id = p.phrase_id and t1.lang_id = :lang "
              "left outer join phrase_text t2 on t2.phrase_id = p.phrase_id and t2.lang_id = "
              ":fallback "
              "order by p.phrase_code");
    q->Prepare();
    q->GetParamByName("lang").SetAsInteger(langId);
    q->GetParamByName("fallback").SetAsInteger(fallbackId);
    q->Open();
    while (q->Next()) {
        RTranslate r;
        r.code = q->GetField(0).AsString();
        r.text = q->GetField(1).AsUTF8String();
        // For example, a phrase with no German text but an en-US text "Cancel" gets "Cancel".
        if (r.text.empty())
            r.text = q->GetField(2).AsUTF8String();
        // A phrase with no text in either language counts as missing, so it shows its code
        // and reaches "Missing.txt" instead of showing nothing.
        if (!r.text.empty())
            m_phrases.push_back(std::move(r));
    }
    q->Close();
    // SQLite's ordering is byte-wise already; sort anyway so the lookup never depends on it.
    std::stable_sort(m_phrases.begin(), m_phrases.end(), [](const auto& a, const auto& b) {
        return a.code < b.code;
    });
    if (OnLanguageChanged)
        OnLanguageChanged();
}

// The binary search needs m_phrases sorted by code, which SetLanguage guarantees. The returned
// pointer points into m_phrases and stays valid only until the next SetLanguage.
const RTranslate* TTumbralTranslate::Find(const std::string& code) const
{
    auto it = std::lower_bound(
        m_phrases.begin(), m_phrases.end(), code, [](const RTranslate& r, const std::string& c) {
            return r.code < c;
        });
    if (it != m_phrases.end() && it->code == code)
        return &*it;
    return nullptr;
}

std::string TTumbralTranslate::Translate(const std::string& code)
{
    if (const RTranslate* r = Find(code))
        return r->text;
    // Each missing code is recorded only once, found by a linear scan.
    if (std::find(m_missing.begin(), m_missing.end(), code) == m_missing.end())
        m_missing.push_back(code);
    return code;
}

std::string TTumbralTranslate::TranslateOrEmpty(const std::string& code) const
{
    const RTranslate* r = Find(code);
    return r ? r->text : std::string();
}

std::vector<std::string> TTumbralTranslate::Languages()
{
    // The list is kept only after a successful read. If the database cannot be opened, the next
    // call tries again.
    if (!m_languagesRead && OpenDatabase()) {
        auto q = m_db->CreateQuery();
        q->SetSQL("select lang_code from language where lang_id > 0 order by lang_code");
        q->Open();
        while (q->Next())
            m_languages.push_back(q->GetField(0).AsUTF8String());
        m_languagesRead = true;
    }
    return m_languages;
}

std::string TTumbralTranslate::LanguagesText()
{
    if (!m_languagesTextRead && OpenDatabase()) {
        auto q = m_db->CreateQuery();
        q->SetSQL("select lang_code, lang_name from language where lang_id > 0 order by lang_code");
        q->Open();
        std::string text;
        while (q->Next()) {
            // Entries are written as "code=name" and joined by CRLF, for example
            // "de-CH=Deutsch\r\nen-US=English".
            if (!text.empty())
                text += "\r\n";
            text += q->GetField(0).AsUTF8String() + "=" + q->GetField(1).AsUTF8String();
        }
        m_languagesText = text;
        m_languagesTextRead = true;
    }
    return m_languagesText;
}

std::string TTumbralTranslate::DefaultLanguage()
{
    std::string result = "en-US";
    std::string locale = LocaleOverride;
    if (locale.empty()) {
        // The first non-empty variable in this order wins.
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* v = std::getenv(name);
            if (v && *v) {
                locale = v;
                break;
            }
        }
    }
    // Drops the encoding and the modifier, so "de_CH.UTF-8@euro" becomes "de_CH".
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale.empty() || locale == "C" || locale == "POSIX")
        return result;
    std::string lang = locale.substr(0, locale.find('_'));
    auto langs = Languages();
    // A five-character locale such as "de_CH" becomes "de-CH" and is used if the database lists
    // it.
    if (locale.size() == 5) {
        std::string code = locale;
        code[2] = '-';
        if (std::find(langs.begin(), langs.end(), code) != langs.end())
            return code;
    }
    // Otherwise the first listed code that starts with the language part is used, so "de_AT" picks
    // "de-CH" when that is the first "de" code. An "en" locale skips this step and keeps en-US.
    if (lang != "en") {
        for (const auto& l : langs)
            if (l.compare(0, lang.size(), lang) == 0)
                return l;
    }
    return result;
}

bool TTumbralTranslate::WriteMissingCodes(const std::string& directory) const
{
    // Nothing is written when no code is missing, so an earlier Missing.txt stays in place.
    if (m_missing.empty())
        return false;
    // The directory is joined without a separator, so it must end with one.
    std::ofstream out(directory + "Missing.txt", std::ios::trunc);
    for (const auto& code : m_missing)
        out << code << "\n";
    return static_cast<bool>(out);
}

namespace {

// A function-local static, created on the first call and kept for the life of the process.
std::unique_ptr<TTumbralTranslate>& Instance()
{
    static std::unique_ptr<TTumbralTranslate> instance;
    return instance;
}

} // namespace

TTumbralTranslate& TumbralTranslator()
{
    auto& inst = Instance();
    if (!inst) {
        // Exceptions from the first SetLanguage are swallowed, so first use never throws and the
        // instance is kept.
        inst = std::make_unique<TTumbralTranslate>(GetProgramDir() + "tmb.lng");
        try {
            inst->SetLanguage("");
        } catch (...) {
            // A damaged language database leaves the codes as their own texts.
        }
    }
    return *inst;
}

void SetTumbralTranslator(std::unique_ptr<TTumbralTranslate> translator)
{
    // Passing a null pointer makes the next TumbralTranslator call build a new default instance.
    Instance() = std::move(translator);
}

std::string Translate(const std::string& code)
{
    return TumbralTranslator().Translate(code);
}

std::string TranslateOrEmpty(const std::string& code)
{
    return TumbralTranslator().TranslateOrEmpty(code);
}
