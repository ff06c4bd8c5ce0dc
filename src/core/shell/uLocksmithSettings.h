#pragma once

#include "core/common/TumbralTypes.h"

#include <string>
#include <vector>

class TGlobal;
class TTumbralTranslate;

// The locksmith's own settings in the global database: the language, the default folder, the
// business details the reports print and the defaults every new job starts from. The settings
// dialog and the command line store them by the same rules.

// The names, in the order they are listed.
const std::vector<std::string>& LocksmithSettingNames();
bool IsLocksmithSetting(const std::string& name);
// The settings whose values are prices ("12.50") and whole minutes.
bool IsPriceSetting(const std::string& name);
bool IsMinutesSetting(const std::string& name);
// The addresses, whose lines are stored with CR LF breaks (as the reports read them).
bool IsAddressSetting(const std::string& name);

// An amount of money with "." or "," before at most two decimals (blanks around it allowed), as
// "." with two decimals ("12,5" gives "12.50"); false when the text is no such amount.
bool ParsePrice(const std::string& text, std::string& stored);
// A whole number of minutes, 0 or more (blanks around it allowed), in plain decimal.
bool ParseMinutes(const std::string& text, std::string& stored);
// Any line break (CR LF, CR or LF) as CR LF.
std::string WithCrLf(const std::string& text);

// The value a setting is stored with, or a TTumbralException when the value is refused: a
// language the language database does not have, a price or a number of minutes that is none.
// An empty value is always allowed (it deletes the setting). Other texts stay as given.
std::string LocksmithSettingValue(TTumbralTranslate& translator,
                                  const std::string& name,
                                  const std::string& value);
// Every value checked first, then all written: a refused value writes nothing.
void WriteLocksmithSettings(TGlobal& global,
                            TTumbralTranslate& translator,
                            const std::vector<RNameValue>& values);
// The settings in the order of the names; "Language" is the translator's current language when
// the setting is empty.
std::vector<RNameValue> ReadLocksmithSettings(TGlobal& global, TTumbralTranslate& translator);

// The entries of the language list: "code:name", in the order of the language database.
std::vector<std::string> LanguageEntries(TTumbralTranslate& translator);
// The code of an entry: its text up to the first ":" (all of it when there is none).
std::string LanguageEntryCode(const std::string& entry);
// The entry to select for a language code: the last one that begins with it; -1 for none.
int LanguageEntryIndex(const std::vector<std::string>& entries, const std::string& code);
