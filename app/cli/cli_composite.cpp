// Composite systems from the command line: designing a custom system, its axes, and saving a
// project's settings as a preset.
#include "cli.h"
#include "core/common/TumbralTranslate.h"
#include "core/common/uPlatform.h"
#include "core/common/uTumbralException.h"
#include "core/engine/composite/uSystemType_Custom.h"
#include "core/engine/uSystemType.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"

namespace {

TCliRun Design(CLI::App& c)
{
    struct TArgs
    {
        std::string path;
        std::vector<std::string> rows;
    };

    auto a = std::make_shared<TArgs>();
    c.add_option("FILE", a->path, "the new project file")->required();
    c.add_option("NAME=KIND:COUNT", a->rows, "one axis per argument, in order")->required();
    return [a] {
        CliCheckNewFile(a->path);
        if (FileExists(a->path))
            throw TTumbralException("Cli_FileExists", {a->path});
        std::vector<RAxisRow> rows;
        for (const std::string& text : a->rows) {
            // NAME=KIND:COUNT; a row that does not have this shape is refused like any other
            // invalid row.
            RAxisRow row;
            row.Text = text;
            size_t eq = text.find('='), colon = text.rfind(':');
            if (eq != std::string::npos && colon != std::string::npos && colon > eq) {
                row.AxisName = text.substr(0, eq);
                row.ClassName = text.substr(eq + 1, colon - eq - 1);
                row.Chambers = text.substr(colon + 1);
            }
            rows.push_back(row);
        }
        TTumbralFile& file = Global().ProjectFile();
        try {
            CreateCustomProject(file, rows);
            file.SaveAS(a->path);
        } catch (...) {
            file.Close();
            throw;
        }
        file.Close();
        CliPrint(a->path);
        return 0;
    };
}

TCliRun Axes(CLI::App& c)
{
    auto path = CliProjectFile(c);
    return [path] {
        return CliWithProject(*path, TCliAccess::Read, [](TTumbralFile& f) {
            std::vector<RAxisInfo> axes = CliSystemType(f).AxisList();
            if (axes.empty())
                throw TTumbralException("Cli_NotComposite");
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
            RPreset preset = CliSystemType(f).GetPresetRecord();
            preset.Name = a->name;
            if (!Global().InsertPreset(preset))
                throw std::runtime_error("Failed to insert preset");
            CliPrint(std::to_string(preset.Id));
            return 0;
        });
    };
}

const TCliRegistrar
    regDesign("design",
              "Design a new custom multi-axis system and save it as FILE (never overwrites): one "
              "NAME=KIND:COUNT per axis, KIND TAxis_Inline or TAxis_Dimple, COUNT its chambers.",
              Design);
const TCliRegistrar regAxes("axes",
                            "Print the axes of a multi-axis system: letter, name, kind, first and "
                            "last chamber (from 0) and chamber count, tab-separated.",
                            Axes);
const TCliRegistrar regSavePreset("save-preset",
                                  "Save the project's settings as a preset named NAME and print "
                                  "its id.",
                                  SavePreset);

} // namespace
