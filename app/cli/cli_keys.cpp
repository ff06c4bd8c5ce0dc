// Commands on keys, locks and the links between them.
#include "cli.h"
#include "core/engine/uSystemType.h"
#include "core/storage/uTumbralFile.h"

#include <limits>
#include <string>
#include <vector>

namespace {

TCliRun ListKeys(CLI::App& c)
{
    auto path = CliProjectFile(c);
    return [path] {
        return CliWithProject(*path, TCliAccess::Read, [](TTumbralFile& f) {
            for (PKey k : f.KeysByOrder())
                CliPrintRow({k->key_number,
                             k->key_description,
                             k->key_cuts,
                             std::to_string(k->key_version)});
            return 0;
        });
    };
}

TCliRun ListLocks(CLI::App& c)
{
    auto path = CliProjectFile(c);
    return [path] {
        return CliWithProject(*path, TCliAccess::Read, [](TTumbralFile& f) {
            for (PLock l : f.LocksByOrder())
                CliPrintRow({l->lock_number,
                             l->lock_description,
                             l->lock_pinning,
                             std::to_string(l->lock_version)});
            return 0;
        });
    };
}

// "FILE NUMBER... [--after POS]": adds keys or locks after a display position (-1: at the end).
TCliRun Add(CLI::App& c, bool keys)
{
    struct TArgs
    {
        std::string path;
        std::vector<std::string> numbers;
        int after = -1;
    };

    auto a = std::make_shared<TArgs>();
    CliProjectFile(c, a->path);
    c.add_option("NUMBER", a->numbers, keys ? "the new keys' numbers" : "the new locks' numbers")
        ->required();
    c.add_option("--after", a->after, "display position to insert after (0-based)")
        ->option_text("POS")
        ->check(CLI::Range(0, std::numeric_limits<int>::max()));
    return [a, keys] {
        return CliWithProject(a->path, TCliAccess::Change, [a, keys](TTumbralFile& f) {
            if (keys)
                f.InsertKeys(a->after, a->numbers);
            else
                f.InsertLocks(a->after, a->numbers);
            return 0;
        });
    };
}

// "FILE NUMBER": deletes a key or a lock with its links.
TCliRun Delete(CLI::App& c, bool keys)
{
    struct TArgs
    {
        std::string path, number;
    };

    auto a = std::make_shared<TArgs>();
    CliProjectFile(c, a->path);
    c.add_option("NUMBER", a->number, keys ? "the key's number" : "the lock's number")->required();
    return [a, keys] {
        return CliWithProject(a->path, TCliAccess::Change, [a, keys](TTumbralFile& f) {
            if (!keys) {
                f.DeleteLock(CliLockByNumber(f, a->number));
                return 0;
            }
            PKey key = CliKeyByNumber(f, a->number);
            // The locks this key opened lose a shear line: collect them before the key goes.
            std::vector<decltype(RKeyLock::lock_id)> locks;
            const auto& links = f.KeyLocksByKey();
            for (int i = f.FirstKeyLockOfKey(key->key_id);
                 i >= 0 && i < static_cast<int>(links.size()) && links[i]->key_id == key->key_id;
                 ++i)
                locks.push_back(links[i]->lock_id);
            f.DeleteKey(key);
            if (TSystemType* type = f.GetSystemType())
                for (auto id : locks)
                    type->UpdateLockPinning(f.FindLock(id), true);
            return 0;
        });
    };
}

// "FILE KEY LOCK": sets or clears one link.
TCliRun Link(CLI::App& c, bool on)
{
    struct TArgs
    {
        std::string path, key, lock;
    };

    auto a = std::make_shared<TArgs>();
    CliProjectFile(c, a->path);
    c.add_option("KEY", a->key, "the key's number")->required();
    c.add_option("LOCK", a->lock, "the lock's number")->required();
    return [a, on] {
        return CliWithProject(a->path, TCliAccess::Change, [a, on](TTumbralFile& f) {
            PKey key = CliKeyByNumber(f, a->key);
            PLock lock = CliLockByNumber(f, a->lock);
            f.SetKeyLock(key->key_id, lock->lock_id, on);
            // The lock's pins follow the keys that open it, as in the key matrix.
            if (TSystemType* type = f.GetSystemType())
                type->UpdateLockPinning(lock, true);
            return 0;
        });
    };
}

const TCliRegistrar regKeys("keys",
                            "List the keys in display order: number, description, cuts, version "
                            "(tab-separated).",
                            ListKeys);
const TCliRegistrar regLocks("locks",
                             "List the locks in display order: number, description, pinning, "
                             "version (tab-separated).",
                             ListLocks);
const TCliRegistrar regAddKey("add-key",
                              "Add keys after display position POS (0-based; default: at the end) "
                              "and save.",
                              [](CLI::App& c) { return Add(c, true); });
const TCliRegistrar regAddLock("add-lock",
                               "Add locks after display position POS (0-based; default: at the "
                               "end) and save.",
                               [](CLI::App& c) { return Add(c, false); });
const TCliRegistrar regDeleteKey("delete-key",
                                 "Delete a key and its links, and save.",
                                 [](CLI::App& c) { return Delete(c, true); });
const TCliRegistrar regDeleteLock("delete-lock",
                                  "Delete a lock and its links, and save.",
                                  [](CLI::App& c) { return Delete(c, false); });
const TCliRegistrar regLink("link",
                            "Let key KEY open lock LOCK (by numbers) and save.",
                            [](CLI::App& c) { return Link(c, true); });
const TCliRegistrar regUnlink("unlink",
                              "Stop key KEY opening lock LOCK (by numbers) and save.",
                              [](CLI::App& c) { return Link(c, false); });

} // namespace
