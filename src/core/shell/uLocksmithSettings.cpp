/*
 * Checks and normalizes the locksmith's settings before they go into the global settings, reads
 * them back, and builds the language list for the picker. LocksmithSettingValue sends each name to
 * its own rule: a known language code, a price, whole minutes, or an address with CR LF breaks.
 * WriteLocksmithSettings converts every value before BeginSettings, so a refused value throws
 * before anything is written; it then writes them all in one settings transaction. Language
 * entries come from the translator's list text and are matched back to a code by prefix.
 */
#include "core/shell/uLocksmithSettings.h"

#include "core/common/TumbralTranslate.h"
#include "core/common/uTumbralException.h"
#include "core/shell/uGlobal.h"

#include <algorithm>

namespace {

// More digits than any price or time needs, few enough that every reader takes them whole.
constexpr size_t kMaxDigits = 9;

std::string Trimmed(const std::string& text)
{
    // Only spaces and tabs are trimmed; a line break stays in the text and then fails the digit
    // checks in the parsers.
    const char* blanks = " \t";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool AllDigits(const std::string& text)
{
    // An empty text passes, since all_of over an empty range is true, so each caller checks for
    // emptiness itself.
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Digits without leading zeros ("0" for none).
std::string Number(const std::string& digits)
{
    // "007" gives "7"; "000" and "" both give "0", so a price such as ".5" keeps a whole part of
    // "0".
    size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? "0" : digits.substr(first);
}

} // namespace

const std::vector<std::string>& LocksmithSettingNames()
{
    static const std::vector<std::string> names{"Language",
                                                "DefaultPath",
                                                "CompanyName",
                                                "Phone",
                                                "SalesTaxNumber",
                                                "Email",
                                                "Url",
                                                "Locksmith.Postal",
                                                "Locksmith.Physical",
                                                "KeyPrice",
                                                "LockPrice",
                                                "LabourPrice",
                                                "CutMinutes",
                                                "PinMinutes",
                                                "FitMinutes"};
    return names;
}

bool IsLocksmithSetting(const std::string& name)
{
    const auto& names = LocksmithSettingNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool IsPriceSetting(const std::string& name)
{
    return name == "KeyPrice" || name == "LockPrice" || name == "LabourPrice";
}

bool IsMinutesSetting(const std::string& name)
{
    return name == "CutMinutes" || name == "PinMinutes" || name == "FitMinutes";
}

bool IsAddressSetting(const std::string& name)
{
    return name == "Locksmith.Postal" || name == "Locksmith.Physical";
}

bool ParsePrice(const std::string& text, std::string& stored)
{
    const std::string t = Trimmed(text);
    // The first "." or "," splits the text; a second separator falls into the cents and fails
    // AllDigits. For "12,5": whole "12", cents "5".
    const size_t separator = t.find_first_of(".,");
    const std::string whole = t.substr(0, separator);
    const std::string cents = separator == std::string::npos ? "" : t.substr(separator + 1);
    // A lone separator fails here because both parts are empty, but "12." (cents empty) and ".5"
    // (whole empty) are accepted.
    if (whole.size() + cents.size() == 0 || whole.size() > kMaxDigits || cents.size() > 2
        || !AllDigits(whole) || !AllDigits(cents))
        return false;
    // Padding the cents with "00" and keeping two digits turns "5" into "50" and "" into "00". So
    // "12,5" gives "12.50" and ".5" gives "0.50".
    stored = Number(whole) + "." + (cents + "00").substr(0, 2);
    return true;
}

bool ParseMinutes(const std::string& text, std::string& stored)
{
    const std::string t = Trimmed(text);
    // The nine-digit limit keeps any accepted number of minutes within the range of a 32-bit
    // integer.
    if (t.empty() || t.size() > kMaxDigits || !AllDigits(t))
        return false;
    stored = Number(t);
    return true;
}

std::string WithCrLf(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Each CR or LF starts one CR LF break; a CR followed directly by LF counts as one break,
        // not two.
        if (text[i] == '\r' || text[i] == '\n') {
            out += "\r\n";
            // "a\r\nb" gives one break, but "a\n\rb" gives two, because an LF is never joined with
            // the CR after it.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string LocksmithSettingValue(TTumbralTranslate& translator,
                                  const std::string& name,
                                  const std::string& value)
{
    // An empty value returns before any check, so a price, minutes or language setting can always
    // be emptied.
    if (value.empty())
        return value;
    std::string stored;
    if (name == "Language") {
        // The code must equal one of the translator's language codes exactly; no case folding or
        // trimming is done.
        const auto codes = translator.Languages();
        if (std::find(codes.begin(), codes.end(), value) == codes.end())
            throw TTumbralException("ERROR_UnknownLanguage", {value});
        return value;
    }
    if (IsPriceSetting(name)) {
        if (!ParsePrice(value, stored))
            throw TTumbralException("ERROR_InvalidPrice", {value});
        return stored;
    }
    if (IsMinutesSetting(name)) {
        if (!ParseMinutes(value, stored))
            throw TTumbralException("ERROR_InvalidMinutes", {value});
        return stored;
    }
    if (IsAddressSetting(name))
        return WithCrLf(value);
    return value;
}

void WriteLocksmithSettings(TGlobal& global,
                            TTumbralTranslate& translator,
                            const std::vector<RNameValue>& values)
{
    // Every value is converted first, so a throw from LocksmithSettingValue leaves the settings
    // untouched.
    std::vector<RNameValue> stored;
    for (const auto& v : values)
        stored.push_back({v.name, LocksmithSettingValue(translator, v.name, v.value)});
    // Each SetSetting between Begin and Commit goes into one transaction instead of committing one
    // by one.
    global.BeginSettings();
    try {
        for (const auto& v : stored)
            global.SetSetting(v.name, v.value);
    } catch (...) {
        // The transaction begun above is closed even when a SetSetting throws, and the error then
        // goes on to the caller.
        global.CommitSettings();
        throw;
    }
    global.CommitSettings();
}

std::vector<RNameValue> ReadLocksmithSettings(TGlobal& global, TTumbralTranslate& translator)
{
    std::vector<RNameValue> values;
    for (const auto& name : LocksmithSettingNames()) {
        std::string value = global.GetSetting(name);
        // Only "Language" has a fallback; every other empty setting is returned empty.
        if (name == "Language" && value.empty())
            value = translator.LanguageCode();
        values.push_back({name, value});
    }
    return values;
}

std::vector<std::string> LanguageEntries(TTumbralTranslate& translator)
{
    std::vector<std::string> entries;
    const std::string text = translator.LanguagesText();
    size_t pos = 0;
    // The text is split at CR LF. A final CR LF ends the loop with pos equal to the size, so it
    // adds no empty entry. An empty text gives no entries.
    while (pos < text.size()) {
        size_t end = text.find("\r\n", pos);
        std::string line =
            text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        // Only the first "=" becomes ":", so "de=Deutsch" gives "de:Deutsch" and LanguageEntryCode
        // later reads "de".
        size_t equals = line.find('=');
        if (equals != std::string::npos)
            line[equals] = ':';
        entries.push_back(line);
        if (end == std::string::npos)
            break;
        pos = end + 2;
    }
    return entries;
}

std::string LanguageEntryCode(const std::string& entry)
{
    return entry.substr(0, entry.find(':'));
}

int LanguageEntryIndex(const std::vector<std::string>& entries, const std::string& code)
{
    // The scan runs from the end, so the last entry wins. The comparison is a prefix test: "de"
    // also matches "de-CH:…" and "deu:…". An empty code matches every entry and selects the last
    // one.
    for (size_t i = entries.size(); i-- > 0;)
        if (entries[i].compare(0, code.size(), code) == 0)
            return static_cast<int>(i);
    return -1;
}
