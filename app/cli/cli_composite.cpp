// Composite systems from the command line: designing a custom system, its axes, saving a
// project's settings as a preset, and recreating a project under another system type.
#include "cli.h"
#include "core/common/TumbralTranslate.h"
#include "core/common/uPlatform.h"
#include "core/common/uTumbralException.h"
#include "core/engine/composite/uSystemType_Custom.h"
#include "core/engine/uSystemType.h"
#include "core/manufacturers/uRecreateAs.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"

namespace {

// The run checks the target name, turns each argument into an axis row, builds the custom project
// in memory and saves it through CliSaveNewProject.
TCliRun Design(CLI::App& c)
{
    struct TArgs
    {
        std::string path;
        std::vector<std::string> rows;
    };

    auto a = std::make_shared<TArgs>();
    c.add_option("FILE", a->path, "the new project file")->required();
    // Being required, this takes at least one argument, and the rows keep their command-line
    // order.
    c.add_option("NAME=KIND:COUNT", a->rows, "one axis per argument, in order")->required();
    return [a] {
        // The name check comes before the existence check, and an existing FILE is refused, so
        // design never overwrites.
        CliCheckNewFile(a->path);
        if (FileExists(a->path))
            throw TTumbralException("Cli_FileExists", {a->path});
        std::vector<RAxisRow> rows;
        for (const std::string& text : a->rows) {
            // NAME=KIND:COUNT; a row that does not have this shape is refused like any other
            // invalid row.
            RAxisRow row;
            row.Text = text;
            // The first '=' and the last ':' split the text. For "A=B=C:4", eq is 1 and colon is
            // 5, giving AxisName "A", ClassName "B=C" (length 5-1-1=3) and Chambers "4".
            size_t eq = text.find('='), colon = text.rfind(':');
            // With "A:3=X" the colon comes before '=', so all three fields stay empty and only
            // Text is set.
            if (eq != std::string::npos && colon != std::string::npos && colon > eq) {
                row.AxisName = text.substr(0, eq);
                row.ClassName = text.substr(eq + 1, colon - eq - 1);
                row.Chambers = text.substr(colon + 1);
            }
            rows.push_back(row);
        }
        // There is no existing file to open, so this works on the shared project object directly
        // instead of through CliWithProject. A failed build closes that object before the
        // exception goes on.
        TTumbralFile& file = Global().ProjectFile();
        try {
            CreateCustomProject(file, rows);
        } catch (...) {
            file.Close();
            throw;
        }
        return CliSaveNewProject(file, a->path);
    };
}

TCliRun Axes(CLI::App& c)
{
    auto path = CliProjectFile(c);
    return [path] {
        return CliWithProject(*path, TCliAccess::Read, [](TTumbralFile& f) {
            // An empty axis list is what marks a system as not composite.
            std::vector<RAxisInfo> axes = CliSystemType(f).AxisList();
            if (axes.empty())
                throw TTumbralException("Cli_NotComposite");
            // One row per axis. The chamber numbers are written as plain decimals.
            for (const auto& axis : axes)
                CliPrintRow({axis.Letter,
                             axis.AxisName,
                             axis.ClassName,
                             std::to_string(axis.FirstChamber),
                             std::to_string(axis.LastChamber),
                             std::to_string(axis.ChamberCount)});
            return 0;
        });
    };
}

TCliRun AxisKinds(CLI::App&)
{
    // This command takes no project. It walks the registered axis classes by index, and the second
    // column is the translated class name.
    return [] {
        for (int i = 0; i < AxisClasses().Count(); ++i) {
            const TAxisClass* cls = AxisClasses().Get(i);
            CliPrintRow({cls->ClassName, Translate(cls->ClassName)});
        }
        return 0;
    };
}

TCliRun Recreate(CLI::App& c)
{
    struct TArgs
    {
        std::string path, out;
        int64_t presetId = 0;
    };

    auto a = std::make_shared<TArgs>();
    CliProjectFile(c, a->path);
    c.add_option("ID", a->presetId, "the preset of the new system type (see presets)")->required();
    c.add_option("OUT", a->out, "the new project file")->required();
    return [a] {
        // CliCheckOutput runs before FileExists because the project itself always exists. With OUT
        // equal to FILE, the error then says it is the project rather than that the file exists.
        CliCheckNewFile(a->out);
        CliCheckOutput(a->path, a->out);
        if (FileExists(a->out))
            throw TTumbralException("Cli_FileExists", {a->out});
        // Read access means CliWithProject never calls Save. The recreated project reaches disk
        // only through SaveAS to OUT.
        return CliWithProject(a->path, TCliAccess::Read, [a](TTumbralFile& f) {
            RecreateProject(f, a->presetId);
            f.SaveAS(a->out);
            CliPrint(a->out);
            return 0;
        });
    };
}

TCliRun SavePreset(CLI::App& c)
{
    struct TArgs
    {
        std::string path, name;
    };

    auto a = std::make_shared<TArgs>();
    CliProjectFile(c, a->path);
    c.add_option("NAME", a->name, "the preset's name")->required();
    return [a] {
        return CliWithProject(a->path, TCliAccess::Read, [a](TTumbralFile& f) {
            // The record is taken from the type's current settings and only its Name is replaced.
            // The id printed is read from the record after InsertPreset.
            RPreset preset = CliSystemType(f).GetPresetRecord();
            preset.Name = a->name;
            // The project is only read. The preset goes into the store that Global() keeps, which
            // is why Read access is enough.
            if (!Global().InsertPreset(preset))
                throw std::runtime_error("Failed to insert preset");
            CliPrint(std::to_string(preset.Id));
            return 0;
        });
    };
}

// These registrars are namespace-scope constants, so each command is registered during static
// initialization, before main parses anything.
const TCliRegistrar regDesign(
    "design",
    "Design a new custom multi-axis system and save it as FILE (never overwrites): one "
    "NAME=KIND:COUNT per axis, KIND one of axis-kinds, COUNT its chambers (TAxis_SidePin: its "
    "pins, 1-8; TAxis_Profile: its keyways, 1-20).",
    Design);
const TCliRegistrar regAxes("axes",
                            "Print the axes of a multi-axis system: letter, name, kind, first and "
                            "last chamber (from 0) and chamber count, tab-separated.",
                            Axes);
const TCliRegistrar regAxisKinds("axis-kinds",
                                 "Print the kinds of axis a designed system can have, in order: "
                                 "class name and name, tab-separated.",
                                 AxisKinds);
const TCliRegistrar
    regRecreate("recreate",
                "Start FILE's project again under the system type of preset ID, keeping its keys, "
                "locks and matrix but no cuts, pinnings, jobs or releases, and save it as OUT "
                "(never overwrites; FILE stays as it is).",
                Recreate);
const TCliRegistrar regSavePreset("save-preset",
                                  "Save the project's settings as a preset named NAME and print "
                                  "its id.",
                                  SavePreset);

} // namespace
