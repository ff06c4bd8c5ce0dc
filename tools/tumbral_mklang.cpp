// Build-time tool: turns the plain-text phrase files into the SQLite language database.
//   tumbral_mklang OUT.lng languages.txt en-US.txt [xx-YY.txt ...]
// languages.txt: one language a line, tab-separated: id, code, name, direction, font.
// Phrase files live in a folder named after their language code and hold lines "code=text"; "#"
// starts a comment line; in a text, "\n" stands for a line break (CR LF) and "\\" for a backslash.
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Splits only on tabs and drops every CR. The result always has at least one part, and a trailing
// tab gives an empty last part. For example, "1", tab, "en-US", tab, "English" yields three parts.
std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> parts;
    std::string cur;
    for (char c : line) {
        if (c == '\t') {
            parts.push_back(cur);
            cur.clear();
        } else if (c != '\r') {
            cur += c;
        }
    }
    parts.push_back(cur);
    return parts;
}

// A backslash followed by n becomes CR LF, and followed by t becomes a tab. Any other escaped
// character stands for itself, and a lone backslash at the end is kept. For example, backslash
// plus n between a and b gives a, CR, LF, b.
std::string Unescape(const std::string& s)
{
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            char n = s[++i];
            if (n == 'n')
                r += "\r\n";
            else if (n == 't')
                r += '\t';
            else
                r += n;
        } else {
            r += s[i];
        }
    }
    return r;
}

