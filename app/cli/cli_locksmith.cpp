// The locksmith's own settings and the languages of the user interface: the rules of the
// locksmith settings dialog.
#include "cli.h"
#include "core/common/TumbralTranslate.h"
#include "core/shell/uGlobal.h"
#include "core/shell/uLocksmithSettings.h"

#include <string>
#include <vector>

namespace {

// The reverse of the escaping of the listing: \r, \n and \\ (any other backslash stays).
std::string Unescaped(const std::string& value)
{
    // A backslash followed by r, n or backslash becomes CR, LF or one backslash. For example,
    // "a\nb" becomes a, LF, b, while "\t" and a final lone backslash stay as they are.
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char next = value[i + 1];
            if (next == 'r' || next == 'n' || next == '\\') {
                out += next == 'r' ? '\r' : next == 'n' ? '\n' : '\\';
                // Skipping the escaped character means "\\n" yields a backslash followed by n, not
                // a newline.
                ++i;
                continue;
            }
        }
        out += value[i];
    }
    return out;
}

TCliRun Locksmith(CLI::App& c)
{
    // The vector lives in a shared_ptr for the same reason as other commands' arguments: CLI11
    // fills it during parsing and the run reads it later.
    auto pairs = std::make_shared<std::vector<std::string>>();
    c.add_option("NAME=VALUE", *pairs, "settings to change (an empty VALUE deletes one)");
    return [pairs] {
        // With no pairs, all settings are printed with their values escaped, so a multi-line value
        // still takes one line.
        if (pairs->empty()) {
            for (const auto& v : ReadLocksmithSettings(Global(), TumbralTranslator()))
                CliPrint(v.name + "=" + CliEscape(v.value, false));
            return 0;
        }
        std::vector<RNameValue> values;
        for (const auto& pair : *pairs) {
            // The split is at the first '=', so a value may contain '='; for example, "A=b=c"
            // gives the name A and the value "b=c".
            const size_t equals = pair.find('=');
            if (equals == std::string::npos)
                throw TUsageError("\"" + pair + "\" is not NAME=VALUE");
            const std::string name = pair.substr(0, equals);
            // Every pair is checked before the single write call, so one malformed pair or unknown
            // name leaves all settings unchanged.
            if (!IsLocksmithSetting(name))
                throw TUsageError("unknown setting \"" + name + "\"");
            values.push_back({name, Unescaped(pair.substr(equals + 1))});
        }
        WriteLocksmithSettings(Global(), TumbralTranslator(), values);
        return 0;
    };
}

TCliRun Languages(CLI::App&)
{
    return [] {
        for (const auto& entry : LanguageEntries(TumbralTranslator()))
            CliPrint(entry);
        return 0;
    };
}

const TCliRegistrar regLocksmith(
    "locksmith",
    "Print the locksmith's settings as name=value lines (Language, DefaultPath, CompanyName, "
    "Phone, SalesTaxNumber, Email, Url, Locksmith.Postal, Locksmith.Physical, KeyPrice, "
    "LockPrice, LabourPrice, CutMinutes, PinMinutes, FitMinutes; CR, LF and backslash as \\r, "
    "\\n and \\\\), or change the ones given as NAME=VALUE, read the same way. The language must "
    "be one of \"languages\"; prices take \".\" or \",\" and two decimals at most; minutes are "
    "whole numbers; an empty VALUE deletes the setting.",
    Locksmith);
const TCliRegistrar regLanguages("languages",
                                 "Print the languages of the user interface as code:name, one "
                                 "a line.",
                                 Languages);

} // namespace
