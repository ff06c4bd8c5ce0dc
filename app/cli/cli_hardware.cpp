// Commands on the project's hardware catalogue, its key blank and the hardware groups of the
// global database: the rules of the Hardware page.
#include "cli.h"
#include "core/common/uTumbralException.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Strips the listed blanks from both ends. A text that is empty or all blanks gives an empty
// string. Example: in "  AB 12\t" the first non-blank is at 2 and the last at 6, so substr(2, 5)
// gives "AB 12".
std::string Trimmed(const std::string& text)
{
    const char* blanks = " \t\r\n\v\f";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Looks up the project's item by exact part number. A miss becomes the Cli_UnknownHardware error
// with the part as its argument, so callers can use the result without a null check.
PHardware CliHardware(TTumbralFile& file, const std::string& part)
{
    PHardware item = file.FindHardwareByPartNumber(part);
    if (!item)
        throw TTumbralException("Cli_UnknownHardware", {part});
    return item;
}

// The group of that id; an unknown id is an error.
RHardwareGroup CliHardwareGroup(int64_t id)
{
    // A linear scan of the global database's group list. The matching group is returned by value.
    for (const auto& group : Global().ListHardwareGroups())
        if (group.id == id)
            return group;
    throw TTumbralException("Cli_UnknownHardwareGroup", {std::to_string(id)});
}

// One entry of a Subcommands table: the subcommand's name and help text, and the function that
// declares its arguments on it and returns what runs it.
struct TSubcommand
{
    const char* name;
    const char* summary;
    TCliDefine define;
};

// A command made of subcommands ("hardware-item list ..."): exactly one of them runs.
TCliRun Subcommands(CLI::App& c, const std::vector<TSubcommand>& subcommands)
{
    // CLI11 then rejects a command line that has no subcommand or more than one.
    c.require_subcommand(1);
    // The pairs are shared so that the returned closure, which outlives this call, still holds
    // each subcommand's run.
    auto runs = std::make_shared<std::vector<std::pair<CLI::App*, TCliRun>>>();
    for (const auto& s : subcommands) {
        CLI::App* sub = c.add_subcommand(s.name, s.summary);
        // Each define runs now, while parsing is being set up. Only the run it returns waits for
        // the parsed command line.
        runs->emplace_back(sub, s.define(*sub));
    }
    // Runs the first subcommand CLI11 marked as parsed. The throw covers the case where none was.
    return [runs] {
        for (const auto& [sub, run] : *runs)
            if (sub->parsed())
                return run();
        throw TUsageError("a subcommand is required");
    };
}

TCliRun Hardware(CLI::App& c)
{
    struct TArgs
    {
        std::string path, apply;
    };

    // The arguments live on the heap, shared with the closure, because CLI11 writes into them
    // during parsing, after this function has returned.
    auto a = std::make_shared<TArgs>();
    CliProjectFile(c, a->path);
    CLI::Option* apply =
        c.add_option("--apply", a->apply, "a catalogue text to apply")->option_text("TEXTFILE");
    return [a, apply] {
        // Without --apply the catalogue is only printed, and the project is opened for reading.
        if (apply->count() == 0)
            return CliWithProject(a->path, TCliAccess::Read, [](TTumbralFile& f) {
                CliPrintLines(f.HardwareText());
                return 0;
            });
        // Read first: a text that cannot be read leaves the project as it was.
        const std::string text = CliReadFile(a->apply);
        return CliWithProject(a->path, TCliAccess::Change, [&text](TTumbralFile& f) {
            // A failing line stops the command before the save: the file keeps its catalogue.
            f.ApplyHardwareText(text);
            return 0;
        });
    };
}

TCliRun ItemList(CLI::App& c)
{
    auto path = CliProjectFile(c);
    return [path] {
        return CliWithProject(*path, TCliAccess::Read, [](TTumbralFile& f) {
            // Columns: part number, description, "*" on the default item, and whether
            // CanDeleteHardware allows deleting the item.
            for (PHardware h : f.HardwareByPartNumber())
                CliPrintRow({h->part_number,
                             h->part_description,
                             h->hardware_id == f.DefaultHardwareId() ? "*" : "",
                             f.CanDeleteHardware(h->hardware_id) ? "yes" : "no"});
            return 0;
        });
    };
}

TCliRun ItemAdd(CLI::App& c)
{
    struct TArgs
    {
        std::string path, part, description;
    };

    auto a = std::make_shared<TArgs>();
    CliProjectFile(c, a->path);
    c.add_option("PART", a->part, "the part number (trimmed)")->required();
    c.add_option("DESCRIPTION", a->description, "the part description");
    return [a] {
        return CliWithProject(a->path, TCliAccess::Change, [a](TTumbralFile& f) {
            // Only the part number and description come from the arguments. The record goes to
            // InsertHardware as it is.
            RHardware h;
            h.part_number = a->part;
            h.part_description = a->description;
            f.InsertHardware(h);
            return 0;
        });
    };
}

TCliRun ItemEdit(CLI::App& c)
{
    struct TArgs
    {
        std::string path, part, newPart, description;
    };

    auto a = std::make_shared<TArgs>();
    CliProjectFile(c, a->path);
    c.add_option("PART", a->part, "the item's part number")->required();
    CLI::Option* newPart =
        c.add_option("--part", a->newPart, "its new part number (trimmed)")->option_text("NEW");
    CLI::Option* description =
        c.add_option("--description", a->description, "its new description (trimmed)")
            ->option_text("TEXT");
    return [a, newPart, description] {
        // Checked before the project is opened, so a call with nothing to change touches no file.
        if (newPart->count() == 0 && description->count() == 0)
            throw TUsageError("give --part or --description");
        return CliWithProject(a->path, TCliAccess::Change, [&](TTumbralFile& f) {
            // The grid editor's buffer: trimmed texts, stored only when they pass the checks.
            RHardware buffer = *CliHardware(f, a->part);
            // Only options actually given replace a field. An option given with an empty value
            // still counts and stores an empty text.
            if (newPart->count() > 0)
                buffer.part_number = Trimmed(a->newPart);
            if (description->count() > 0)
                buffer.part_description = Trimmed(a->description);
            f.UpdateHardware(buffer);
            return 0;
        });
    };
}

TCliRun ItemDelete(CLI::App& c)
{
    struct TArgs
    {
        std::string path, part;
    };

    auto a = std::make_shared<TArgs>();
    CliProjectFile(c, a->path);
    c.add_option("PART", a->part, "the item's part number")->required();
    return [a] {
        return CliWithProject(a->path, TCliAccess::Change, [a](TTumbralFile& f) {
            // An unknown part number fails in CliHardware before anything is deleted.
            f.DeleteHardware(CliHardware(f, a->part)->hardware_id);
            return 0;
        });
    };
}

TCliRun ItemDefault(CLI::App& c)
{
    struct TArgs
    {
        std::string path, part;
        bool clear = false;
    };

    auto a = std::make_shared<TArgs>();
    CliProjectFile(c, a->path);
    CLI::Option* part = c.add_option("PART", a->part, "the item that becomes the default");
    // excludes makes the parser reject PART together with --clear. The run below rejects a call
    // that gives neither.
    c.add_flag("--clear", a->clear, "no default item")->excludes(part);
    return [a, part] {
        if (part->count() == 0 && !a->clear)
            throw TUsageError("give PART or --clear");
        return CliWithProject(a->path, TCliAccess::Change, [a](TTumbralFile& f) {
            // --clear stores id 0, which the flag's help calls no default item. Otherwise the
            // named item's id is stored.
            f.SetDefaultHardwareId(a->clear ? 0 : CliHardware(f, a->part)->hardware_id);
            return 0;
        });
    };
}

TCliRun HardwareItem(CLI::App& c)
{
    return Subcommands(
        c,
        {{"list",
          "Print the items in part-number order: part number, description, \"*\" for the default "
          "item, and whether it may be deleted (yes/no).",
          ItemList},
         {"add",
          "Add an item (the part number trimmed); the first item of an empty catalogue becomes "
          "the default.",
          ItemAdd},
         {"edit", "Change an item's part number or description (both trimmed).", ItemEdit},
         {"delete",
          "Delete an item; refused while the default, a lock, a release or a job uses it.",
          ItemDelete},
         {"default", "Make an item the default, or have none (--clear).", ItemDefault}});
}

TCliRun HardwareBlank(CLI::App& c)
{
    struct TArgs
    {
        std::string path, code, description;
    };

    auto a = std::make_shared<TArgs>();
    CliProjectFile(c, a->path);
    c.add_option("CODE", a->code, "the blank's part code (empty: no key blank)")->required();
    c.add_option("DESCRIPTION", a->description, "its description");
    return [a] {
        return CliWithProject(a->path, TCliAccess::Change, [a](TTumbralFile& f) {
            // Both checked before either is written.
            for (auto [field, text] :
                 {std::pair{TTumbralFile::THardwareField::BlankCode, &a->code},
                  std::pair{TTumbralFile::THardwareField::BlankDescription, &a->description}}) {
                // Each field is checked on its trimmed text. A non-empty problem text is thrown as
                // the error code, with the text as typed as its argument.
                std::string problem = TTumbralFile::HardwareTextProblem(field, Trimmed(*text));
                if (!problem.empty())
                    throw TTumbralException(problem, {*text});
            }
            f.SetBlankPartCode(a->code);
            f.SetBlankDescription(a->description);
            return 0;
        });
    };
}

// Needs no project: it reads only the global database.
TCliRun GroupList(CLI::App&)
{
    return [] {
        for (const auto& group : Global().ListHardwareGroups())
            CliPrintRow({std::to_string(group.id), group.name});
        return 0;
    };
}

TCliRun GroupSave(CLI::App& c)
{
    struct TArgs
    {
        std::string path, name;
    };

    auto a = std::make_shared<TArgs>();
    CliProjectFile(c, a->path);
    c.add_option("NAME", a->name, "the group's name (need not be unique)")->required();
    return [a] {
        // Checked before the project is read, so an empty name never reaches the database.
        if (a->name.empty())
            throw TTumbralException("ERROR_HardwareGroupNameRequired");
        std::string text;
        // Only the catalogue text is taken. The project is opened for reading and is not changed.
        CliWithProject(a->path, TCliAccess::Read, [&text](TTumbralFile& f) {
            text = f.HardwareText();
            return 0;
        });
        // The group goes to the global database, not the project, and the id SaveHardwareGroup
        // returns is printed.
        CliPrint(std::to_string(Global().SaveHardwareGroup(0, a->name, text)));
        return 0;
    };
}

TCliRun GroupLoad(CLI::App& c)
{
    struct TArgs
    {
        std::string path;
        int64_t id = 0;
    };

    auto a = std::make_shared<TArgs>();
    CliProjectFile(c, a->path);
    c.add_option("ID", a->id, "the group's id")->required();
    return [a] {
        // Fails with Cli_UnknownHardwareGroup before the group is read or the project opened.
        CliHardwareGroup(a->id);
        const std::string text = Global().ReadHardwareGroup(a->id);
        return CliWithProject(a->path, TCliAccess::Change, [&text](TTumbralFile& f) {
            // The group's text goes through the same ApplyHardwareText as hardware --apply, under
            // change access.
            f.ApplyHardwareText(text);
            return 0;
        });
    };
}

TCliRun GroupShow(CLI::App& c)
{
    auto id = std::make_shared<int64_t>(0);
    c.add_option("ID", *id, "the group's id")->required();
    return [id] {
        // An unknown id fails here before anything is read.
        CliHardwareGroup(*id);
        CliPrintLines(Global().ReadHardwareGroup(*id));
        return 0;
    };
}

TCliRun GroupDelete(CLI::App& c)
{
    auto id = std::make_shared<int64_t>(0);
    c.add_option("ID", *id, "the group's id")->required();
    return [id] {
        // An unknown id fails here, so DeleteHardwareGroup is only reached for a listed group.
        CliHardwareGroup(*id);
        Global().DeleteHardwareGroup(*id);
        return 0;
    };
}

TCliRun HardwareGroup(CLI::App& c)
{
    return Subcommands(
        c,
        {{"list", "Print the groups by name: id, name.", GroupList},
         {"save", "Save the project's catalogue as a new group and print its id.", GroupSave},
         {"load", "Apply a group's catalogue to the project and save.", GroupLoad},
         {"show", "Print a group's catalogue text.", GroupShow},
         {"delete", "Delete a group.", GroupDelete}});
}

// Each registrar records a top-level command name, its help text and the function that defines it.
const TCliRegistrar regHardware("hardware",
                                "Print the hardware catalogue as text (blank line "
                                "\"code:description\", then \"part=description\" lines), or apply "
                                "TEXTFILE in that format and save.",
                                Hardware);
const TCliRegistrar regHardwareItem("hardware-item",
                                    "List, add, change, delete the project's hardware items, or "
                                    "choose the default item (see \"hardware-item --help\").",
                                    HardwareItem);
const TCliRegistrar regHardwareBlank("hardware-blank",
                                     "Set the project's key blank: part code and description "
                                     "(trimmed; an empty CODE and no DESCRIPTION clear it).",
                                     HardwareBlank);
const TCliRegistrar regHardwareGroup("hardware-group",
                                     "List, save, load, show or delete the hardware groups of the "
                                     "program settings (see \"hardware-group --help\").",
                                     HardwareGroup);

} // namespace
