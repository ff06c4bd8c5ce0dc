// tumbral-cli: the program's batch face. Every command works on project files through the same
// core as the desktop program.
#include "cli.h"
#include "core/engine/uRegistration.h"
#include "core/shell/uGlobal.h"

#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

struct TCliCommand
{
    std::string summary;
    TCliDefine define;
};

// By name, so the command list reads in alphabetical order.
std::map<std::string, TCliCommand>& Commands()
{
    static std::map<std::string, TCliCommand> commands;
    return commands;
}

struct TCliSubcommand
{
    std::string name;
    std::string summary;
    TCliDefine define;
};

// Subcommands registered apart from their group, by group name.
std::map<std::string, std::vector<TCliSubcommand>>& Subcommands()
{
    static std::map<std::string, std::vector<TCliSubcommand>> subcommands;
    return subcommands;
}

constexpr size_t kLineWidth = 100;
constexpr size_t kNameWidth = 16;

// Breaks a text at spaces so that, indented by the indent, no line passes the line width.
std::string Wrap(const std::string& text, size_t indent)
{
    const size_t width = kLineWidth - indent;
    std::string out, line;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find(' ', pos);
        std::string word = text.substr(pos, end == std::string::npos ? end : end - pos);
        pos = end == std::string::npos ? text.size() : end + 1;
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    return out + line;
}

// CLI11's layout without the value types ("TEXT", "INT"): the options name their values.
class TCliFormatter : public CLI::Formatter
{
public:
    TCliFormatter()
    {
        column_width(kNameWidth);
        label("SUBCOMMAND", "COMMAND [ARGUMENTS]");
    }

    std::string make_option_opts(const CLI::Option* opt) const override
    {
        if (!opt->get_option_text().empty())
            return " " + opt->get_option_text() + (opt->get_required() ? " (required)" : "");
        if (opt->get_type_size() != 0
            && opt->get_expected_max() == CLI::detail::expected_max_vector_size)
            return " ...";
        return {};
    }
};

// A command is parsed as a program of its own named "tumbral-cli COMMAND": so that a value may
// spell another command's name, and "--" ends the options wherever it stands.
struct TParsedCommand
{
    std::unique_ptr<CLI::App> app;
    TCliRun run;
};

TParsedCommand MakeCommand(const std::string& name, const TCliCommand& command)
{
    TParsedCommand parsed;
    parsed.app = std::make_unique<CLI::App>(Wrap(command.summary, 0), "tumbral-cli " + name);
    parsed.app->formatter(std::make_shared<TCliFormatter>());
    parsed.run = command.define(*parsed.app);
    auto extra = Subcommands().find(name);
    if (extra == Subcommands().end())
        return parsed;
    auto runs = std::make_shared<std::vector<std::pair<CLI::App*, TCliRun>>>();
    for (const TCliSubcommand& sub : extra->second) {
        CLI::App* app = parsed.app->add_subcommand(sub.name, CliWrapSummary(sub.summary));
        runs->emplace_back(app, sub.define(*app));
    }
    parsed.run = [app = parsed.app.get(), runs, group = parsed.run] {
        for (const auto& [sub, run] : *runs)
            if (app->got_subcommand(sub))
                return run();
        return group();
    };
    return parsed;
}

// The list of commands, with "help".
std::unique_ptr<CLI::App> MakeList()
{
    auto list = std::make_unique<CLI::App>("Works on Tumbral project files.", "tumbral-cli");
    list->formatter(std::make_shared<TCliFormatter>());
    list->set_help_flag();
    list->require_subcommand(1);
    for (const auto& [name, command] : Commands())
        list->add_subcommand(name, Wrap(command.summary, kNameWidth))->group("Commands");
    list->add_subcommand("help", "This list, or the arguments of one command.")->group("Commands");
    list->footer("Run \"tumbral-cli COMMAND --help\" for the arguments of one command.");
    return list;
}

