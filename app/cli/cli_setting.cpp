// Reads and writes the settings of the per-user global database.
#include "cli.h"
#include "core/shell/uGlobal.h"

#include <string>
#include <vector>

namespace {

TCliRegistrar regSetting({"setting",
                          "NAME [VALUE]",
                          "Print a program setting, or set it (an empty VALUE deletes it).",
                          [](const std::vector<std::string>& args) {
                              if (args.empty() || args.size() > 2)
                                  throw TUsageError("expected NAME [VALUE]");
                              if (args.size() == 1)
                                  CliPrint(Global().GetSetting(args[0]));
                              else
                                  Global().SetSetting(args[0], args[1]);
                              return 0;
                          }});

} // namespace
