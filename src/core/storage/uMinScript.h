#pragma once

#include <climits>
#include <functional>
#include <string>
#include <vector>

class TMinDatabase;
class TMinQuery;

// A schema script's statements: the text is cut at every empty line (after CR LF CR LF and
// CR CR become LF LF).
std::vector<std::string> SplitScriptStatements(const std::string& text);

// Runs a creation script statement by statement on one query. A failing statement's error
// gets CR LF and the statement's text appended.
void RunCreationScript(TMinDatabase& db, const std::string& script);

// One section of an upgrade script: its version number (-1 when unreadable) and statements.
struct TScriptSection
{
    int version = -1;
    std::vector<std::string> statements;
};

std::vector<TScriptSection> SplitUpgradeScript(const std::string& script);

// Applies, in order, every section numbered above currentVersion (and not above maxVersion);
// after each section the info row versionRow is set to the section's number and committed.
// onApplied runs after each applied section. Returns the version reached.
int RunUpgradeScript(TMinDatabase& db,
                     const std::string& script,
                     const std::string& versionRow,
                     int currentVersion,
                     int maxVersion = INT_MAX,
                     const std::function<void(int)>& onApplied = {});

// Reads the info row that holds a database's schema version; false when the row is missing or
// is not a whole number.
bool ReadVersionRow(TMinDatabase& db, const std::string& versionRow, int& version);

// Upgrades a database from the version its info row records. A missing or unreadable version
// row leaves the database untouched (returns false).
bool UpgradeFromVersionRow(TMinDatabase& db,
                           const std::string& script,
                           const std::string& versionRow,
                           const std::function<void(int)>& onApplied = {});
