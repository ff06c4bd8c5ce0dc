// What every command shares: the open-act-save-close of a project, lookups by number, the
// checks of output files and the escaped listings.
#include "cli.h"
#include "core/common/uFileNames.h"
#include "core/common/uTumbralException.h"
#include "core/engine/uSystemType.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// CLI11 marks FILE required, so a missing FILE fails parsing before any run function is called.
// The parsed value is written into the caller's string.
void CliProjectFile(CLI::App& command, std::string& path)
{
    command.add_option("FILE", path, "the project file")->required();
}

std::shared_ptr<std::string> CliProjectFile(CLI::App& command)
{
    // The string is on the heap so that the run function returned by a command's define can still
    // read what parsing wrote after define has returned.
    auto path = std::make_shared<std::string>();
    CliProjectFile(command, *path);
    return path;
}

int CliWithProject(const std::string& path,
                   TCliAccess access,
                   const std::function<int(TTumbralFile&)>& act)
{
    // Every command works on the one project object held by Global(). OpenFile is outside the try,
    // so a failure to open throws before there is anything to close here.
    TTumbralFile& file = Global().ProjectFile();
    file.OpenFile(path);
    try {
        int rc = act(file);
        // Saving needs all three: a zero result, Change access and a real file behind the project.
        // For example, an act that returns 3 under Change closes the project unsaved and the
        // command exits 3.
        if (rc == 0 && access == TCliAccess::Change && file.HasRealFile())
            file.Save();
        file.Close();
        return rc;
    } catch (...) {
        // Nothing of a failed command reaches the file.
        file.Close();
        // The original exception is rethrown unchanged, so the caller still tells a TUsageError
        // from a TTumbralException.
        throw;
    }
}

TSystemType& CliSystemType(TTumbralFile& file)
{
    TSystemType* type = file.GetSystemType();
    // A null type is reported with the raw SystemType entry of the file, so the message shows the
    // identifier that could not be resolved.
    if (!type)
        throw TTumbralException("ERROR_UnknownSystemType", {file.GetInfo("SystemType")});
    return *type;
}

PKey CliKeyByNumber(TTumbralFile& file, const std::string& number)
{
    PKey key = file.FindKeyByNumber(number);
    if (!key)
        throw TTumbralException("Cli_UnknownKey", {number});
    return key;
}

PLock CliLockByNumber(TTumbralFile& file, const std::string& number)
{
    PLock lock = file.FindLockByNumber(number);
    if (!lock)
        throw TTumbralException("Cli_UnknownLock", {number});
    return lock;
}

void CliCheckOutput(const std::string& project, const std::string& output)
{
    if (IsSameFile(project, output))
        throw TTumbralException("Cli_OutputIsProject", {output});
}

void CliCheckNewFile(const std::string& path)
{
    if (!IsFileNameToWrite(path))
        throw TTumbralException("Cli_NotAFileName", {path});
}

int CliSaveNewProject(TTumbralFile& file, const std::string& path)
{
    try {
        // If SaveAS throws, the shared project is still closed before the exception goes on, just
        // as it is after a successful save.
        file.SaveAS(path);
    } catch (...) {
        file.Close();
        throw;
    }
    file.Close();
    CliPrint(path);
    return 0;
}

std::string CliReadFile(const std::string& path)
{
    // O_CLOEXEC keeps the descriptor from being inherited by any process started later.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw TTumbralException("Cli_CannotRead", {path});
    struct stat st = {};
    // On POSIX, opening a directory read-only can succeed, so fstat and S_ISDIR catch a folder. It
    // is reported with the same error as an unreadable file.
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        throw TTumbralException("Cli_CannotRead", {path});
    }
    std::string text;
    char buffer[65536];
    while (true) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is retried rather than treated as a read error.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            close(fd);
            throw TTumbralException("Cli_CannotRead", {path});
        }
        // A read of 0 is end of file. The 64 KiB chunks let a file of any size be appended piece
        // by piece.
        if (n == 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return text;
}

void CliPrint(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

void CliPrintLines(const std::string& text)
{
    size_t pos = 0;
    while (true) {
        // Only CR LF splits lines, so a lone LF stays inside its line. A trailing CR LF yields a
        // final empty line: "a\r\nb\r\n" prints "a", "b" and then "" once pos reaches 6.
        size_t end = text.find("\r\n", pos);
        CliPrint(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        if (end == std::string::npos)
            break;
        pos = end + 2;
    }
}

std::string CliEscape(const std::string& value, bool tab)
{
    std::string out;
    // This reserves only the unescaped size, since every escape adds a character.
    out.reserve(value.size());
    for (char c : value) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t' && tab)
            out += "\\t";
        else
            out += c;
    }
    return out;
}

void CliPrintRow(const std::vector<std::string>& fields)
{
    std::string line;
    // Each field is escaped with tab on, so no field's own TAB can shift the columns. An empty
    // vector prints an empty line.
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += '\t';
        line += CliEscape(fields[i]);
    }
    CliPrint(line);
}
