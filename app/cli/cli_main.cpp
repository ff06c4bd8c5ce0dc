// tumbral-cli: the program's batch face. Every command works on project files through the same
// core as the desktop program.
#include "cli.h"
#include "core/common/TumbralTranslate.h"
#include "core/engine/uRegistration.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>

namespace {

std::map<std::string, TCliCommand>& Commands()
{
    static std::map<std::string, TCliCommand> commands;
    return commands;
}

void PrintUsage(std::ostream& out)
{
    out << "Usage: tumbral-cli COMMAND [ARGUMENTS]\n"
           "       tumbral-cli COMMAND --help\n\nCommands:\n";
    for (auto& [name, c] : Commands()) {
        std::string head = "  " + name + " " + c.usage;
        out << head;
        if (head.size() < 44)
            out << std::string(44 - head.size(), ' ');
        else
            out << "\n" << std::string(44, ' ');
        out << c.summary << "\n";
    }
}

} // namespace

void RegisterCliCommand(TCliCommand command)
{
    std::string name = command.name;
    Commands()[name] = std::move(command);
}

void CliOpen(TTumbralFile& file, const std::string& path)
{
    file.OpenFile(path);
}

void CliSave(TTumbralFile& file)
{
    if (file.HasRealFile())
        file.Save();
}

void CliPrint(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

bool CliTakeOption(std::vector<std::string>& args, const std::string& name, std::string* value)
{
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != name)
            continue;
        if (value) {
            if (i + 1 >= args.size())
                throw TUsageError(name + " needs a value");
            *value = args[i + 1];
            args.erase(args.begin() + static_cast<long>(i),
                       args.begin() + static_cast<long>(i) + 2);
        } else {
            args.erase(args.begin() + static_cast<long>(i));
        }
        return true;
    }
    return false;
}

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        PrintUsage(args.empty() ? std::cerr : std::cout);
        return args.empty() ? 2 : 0;
    }
    auto it = Commands().find(args[0]);
    if (it == Commands().end()) {
        std::cerr << "tumbral-cli: unknown command \"" << args[0] << "\"\n\n";
        PrintUsage(std::cerr);
        return 2;
    }
    const TCliCommand& cmd = it->second;
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (std::find(rest.begin(), rest.end(), "--help") != rest.end()) {
        std::cout << "Usage: tumbral-cli " << cmd.name << " " << cmd.usage << "\n"
                  << cmd.summary << "\n";
        return 0;
    }
    try {
        RegisterBuiltIns();
        TGlobal::Create();
        int rc = cmd.run(rest);
        TGlobal::Destroy();
        return rc;
    } catch (const TUsageError& e) {
        std::cerr << "tumbral-cli " << cmd.name << ": " << e.what() << "\nUsage: tumbral-cli "
                  << cmd.name << " " << cmd.usage << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
