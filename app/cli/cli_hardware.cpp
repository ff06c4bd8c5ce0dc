// Commands on the project's hardware catalogue.
#include "cli.h"
#include "core/storage/uTumbralFile.h"

#include <string>

namespace {

TCliRun Hardware(CLI::App& c)
{
    struct TArgs
    {
        std::string path, apply;
    };

    auto a = std::make_shared<TArgs>();
    CliProjectFile(c, a->path);
    CLI::Option* apply =
        c.add_option("--apply", a->apply, "a catalogue text to apply")->option_text("TEXTFILE");
    return [a, apply] {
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

const TCliRegistrar regHardware("hardware",
                                "Print the hardware catalogue as text (blank line "
                                "\"code:description\", then \"part=description\" lines), or apply "
                                "TEXTFILE in that format and save.",
                                Hardware);

} // namespace
