#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

class TTumbralFile;

// Wrong usage of a command: prints the usage, exit code 2.
class TUsageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct TCliCommand
{
    std::string name;
    std::string usage;   // the arguments, for example "FILE NAME VALUE"
    std::string summary; // one line for the command list
    std::function<int(const std::vector<std::string>& args)> run;
};

void RegisterCliCommand(TCliCommand command);

// Registers a command at program start.
struct TCliRegistrar
{
    explicit TCliRegistrar(TCliCommand command) { RegisterCliCommand(std::move(command)); }
};

// Opens a project file through the project file's own open (upgrade, lock, load).
void CliOpen(TTumbralFile& file, const std::string& path);
// Writes the project back to its file.
void CliSave(TTumbralFile& file);
// Prints a line to standard output.
void CliPrint(const std::string& line);
// Splits "--name value" options out of the arguments; returns the value or empty.
bool CliTakeOption(std::vector<std::string>& args, const std::string& name, std::string* value);
