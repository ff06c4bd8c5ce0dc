// The key matrix as text: which key is meant to open which lock.
#include "cli.h"
#include "core/storage/uTumbralFile.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Prints a header line that starts with an empty cell and then has one tab-prefixed, escaped lock
// number per lock in lock order. After that comes one line per key in key order, with a mark for
// every lock column.
void PrintMatrix(TTumbralFile& f)
{
    const auto& locks = f.LocksByOrder();
    std::string header;
    // Each lock's column, so a key's row is made from its own links only.
    std::unordered_map<decltype(RLock::lock_id), size_t> column;
    column.reserve(locks.size());
    for (size_t i = 0; i < locks.size(); ++i) {
        header += "\t" + CliEscape(locks[i]->lock_number);
        column[locks[i]->lock_id] = i;
    }
    CliPrint(header);
    const auto& links = f.KeyLocksByKey();
    // The row template has two characters per lock, a tab at each even index and a mark at index
    // 2i+1 for column i. With 3 locks it reads "\t.\t.\t.", and only the mark positions are
    // rewritten for each key.
    std::string cells(locks.size() * 2, '\t');
    for (PKey k : f.KeysByOrder()) {
        // Every mark is reset to '.' so that the previous key's X marks do not carry over.
        for (size_t i = 0; i < locks.size(); ++i)
            cells[2 * i + 1] = '.';
        // Links are grouped by key, so the walk starts at the key's first link and stops at the
        // end of the list or at the first link of another key. A negative start skips the key's
        // links entirely, which leaves an all-dot row.
        for (int i = f.FirstKeyLockOfKey(k->key_id);
             i >= 0 && i < static_cast<int>(links.size()) && links[i]->key_id == k->key_id;
             ++i) {
            auto it = column.find(links[i]->lock_id);
            // A link whose lock has no column is ignored rather than written out of range.
            if (it != column.end())
                cells[2 * it->second + 1] = 'X';
        }
        CliPrint(CliEscape(k->key_number) + cells);
    }
}

TCliRun Matrix(CLI::App& c)
{
    auto path = CliProjectFile(c);
    return [path] {
        return CliWithProject(*path, TCliAccess::Read, [](TTumbralFile& f) {
            PrintMatrix(f);
            return 0;
        });
    };
}

const TCliRegistrar regMatrix("matrix",
                              "The key matrix: lock numbers across, one line per key with X where "
                              "the key is meant to open the lock (tab-separated).",
                              Matrix);

} // namespace
