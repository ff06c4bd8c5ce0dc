// The new-project wizards from the command line: the same start and builders as the dialog.
#include "cli.h"
#include "core/common/TumbralTypes.h"
#include "core/common/uPlatform.h"
#include "core/common/uTumbralException.h"
#include "core/engine/uNumbering.h"
#include "core/engine/uWizards.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"

#include <cctype>

namespace {

int64_t ParseInteger(const std::string& text, const char* what)
{
    size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
    if (text.size() == start || text.size() > start + 12)
        throw TUsageError(std::string(what) + " must be a whole number");
    for (size_t i = start; i < text.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            throw TUsageError(std::string(what) + " must be a whole number");
    return std::stoll(text);
}

int Count(const std::string& text, const char* what)
{
    int64_t value = ParseInteger(text, what);
    // The builders check the real range; this only keeps the value an int.
    return value < 0 || value > 1000000 ? -1 : static_cast<int>(value);
}

int RunWizard(std::vector<std::string> args)
{
    std::string presetText, scheme;
    if (!CliTakeOption(args, "--preset", &presetText))
        throw TUsageError("--preset ID is required");
    CliTakeOption(args, "--numbering", &scheme);
    if (args.size() < 2)
        throw TUsageError("expected FILE and a wizard");
    const int64_t presetId = ParseInteger(presetText, "ID");
    if (!scheme.empty() && !FindNumberingSystem(scheme))
        throw TUsageError("unknown numbering scheme \"" + scheme
                          + "\" (see the numbering command)");
    const std::string path = args[0];
    const std::string kind = args[1];
    std::vector<std::string> params(args.begin() + 2, args.end());

    std::function<void(TTumbralFile&, TNumberingSystem&)> build;
    if (kind == "simple") {
        if (params.size() != 2)
            throw TUsageError("simple expects M K");
        int masters = Count(params[0], "M"), keys = Count(params[1], "K");
        build = [=](TTumbralFile& f, TNumberingSystem& n) {
            BuildSimpleWizard(f, n, masters, keys);
        };
    } else if (kind == "2level") {
        if (params.size() != 1)
            throw TUsageError("2level expects N");
        int changeKeys = Count(params[0], "N");
        build = [=](TTumbralFile& f, TNumberingSystem& n) {
            BuildTwoLevelWizard(f, n, changeKeys);
        };
    } else if (kind == "tree") {
        if (params.size() != 1)
            throw TUsageError("tree expects CHILDREN");
        TWizardTreeNode root = ParseWizardTree(params[0]);
        build = [root](TTumbralFile& f, TNumberingSystem& n) { BuildTreeWizard(f, n, root); };
    } else if (kind == "blank") {
        if (!params.empty())
            throw TUsageError("blank expects no arguments");
    } else {
        throw TUsageError("unknown wizard \"" + kind + "\"");
    }

    if (FileExists(path))
        throw TTumbralException("Cli_FileExists", {path});
    RPreset preset;
    Global().GetPreset(presetId, preset);
    TTumbralFile& file = Global().ProjectFile();
    StartWizard(presetId, preset.Name, [&] {
        if (build) {
            auto numbering = CreateWizardNumbering(scheme);
            const std::string className = numbering->Class().ClassName;
            build(file, *numbering);
            RememberNumbering(className);
        }
        return true;
    });
    file.SaveAS(path);
    file.Close();
    return 0;
}

TCliRegistrar regWizard(
    {"wizard",
     "FILE --preset ID [--numbering SCHEME] simple M K | 2level N | tree CHILDREN | blank",
     "Build a new project as the new-project wizards do and save it as FILE (never "
     "overwrites). SCHEME is a class name from the numbering command (default: the last one "
     "used); CHILDREN is the child count of every node, depth first, root first (\"2,3,0,0,0,0\").",
     [](const std::vector<std::string>& args) { return RunWizard(args); }});

} // namespace
