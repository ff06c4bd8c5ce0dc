#pragma once

#include "core/common/TumbralTypes.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

class TSystemType;
class TTumbralFile;

// Wrong usage found after parsing (a bad NAME=VALUE, a wrong wizard parameter): prints the
// command's usage, exit code 2.
class TUsageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Runs a command once its arguments are parsed; returns the exit code.
using TCliRun = std::function<int()>;
// Declares a command's positionals and options on its subcommand and returns what runs it. The
// parsed values live in storage the returned function shares (a std::shared_ptr of a small
// struct), since the subcommand only writes them.
using TCliDefine = std::function<TCliRun(CLI::App& command)>;

// Registers one command at program start. Each group of commands lives in its own file and
// declares its commands with one registrar each.
struct TCliRegistrar
{
    TCliRegistrar(std::string name, std::string summary, TCliDefine define);
};

// Registers one subcommand of a command group whose other subcommands another file declares
// ("release job" beside the release commands). The group's own run is bypassed when this
// subcommand was chosen; a group that nobody else registers is made with just these.
struct TCliSubcommandRegistrar
{
    TCliSubcommandRegistrar(std::string group,
                            std::string name,
                            std::string summary,
                            TCliDefine define);
};

// A command's summary broken into lines that fit the command lists of the help (for the
// subcommands of a command group).
std::string CliWrapSummary(const std::string& text);

// Declares FILE, the project file a command works on, as its first positional.
void CliProjectFile(CLI::App& command, std::string& path);
// The same for a command that takes nothing else: the path it will hold.
std::shared_ptr<std::string> CliProjectFile(CLI::App& command);

// How a command uses its project: Change saves it when the command succeeds.
enum class TCliAccess
{
    Read,
    Change
};

// Opens the project file (upgrade, lock, load), acts on it, saves it when the command changes it
// and the act returned 0, and closes it; an error closes it without saving.
int CliWithProject(const std::string& path,
                   TCliAccess access,
                   const std::function<int(TTumbralFile&)>& act);

// The project's system type; an unknown type is an error.
TSystemType& CliSystemType(TTumbralFile& file);
// The key or lock of that number; an unknown number is an error.
PKey CliKeyByNumber(TTumbralFile& file, const std::string& number);
PLock CliLockByNumber(TTumbralFile& file, const std::string& number);

// Refuses an output file that is the project file the command works on (any spelling, links).
void CliCheckOutput(const std::string& project, const std::string& output);
// Refuses a name that is not a path of a file to write (":memory:", "dir/").
void CliCheckNewFile(const std::string& path);
// Saves the project just made in memory as the new file PATH and closes it (also when saving
// fails), then prints PATH; returns the exit code 0.
int CliSaveNewProject(TTumbralFile& file, const std::string& path);
// The whole content of a file; a folder or an unreadable file is an error.
std::string CliReadFile(const std::string& path);

// Prints a line to standard output.
void CliPrint(const std::string& line);
// Prints text whose lines end in CR LF, one line each.
void CliPrintLines(const std::string& text);
// Keeps a value on one line and in one field: backslash, CR and LF (and TAB unless the value
// is not in a tab-separated listing) are written as \\, \r, \n and \t.
std::string CliEscape(const std::string& value, bool tab = true);
// Prints one row of a tab-separated listing, every field escaped.
void CliPrintRow(const std::vector<std::string>& fields);
