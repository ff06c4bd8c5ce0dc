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

// Accepts an optional leading '-' followed by 1 to 12 digits. "-5" and "42" pass; "", "-", "+5",
// "1e3" and a 13-digit number are usage errors. The 12-digit cap keeps std::stoll within range, so
// it cannot throw.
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
    // Anything outside 0 to 1,000,000 becomes -1. For example, "2000000" and "-3" both become -1,
    // while "64" stays 64.
    int64_t value = ParseInteger(text, what);
    // The builders check the real range; this only keeps the value an int.
    return value < 0 || value > 1000000 ? -1 : static_cast<int>(value);
}

// Holds the wizard command's parsed arguments: target path, wizard kind, numbering scheme, preset
// id and the loose parameters.
struct TWizardArgs
{
    std::string path, kind, scheme;
    int64_t presetId = 0;
    std::vector<std::string> params;
};

int RunWizard(const TWizardArgs& a)
{
    // An unknown scheme name is refused before anything else runs. An empty scheme skips this
    // lookup.
    if (!a.scheme.empty() && !FindNumberingSystem(a.scheme))
        throw TUsageError("unknown numbering scheme \"" + a.scheme
                          + "\" (see the numbering command)");
    const auto& params = a.params;
    std::function<void(TTumbralFile&, TNumberingSystem&)> build;
    // Parameters are parsed into a build closure before any file work. A wrong count or a
    // non-number is therefore reported without creating a project.
    if (a.kind == "simple") {
        if (params.size() != 2)
            throw TUsageError("simple expects M K");
        int masters = Count(params[0], "M"), keys = Count(params[1], "K");
        build = [=](TTumbralFile& f, TNumberingSystem& n) {
            BuildSimpleWizard(f, n, masters, keys);
        };
    } else if (a.kind == "2level") {
        if (params.size() != 1)
            throw TUsageError("2level expects N");
        int changeKeys = Count(params[0], "N");
        build = [=](TTumbralFile& f, TNumberingSystem& n) {
            BuildTwoLevelWizard(f, n, changeKeys);
        };
    } else if (a.kind == "tree") {
        if (params.size() != 1)
            throw TUsageError("tree expects CHILDREN");
        TWizardTreeNode root = ParseWizardTree(params[0]);
        build = [root](TTumbralFile& f, TNumberingSystem& n) { BuildTreeWizard(f, n, root); };
    } else if (!params.empty()) {
        throw TUsageError("blank expects no arguments");
    }

    CliCheckNewFile(a.path);
    if (FileExists(a.path))
        throw TTumbralException("Cli_FileExists", {a.path});
    RPreset preset;
    Global().GetPreset(a.presetId, preset);
    TTumbralFile& file = Global().ProjectFile();
    // StartWizard runs with the preset's id and name. For blank the callback only returns true, so
    // the project holds only what StartWizard itself sets up.
    StartWizard(a.presetId, preset.Name, [&] {
        if (build) {
            auto numbering = CreateWizardNumbering(a.scheme);
            // The class name is read before building, and RememberNumbering runs only after build
            // returns. A builder that throws therefore leaves the remembered scheme unchanged.
            const std::string className = numbering->Class().ClassName;
            build(file, *numbering);
            RememberNumbering(className);
        }
        return true;
    });
    // The new project is saved under FILE and then closed.
    file.SaveAS(a.path);
    file.Close();
    return 0;
}

TCliRun Wizard(CLI::App& c)
{
    auto a = std::make_shared<TWizardArgs>();
    c.add_option("FILE", a->path, "the new project file")->required();
    c.add_option("WIZARD", a->kind, "simple M K | 2level N | tree CHILDREN | blank")
        ->required()
        ->check(CLI::IsMember({"simple", "2level", "tree", "blank"}));
    // PARAMETER collects every positional after WIZARD, in order, e.g. "16 64" for simple.
    c.add_option("PARAMETER", a->params, "the wizard's parameters");
    // --preset is required; its id picks the preset passed to StartWizard.
    c.add_option("--preset", a->presetId, "the preset's id (see presets)")
        ->option_text("ID")
        ->required();
    c.add_option("--numbering", a->scheme, "a class name from the numbering command")
        ->option_text("SCHEME");
    return [a] { return RunWizard(*a); };
}

const TCliRegistrar regWizard(
    "wizard",
    "Build a new project as the new-project wizards do and save it as FILE (never overwrites): "
    "simple M K | 2level N | tree CHILDREN | blank. SCHEME is a class name from the numbering "
    "command (default: the last one used); CHILDREN is the child count of every node, depth "
    "first, root first (\"2,3,0,0,0,0\").",
    Wizard);

} // namespace
