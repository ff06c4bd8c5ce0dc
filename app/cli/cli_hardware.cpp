// Commands on the project's hardware catalogue.
#include "cli.h"
#include "core/common/uTumbralException.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadTextFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw TTumbralException("Cli_CannotRead", {path});
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int Hardware(std::vector<std::string> args)
{
    std::string apply;
    bool applying = CliTakeOption(args, "--apply", &apply);
    if (args.size() != 1)
        throw TUsageError("expected FILE");
    TTumbralFile& f = Global().ProjectFile();
    if (applying) {
        std::string text = ReadTextFile(apply);
        CliOpen(f, args[0]);
        // A failing line stops the command before the save: the file keeps its catalogue.
        f.ApplyHardwareText(text);
        CliSave(f);
    } else {
        CliOpen(f, args[0]);
        std::string text = f.HardwareText();
        size_t pos = 0;
        while (true) {
            size_t end = text.find("\r\n", pos);
            CliPrint(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
            if (end == std::string::npos)
                break;
            pos = end + 2;
        }
    }
    f.Close();
    return 0;
}

TCliRegistrar regHardware({"hardware",
                           "FILE [--apply TEXTFILE]",
                           "Print the hardware catalogue as text (blank line \"code:description\", "
                           "then \"part=description\" lines), or apply TEXTFILE in that format and "
                           "save.",
                           [](const std::vector<std::string>& args) { return Hardware(args); }});

} // namespace
