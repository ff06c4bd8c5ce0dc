/*
 * Turns a failure to open a project into a translated sentence for the user. OpenFailureReason
 * first asks ProjectFileProblem about the file on disk. Only when the file passes as a SQLite
 * database does it sort the lower layer's message by the words it contains. Otherwise it falls
 * back to that message, with its bracketed prefix removed by WithoutContextPrefix.
 */
#include "core/workspace/uOpenFailure.h"

#include "core/common/TumbralTranslate.h"
#include "core/common/uTumbralException.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

std::string WithoutContextPrefix(const std::string& message)
{
    // "[TSqlite3Database.CopyTo](26)file is not a database" -> "file is not a database"
    size_t start = 0;
    // Skips each leading bracketed or parenthesised group and the spaces after it; an unclosed
    // group stops the skipping and keeps the rest as it is.
    while (start < message.size() && (message[start] == '[' || message[start] == '(')) {
        const char close = message[start] == '[' ? ']' : ')';
        const size_t end = message.find(close, start);
        if (end == std::string::npos)
            break;
        start = end + 1;
        while (start < message.size() && message[start] == ' ')
            ++start;
    }
    return message.substr(start);
}

std::string ProjectFileProblem(const std::string& fileName)
{
    std::error_code ec;
    const fs::path path(fileName);
    if (!fs::exists(path, ec))
        return Translate("OpenFailure_Missing");
    if (fs::is_directory(path, ec))
        return Translate("OpenFailure_Folder");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Translate("OpenFailure_Unreadable");
    char header[16] = {};
    in.read(header, sizeof header);
    // Nothing read means an empty file; a shorter read cannot hold the full 16-byte header and
    // counts as no database.
    if (in.gcount() == 0)
        return Translate("OpenFailure_Empty");
    // Every SQLite 3 database starts with this text and a zero byte.
    if (in.gcount() < 16 || std::memcmp(header, "SQLite format 3", 16) != 0)
        return Translate("OpenFailure_NotADatabase");
    return {};
}

std::string OpenFailureReason(const std::string& fileName, const std::string& detail)
{
    const std::string problem = ProjectFileProblem(fileName);
    if (!problem.empty())
        return problem;
    // The substring tests are case-sensitive and run in this order, so a message containing both
    // "no such table" and "locked" is reported as another program's database.
    if (Contains(detail, "no such table") || Contains(detail, "no such column"))
        return Translate("OpenFailure_OtherDatabase");
    if (Contains(detail, "locked") || Contains(detail, "busy"))
        return Translate("OpenFailure_InUse");
    if (Contains(detail, "malformed") || Contains(detail, "corrupt"))
        return Translate("OpenFailure_Damaged");
    return TumbralFormat(Translate("OpenFailure_Other"), {WithoutContextPrefix(detail)});
}