// Any failing statement becomes an exception that carries the SQLite message and the SQL. main
// catches it and returns 1.
void Exec(sqlite3* db, const std::string& sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "unknown error";
        sqlite3_free(err);
        throw std::runtime_error(msg + " in: " + sql);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // At least one phrase file is required after the output and the language list.
    if (argc < 4) {
        std::cerr << "usage: tumbral_mklang OUT.lng languages.txt phrases.txt...\n";
        return 2;
    }
    try {
        std::string outPath = argv[1];
        // The database is built under a .tmp name and renamed only after the commit. A run that
        // fails never replaces an existing OUT.lng.
        std::string tmpPath = outPath + ".tmp";
        std::filesystem::remove(tmpPath);
        sqlite3* db = nullptr;
        if (sqlite3_open(tmpPath.c_str(), &db) != SQLITE_OK)
            throw std::runtime_error("cannot create " + tmpPath);
        Exec(db,
             "create table language(lang_id integer not null primary key, lang_code text not "
             "null, lang_name text, lang_direction integer default 0, lang_font text)");
        Exec(db,
             "create table phrase(phrase_id integer not null primary key, phrase_code text "
             "not null unique)");
        Exec(db,
             "create table phrase_text(phrase_id integer not null, lang_id integer not null, "
             "the_text text, primary key(phrase_id, lang_id))");
        // One transaction wraps every insert until the commit at the end.
        Exec(db, "begin");

        std::map<std::string, long long> langIds;
        {
            std::ifstream in(argv[2]);
            if (!in)
                throw std::runtime_error(std::string("cannot read ") + argv[2]);
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, "insert into language values(?,?,?,?,?)", -1, &st, nullptr);
            std::string line;
            while (std::getline(in, line)) {
                // Lines that are blank, are comments or hold only a CR are skipped.
                if (line.empty() || line[0] == '#' || line == "\r")
                    continue;
                auto p = SplitTabs(line);
                // The id, code and name are required. A missing or empty direction is stored as 0,
                // and a missing font is stored as an empty string.
                if (p.size() < 3)
                    throw std::runtime_error("bad language line: " + line);
                // stoll and stoi throw on text that is not a number, and that ends the run through
                // the catch below.
                long long id = std::stoll(p[0]);
                sqlite3_bind_int64(st, 1, id);
                sqlite3_bind_text(st, 2, p[1].c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 3, p[2].c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int(st, 4, p.size() > 3 && !p[3].empty() ? std::stoi(p[3]) : 0);
                sqlite3_bind_text(st, 5, p.size() > 4 ? p[4].c_str() : "", -1, SQLITE_TRANSIENT);
                if (sqlite3_step(st) != SQLITE_DONE)
                    throw std::runtime_error(sqlite3_errmsg(db));
                sqlite3_reset(st);
                // The code-to-id map is how phrase files find their language. A repeated id fails
                // the primary key insert above.
                langIds[p[1]] = id;
            }
            sqlite3_finalize(st);
        }

        // Phrases are keyed by code, then by language id. Because std::map sorts, the phrase ids
        // given below follow the alphabetical order of the codes.
        std::map<std::string, std::map<long long, std::string>> phrases;
        for (int i = 3; i < argc; ++i) {
            // A phrase file belongs to the language its folder is named after.
            std::string code = std::filesystem::path(argv[i]).parent_path().filename().string();
            auto it = langIds.find(code);
            if (it == langIds.end())
                throw std::runtime_error("phrase file for unknown language " + code);
            std::ifstream in(argv[i]);
            if (!in)
                throw std::runtime_error(std::string("cannot read ") + argv[i]);
            std::string line;
            int lineNo = 0;
            while (std::getline(in, line)) {
                ++lineNo;
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                // Editors may start a UTF-8 file with a byte order mark.
                if (lineNo == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
                    line.erase(0, 3);
                if (line.empty() || line[0] == '#')
                    continue;
                auto eq = line.find('=');
                // A line with no "=" or with nothing before it stops the run and names the file
                // and line.
                if (eq == std::string::npos || eq == 0)
                    throw std::runtime_error(std::string(argv[i]) + ":" + std::to_string(lineNo)
                                             + ": expected code=text");
                std::string pc = line.substr(0, eq);
                // Looking up the slot creates it empty for this code and language. An empty slot
                // means no text has been given yet.
                auto& slot = phrases[pc][it->second];
                std::string text = Unescape(line.substr(eq + 1));
                // Components of the same name share their caption, so a code may be given in
                // more than one file, but only with the same text: a different one would rename
                // every other component of that name.
                if (!slot.empty()) {
                    if (slot != text)
                        throw std::runtime_error(std::string(argv[i]) + ":" + std::to_string(lineNo)
                                                 + ": " + pc + " already has the text \"" + slot
                                                 + "\"");
                    continue;
                }
                slot = text;
            }
        }
        sqlite3_stmt* sp = nullptr;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "insert into phrase values(?,?)", -1, &sp, nullptr);
        sqlite3_prepare_v2(db, "insert into phrase_text values(?,?,?)", -1, &st, nullptr);
        // Phrase ids are numbered from 1 on each run, following the sorted codes. Each code gets
        // one phrase row and one text row for every language that gives it.
        long long id = 0;
        for (auto& [pc, texts] : phrases) {
            ++id;
            sqlite3_bind_int64(sp, 1, id);
            sqlite3_bind_text(sp, 2, pc.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(sp) != SQLITE_DONE)
                throw std::runtime_error(sqlite3_errmsg(db));
            sqlite3_reset(sp);
            for (auto& [lang, text] : texts) {
                sqlite3_bind_int64(st, 1, id);
                sqlite3_bind_int64(st, 2, lang);
                sqlite3_bind_text(st, 3, text.c_str(), -1, SQLITE_TRANSIENT);
                if (sqlite3_step(st) != SQLITE_DONE)
                    throw std::runtime_error(sqlite3_errmsg(db));
                sqlite3_reset(st);
            }
        }
        sqlite3_finalize(sp);
        sqlite3_finalize(st);
        // Commit, close and then rename, so the finished file appears under OUT.lng only when it
        // is complete.
        Exec(db, "commit");
        sqlite3_close(db);
        std::filesystem::rename(tmpPath, outPath);
    } catch (const std::exception& e) {
        // Every error ends with exit code 1. The .tmp file may be left behind, but the output is
        // never touched.
        std::cerr << "tumbral_mklang: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
