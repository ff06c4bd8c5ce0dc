// Reads and writes the settings of the per-user global database.
#include "cli.h"
#include "core/shell/uGlobal.h"

#include <string>

namespace {

TCliRun Setting(CLI::App& c)
{
    struct TArgs
    {
        std::string name, value;
    };

    auto a = std::make_shared<TArgs>();
    c.add_option("NAME", a->name, "the setting")->required();
    // VALUE is optional. count() tells an absent VALUE (print the setting) from an explicit empty
    // one, which goes on to SetSetting.
    CLI::Option* value = c.add_option("VALUE", a->value, "its new value (empty: delete it)");
    return [a, value] {
        if (value->count() == 0)
            CliPrint(Global().GetSetting(a->name));
        else
            Global().SetSetting(a->name, a->value);
        return 0;
    };
}

const TCliRegistrar regSetting("setting",
                               "Print a program setting, or set it (an empty VALUE deletes it).",
                               Setting);

} // namespace
