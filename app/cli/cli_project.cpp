// Commands on the project file itself: new, info, set.
#include "cli.h"
#include "core/common/uPlatform.h"
#include "core/common/uTumbralException.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"

namespace {

TCliRun New(CLI::App& c)
{
    auto path = std::make_shared<std::string>();
    c.add_option("FILE", *path, "the new project file")->required();
    return [path] {
        // The path is checked as a new output first, and an existing file then throws
        // Cli_FileExists, so no file is ever overwritten.
        CliCheckNewFile(*path);
        if (FileExists(*path))
            throw TTumbralException("Cli_FileExists", {*path});
        // Works on the global project object: it builds an empty in-memory project, writes it to
        // the path with SaveAS, and closes it, leaving the global object closed for later use.
        TTumbralFile& f = Global().ProjectFile();
        f.NewFile(":memory:");
        f.SaveAS(*path);
        f.Close();
        return 0;
    };
}

TCliRun Info(CLI::App& c)
{
    auto path = CliProjectFile(c);
    return [path] {
        return CliWithProject(*path, TCliAccess::Read, [](TTumbralFile& f) {
            for (const auto& row : f.GetAllInfo())
                CliPrint(row.name + "=" + CliEscape(row.value, false));
            return 0;
        });
    };
}

TCliRun Set(CLI::App& c)
{
    struct TArgs
    {
        std::string path, name, value;
    };

    auto a = std::make_shared<TArgs>();
    CliProjectFile(c, a->path);
    c.add_option("NAME", a->name, "the info row")->required();
    c.add_option("VALUE", a->value, "its new value")->required();
    return [a] {
        // The command opens the project with Change access, and the raw VALUE reaches SetInfo
        // unchanged, including an empty one.
        return CliWithProject(a->path, TCliAccess::Change, [a](TTumbralFile& f) {
            f.SetInfo(a->name, a->value);
            return 0;
        });
    };
}

const TCliRegistrar
    regNew("new", "Create a new project and save it as FILE (never overwrites).", New);
const TCliRegistrar regInfo("info",
                            "Print every info row as name=value, in name order (CR, LF and "
                            "backslash in values written as \\r, \\n and \\\\).",
                            Info);
const TCliRegistrar
    regSet("set", "Set an info row and save (an empty VALUE deletes the row).", Set);

} // namespace
