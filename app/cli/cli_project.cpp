// Commands on the project file itself: new, info, set.
#include "cli.h"
#include "core/common/uPlatform.h"
#include "core/common/uTumbralException.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"

namespace {

TTumbralFile& Project()
{
    return Global().ProjectFile();
}

// Keeps one row a line: backslashes, CR and LF inside a value are written as \\, \r and \n.
std::string OneLine(const std::string& value)
{
    std::string out;
    for (char c : value) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

TCliRegistrar regNew({"new",
                      "FILE",
                      "Create a new project and save it as FILE (never overwrites).",
                      [](const std::vector<std::string>& args) {
                          if (args.size() != 1)
                              throw TUsageError("expected FILE");
                          if (FileExists(args[0]))
                              throw TTumbralException("Cli_FileExists", {args[0]});
                          TTumbralFile& f = Project();
                          f.NewFile(":memory:");
                          f.SaveAS(args[0]);
                          f.Close();
                          return 0;
                      }});

TCliRegistrar regInfo({"info",
                       "FILE",
                       "Print every info row as name=value, in name order (CR, LF and backslash "
                       "in values written as \\r, \\n and \\\\).",
                       [](const std::vector<std::string>& args) {
                           if (args.size() != 1)
                               throw TUsageError("expected FILE");
                           TTumbralFile& f = Project();
                           CliOpen(f, args[0]);
                           for (const auto& row : f.GetAllInfo())
                               CliPrint(row.name + "=" + OneLine(row.value));
                           f.Close();
                           return 0;
                       }});

TCliRegistrar regSet({"set",
                      "FILE NAME VALUE",
                      "Set an info row and save (an empty VALUE deletes the row).",
                      [](const std::vector<std::string>& args) {
                          if (args.size() != 3)
                              throw TUsageError("expected FILE NAME VALUE");
                          TTumbralFile& f = Project();
                          CliOpen(f, args[0]);
                          f.SetInfo(args[1], args[2]);
                          CliSave(f);
                          f.Close();
                          return 0;
                      }});

} // namespace
