// The export commands, one per registered export format that names a command ("export-html",
// "export-xml"): FILE OUT and the format's switches.
#include "cli.h"
#include "core/io/uFileFormats.h"
#include "core/storage/uTumbralFile.h"

#include <map>
#include <memory>
#include <string>

namespace {

TCliDefine ExportCommand(const TFileFormat& format)
{
    // The define and run functions keep a reference to the format object, which is the one
    // FileFormats() lists. That object has to stay alive while the commands run.
    return [&format](CLI::App& c) -> TCliRun {
        struct TArgs
        {
            std::string path, out;
            std::map<std::string, bool> switches;
        };

        auto a = std::make_shared<TArgs>();
        CliProjectFile(c, a->path);
        c.add_option("OUT", a->out, "the file to write")->required();
        for (const RFormatSwitch& s : format.Switches())
            c.add_flag("--" + s.Name, a->switches[s.Name], s.Help);
        return [a, &format] {
            CliCheckNewFile(a->out);
            CliCheckOutput(a->path, a->out);
            RFormatOptions options;
            // Only the switches that were set go into the options.
            for (const auto& [name, on] : a->switches)
                if (on)
                    options.Switches.insert(name);
            int rc = CliWithProject(a->path, TCliAccess::Read, [&](TTumbralFile& f) {
                ExportToFile(format, f, a->out, options);
                return 0;
            });
            if (rc == 0)
                CliPrint(a->out);
            return rc;
        };
    };
}

// The formats register before any command is asked for.
const bool kRegistered = [] {
    // The formats are registered first so FileFormats() is filled. Only formats that can write and
    // name a command get one.
    RegisterFileFormats();
    for (const TFileFormat* format : FileFormats())
        if (format->CanWrite() && !format->CliName().empty())
            TCliRegistrar(format->CliName(), format->CliSummary(), ExportCommand(*format));
    return true;
}();

} // namespace