// The name of the command as given, with the subcommand that was chosen ("tumbral-cli job new").
std::string CommandPath(const CLI::App& app)
{
    std::string path = app.get_name();
    const CLI::App* at = &app;
    while (!at->get_subcommands().empty()) {
        at = at->get_subcommands().front();
        path += " " + at->get_name();
    }
    return path;
}

// The command's arguments as the parser takes them. CLI11 reads "--opt=" as an option without
// its value; it is the empty value ("--hardware=" for the default hardware), as "--opt ''" is.
std::vector<std::string> CommandArguments(int argc, char** argv)
{
    std::vector<std::string> args;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--")
            options = false;
        if (options && a.size() > 3 && a.rfind("--", 0) == 0 && a.find('=') == a.size() - 1) {
            args.push_back(a.substr(0, a.size() - 1));
            args.emplace_back();
        } else {
            args.push_back(a);
        }
    }
    return args;
}

int WrongUsage(const std::string& where, const std::string& message, const std::string& usage)
{
    std::cerr << where << ": " << message << "\n\n" << usage;
    return 2;
}

} // namespace

std::string CliWrapSummary(const std::string& text)
{
    return Wrap(text, kNameWidth);
}

TCliRegistrar::TCliRegistrar(std::string name, std::string summary, TCliDefine define)
{
    Commands()[std::move(name)] = {std::move(summary), std::move(define)};
}

TCliSubcommandRegistrar::TCliSubcommandRegistrar(std::string group,
                                                 std::string name,
                                                 std::string summary,
                                                 TCliDefine define)
{
    // Until the group itself registers (which replaces this), it is a bare group.
    Commands().try_emplace(
        group,
        TCliCommand{"Work on " + group + "s (\"tumbral-cli " + group + " SUBCOMMAND --help\").",
                    [](CLI::App& c) -> TCliRun {
                        c.require_subcommand(1);
                        return [] { return 2; };
                    }});
    Subcommands()[group].push_back({std::move(name), std::move(summary), std::move(define)});
}

int main(int argc, char** argv)
{
    const std::string first = argc > 1 ? argv[1] : "";
    const std::string second = argc > 2 ? argv[2] : "";
    if (first == "--help" || first == "-h"
        || (first == "help" && (argc == 2 || second == "--help" || second == "-h"))) {
        std::cout << MakeList()->help();
        return 0;
    }
    if (first == "help") {
        auto it = Commands().find(argc == 3 ? argv[2] : "");
        if (it == Commands().end())
            return WrongUsage("tumbral-cli help",
                              argc == 3 ? "unknown command \"" + std::string(argv[2]) + "\""
                                        : "expected one COMMAND",
                              MakeList()->help());
        std::cout << MakeCommand(it->first, it->second).app->help();
        return 0;
    }
    auto it = Commands().find(first);
    if (it == Commands().end())
        return WrongUsage("tumbral-cli",
                          argc < 2 ? "a command is required" : "unknown command \"" + first + "\"",
                          MakeList()->help());

    TParsedCommand command = MakeCommand(it->first, it->second);
    // The command's name stands first, where the parser expects the program's.
    const std::vector<std::string> args = CommandArguments(argc, argv);
    std::vector<const char*> argPointers;
    for (const auto& a : args)
        argPointers.push_back(a.c_str());
    try {
        command.app->parse(static_cast<int>(argPointers.size()), argPointers.data());
    } catch (const CLI::CallForHelp&) {
        std::cout << command.app->help();
        return 0;
    } catch (const CLI::ParseError& e) {
        return WrongUsage(CommandPath(*command.app), e.what(), command.app->help());
    }
    try {
        RegisterBuiltIns();
        TGlobal::Create();
        int rc = command.run();
        TGlobal::Destroy();
        return rc;
    } catch (const TUsageError& e) {
        return WrongUsage(CommandPath(*command.app), e.what(), command.app->help());
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
