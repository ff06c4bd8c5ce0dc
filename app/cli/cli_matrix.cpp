// The key matrix as text: which key is meant to open which lock.
#include "cli.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"

#include <string>
#include <vector>

namespace {

int PrintMatrix(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        throw TUsageError("expected FILE");
    TTumbralFile& f = Global().ProjectFile();
    CliOpen(f, args[0]);
    std::string header;
    for (PLock l : f.LocksByOrder())
        header += "\t" + l->lock_number;
    CliPrint(header);
    for (PKey k : f.KeysByOrder()) {
        std::string line = k->key_number;
        for (PLock l : f.LocksByOrder())
            line += f.IsKeyLock(k->key_id, l->lock_id) ? "\tX" : "\t.";
        CliPrint(line);
    }
    f.Close();
    return 0;
}

const TCliRegistrar kMatrix({"matrix",
                             "FILE",
                             "the key matrix: lock numbers across, one line per key with X where "
                             "the key is meant to open the lock (tab-separated)",
                             PrintMatrix});

} // namespace
