// The control key of interchangeable-core systems.
#include "cli.h"
#include "core/common/uTumbralException.h"
#include "core/engine/uSystemType.h"
#include "core/storage/uTumbralFile.h"

namespace {

TCliRun ControlKey(CLI::App& c)
{
    struct TArgs
    {
        std::string path, cuts;
        bool random = false;
    };

    auto a = std::make_shared<TArgs>();
    CliProjectFile(c, a->path);
    CLI::Option* cuts = c.add_option("CUTS", a->cuts, "the new control key, as shown");
    c.add_flag("--random", a->random, "draw a random valid control key")->excludes(cuts);
    return [a, cuts] {
        const bool set = cuts->count() > 0;
        // The project is opened for change only when a key is drawn or set. Plain printing only
        // reads it.
        const TCliAccess access = a->random || set ? TCliAccess::Change : TCliAccess::Read;
        return CliWithProject(a->path, access, [a, set](TTumbralFile& f) {
            TSystemType& t = CliSystemType(f);
            // A type without a control key says so itself.
            if (!t.HasControlKey())
                t.GetControlKey();
            // --random and CUTS exclude each other at parsing, so at most one branch runs.
            if (a->random) {
                t.RandomizeControlKey();
            } else if (set) {
                try {
                    // The typed cuts pass through DisplayOrder before SetControlKey. The stored
                    // key passes through it again for printing below.
                    t.SetControlKey(t.DisplayOrder(a->cuts));
                } catch (const TTumbralException& e) {
                    // Named as the user typed it.
                    if (e.Code() == "Error_InvalidControlKey")
                        throw TTumbralException(e.Code(), {a->cuts});
                    // Any other error goes up unchanged.
                    throw;
                }
            }
            // Printed in every case, so a set or drawn key shows what was stored.
            CliPrint(t.DisplayOrder(t.GetControlKey()));
            return 0;
        });
    };
}

const TCliRegistrar regControlKey("control-key",
                                  "Print the control key of an interchangeable-core system, set "
                                  "it to CUTS (validated by the control key's rules) or draw a "
                                  "random one, and save.",
                                  ControlKey);

} // namespace
