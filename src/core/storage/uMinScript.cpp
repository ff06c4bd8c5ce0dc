/*
 * Turns schema scripts into single statements and runs them through one TMinQuery per call. A
 * creation script is cut at empty lines and run piece by piece. An upgrade script is first cut at
 * "--Version " marks into numbered sections. Upgrades read the schema version from a row of the
 * info table, apply each later section, and write the new number back with a commit after every
 * section.
 */
#include "core/storage/uMinScript.h"

#include "core/storage/uMinDatabase.h"

#include <charconv>
#include <cstdint>

namespace {

// Only the doubled forms are rewritten; a lone CR LF stays, so "a\r\nb" remains one piece while
// "a\r\n\r\nb" becomes "a\n\nb" and is cut.
std::string Normalised(const std::string& text)
{
    std::string s;
    s.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 4, "\r\n\r\n") == 0) {
            s += "\n\n";
            i += 3;
        } else if (text.compare(i, 2, "\r\r") == 0) {
            s += "\n\n";
            i += 1;
        } else {
            s += text[i];
        }
    }
    return s;
}

// True when some line, after leading spaces, tabs or CR, is neither empty nor starts with "--", so
// pieces holding only comments or blanks are dropped.
bool HasStatement(const std::string& piece)
{
    size_t pos = 0;
    while (pos < piece.size()) {
        size_t end = piece.find('\n', pos);
        if (end == std::string::npos)
            end = piece.size();
        std::string line = piece.substr(pos, end - pos);
        size_t b = line.find_first_not_of(" \t\r");
        if (b != std::string::npos && line.compare(b, 2, "--") != 0)
            return true;
        pos = end + 1;
    }
    return false;
}

} // namespace

std::vector<std::string> SplitScriptStatements(const std::string& text)
{
    std::string s = Normalised(text);
    std::vector<std::string> out;
    size_t pos = 0;
    // A text ending in "\n\n" still yields a last, empty piece, which HasStatement drops; a run of
    // three newlines leaves the extra one at the start of the next piece.
    while (pos <= s.size()) {
        size_t cut = s.find("\n\n", pos);
        std::string piece = s.substr(pos, cut == std::string::npos ? std::string::npos : cut - pos);
        if (HasStatement(piece))
            out.push_back(piece);
        if (cut == std::string::npos)
            break;
        pos = cut + 2;
    }
    return out;
}

void RunCreationScript(TMinDatabase& db, const std::string& script)
{
    // On an exception the query is destroyed by the unique pointer, without the Close below.
    auto q = db.CreateQuery();
    for (const auto& statement : SplitScriptStatements(script)) {
        try {
            q->SetSQL(statement);
            q->Execute();
        } catch (const std::exception& e) {
            throw EMinDatabaseError(std::string(e.what()) + "\r\n" + statement);
        }
    }
    q->Close();
}

std::vector<TScriptSection> SplitUpgradeScript(const std::string& script)
{
    static const std::string kMark = "--Version ";
    std::vector<TScriptSection> sections;
    size_t pos = script.find(kMark);
    while (pos != std::string::npos) {
        size_t start = pos + kMark.size();
        size_t next = script.find(kMark, start);
        std::string body =
            script.substr(start, next == std::string::npos ? std::string::npos : next - start);
        TScriptSection section;
        // The number: digits among the first 10 characters, up to CR or LF.
        std::string digits;
        // i stops at the first CR or LF or after 10 characters, and the statements start there;
        // non-digits are skipped, so "--Version 7b\r\n" reads 7.
        size_t i = 0;
        for (; i < body.size() && i < 10; ++i) {
            char c = body[i];
            if (c == '\r' || c == '\n')
                break;
            if (c >= '0' && c <= '9')
                digits += c;
        }
        // Leading zeros are dropped so that only a number too large for an int is unreadable.
        size_t first = digits.find_first_not_of('0');
        std::string significant = first == std::string::npos ? "0" : digits.substr(first);
        // Digit strings of equal length compare like numbers: "2147483648" is above "2147483647"
        // and leaves the version at -1, as does a mark with no digits.
        if (!digits.empty()
            && (significant.size() < 10
                || (significant.size() == 10 && significant <= "2147483647")))
            section.version = static_cast<int>(std::stoll(significant));
        section.statements = SplitScriptStatements(body.substr(i));
        sections.push_back(std::move(section));
        pos = next;
    }
    return sections;
}

int RunUpgradeScript(TMinDatabase& db,
                     const std::string& script,
                     const std::string& versionRow,
                     int currentVersion,
                     int maxVersion,
                     const std::function<void(int)>& onApplied)
{
    auto q = db.CreateQuery();
    for (const auto& section : SplitUpgradeScript(script)) {
        // Sections run in script order and currentVersion rises after each, so with current 1 and
        // sections 3, 2, 4 the run applies 3, skips 2 and applies 4.
        if (section.version < 0 || section.version <= currentVersion
            || section.version > maxVersion)
            continue;
        for (const auto& statement : section.statements) {
            q->SetSQL(statement);
            q->Execute();
        }
        // The number is stored as decimal text, as every info value.
        q->SetSQL("update info set info_value = :value where info_name = :name");
        // Prepare rebuilds the parameter list, so the values are set only after it.
        q->Prepare();
        q->GetParamByName("value").SetAsUTF8String(std::to_string(section.version));
        q->GetParamByName("name").SetAsUTF8String(versionRow);
        q->Execute();
        // Committing per section keeps the versions already recorded when a later section fails.
        q->GetTransaction()->Commit();
        currentVersion = section.version;
        if (onApplied)
            onApplied(section.version);
    }
    q->Close();
    return currentVersion;
}

bool ReadVersionRow(TMinDatabase& db, const std::string& versionRow, int& version)
{
    auto q = db.CreateQuery();
    q->SetSQL("select info_value from info where info_name = :name");
    q->Prepare();
    q->GetParamByName("name").SetAsUTF8String(versionRow);
    q->Open();
    std::string text = q->Next() ? q->GetField(0).AsUTF8String() : std::string();
    q->Close();
    if (text.empty())
        return false;
    int64_t value = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars must consume the whole text, so "12 " or "1.5" fail, while "-3" is accepted.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || value < INT_MIN
        || value > INT_MAX)
        return false;
    version = static_cast<int>(value);
    return true;
}

bool UpgradeFromVersionRow(TMinDatabase& db,
                           const std::string& script,
                           const std::string& versionRow,
                           const std::function<void(int)>& onApplied)
{
    int version = 0;
    // True once the row was read, even when no section was newer.
    if (!ReadVersionRow(db, versionRow, version))
        return false;
    RunUpgradeScript(db, script, versionRow, version, INT_MAX, onApplied);
    return true;
}
