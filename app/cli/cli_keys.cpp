// Commands on keys, locks and the links between them.
#include "cli.h"
#include "core/common/uTumbralException.h"
#include "core/engine/uSystemType.h"
#include "core/storage/uFrozen.h"
#include "core/storage/uTumbralFile.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace {

// "FILE [--filter TEXT]": the listing, or the records the pages' search finds.
struct TListArgs
{
    // path is bound by CliProjectFile; filter stays empty unless --filter is given.
    std::string path, filter;
};

// The arguments live in a shared_ptr because CLI11 writes parsed values straight into the bound
// fields. The object must therefore outlive this function, and the run closure's copy of the
// pointer keeps it alive until the command runs.
std::shared_ptr<TListArgs> ListArgs(CLI::App& c)
{
    auto a = std::make_shared<TListArgs>();
    CliProjectFile(c, a->path);
    c.add_option("--filter",
                 a->filter,
                 "only those whose number contains TEXT in upper case, or whose description "
                 "does in any case")
        ->option_text("TEXT");
    return a;
}

// Defining binds the options; the returned closure runs after parsing and prints one row per key
// that FilterKeys yields: number, description, cuts and version as text.
TCliRun ListKeys(CLI::App& c)
{
    auto a = ListArgs(c);
    return [a] {
        // Read access, since listing changes nothing; the 0 returned from the inner lambda is what
        // CliWithProject hands back as the command's result.
        return CliWithProject(a->path, TCliAccess::Read, [a](TTumbralFile& f) {
            for (PKey k : f.FilterKeys(a->filter))
                CliPrintRow({k->key_number,
                             k->key_description,
                             k->key_cuts,
                             std::to_string(k->key_version)});
            return 0;
        });
    };
}

// The same as ListKeys, for locks, with pinning in the third column.
TCliRun ListLocks(CLI::App& c)
{
    auto a = ListArgs(c);
    return [a] {
        return CliWithProject(a->path, TCliAccess::Read, [a](TTumbralFile& f) {
            for (PLock l : f.FilterLocks(a->filter))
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
    // after keeps -1 only when --after is absent, because the Range check below rejects negatives
    // on the command line; -1 then means append at the end.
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
    // keys is captured by value so one definer serves both add-key and add-lock; all NUMBER values
    // go to a single insert call.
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
            // Deleting a lock needs no follow-up here; only deleting a key leaves other locks
            // whose pinning must be recomputed.
            if (!keys) {
                f.DeleteLock(CliLockByNumber(f, a->number));
                return 0;
            }
            PKey key = CliKeyByNumber(f, a->number);
            // The locks this key opened lose a shear line: collect them before the key goes.
            std::vector<decltype(RKeyLock::lock_id)> locks;
            // The loop relies on KeyLocksByKey grouping each key's links together, starting at
            // FirstKeyLockOfKey (negative when there are none). For example, with link keys
            // [3,5,5,7] and key 5, the start is 1, indices 1 and 2 are collected, and index 3 ends
            // the loop.
            const auto& links = f.KeyLocksByKey();
            for (int i = f.FirstKeyLockOfKey(key->key_id);
                 i >= 0 && i < static_cast<int>(links.size()) && links[i]->key_id == key->key_id;
                 ++i)
                locks.push_back(links[i]->lock_id);
            // DeleteKey also removes the key's links, so they must be read before this call.
            f.DeleteKey(key);
            // Without a system type, no re-pinning happens and the affected locks keep their
            // current pinning.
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
            // The lock is checked before SetKeyLock, so the check runs before the link is touched.
            CheckLinksEditable(lock);
            // on is true for "link" and false for "unlink"; the same code path sets or clears the
            // one link.
            f.SetKeyLock(key->key_id, lock->lock_id, on);
            // The lock's pins follow the keys that open it, as in the key matrix.
            if (TSystemType* type = f.GetSystemType())
                type->UpdateLockPinning(lock, true);
            return 0;
        });
    };
}

// "FILE NUMBER [--number NEW] [--description TEXT] [--hardware PART]": the pages' edits. A new
// number is upper-cased and trimmed and must be free.
TCliRun Edit(CLI::App& c, bool keys)
{
    // number selects the record to edit, and newNumber, if given, replaces it.
    struct TArgs
    {
        std::string path, number, newNumber, description, hardware;
    };

    auto a = std::make_shared<TArgs>();
    CliProjectFile(c, a->path);
    c.add_option("NUMBER", a->number, keys ? "the key's number" : "the lock's number")->required();
    // The Option pointers are kept so the run can use count() to tell an absent option from one
    // given an empty value; for example, --description '' sets an empty description.
    CLI::Option* number =
        c.add_option("--number", a->newNumber, "the new number")->option_text("NEW");
    CLI::Option* description =
        c.add_option("--description", a->description, "the new description")->option_text("TEXT");
    // hardware stays null for keys and is dereferenced only in the lock branch.
    CLI::Option* hardware = nullptr;
    if (!keys)
        hardware = c.add_option("--hardware",
                                a->hardware,
                                "the part number of the lock's hardware (empty: the default)")
                       ->option_text("PART");
    return [a, keys, number, description, hardware] {
        // Capturing by reference is sound because CliWithProject calls this lambda while the outer
        // closure, which owns the copies of a, keys and the option pointers, is still running.
        return CliWithProject(a->path, TCliAccess::Change, [&](TTumbralFile& f) {
            if (keys) {
                // The edits go to a copy, so the stored key changes only through UpdateKey.
                RKey key = *CliKeyByNumber(f, a->number);
                if (number->count() > 0)
                    key.key_number = CleanNumberText(a->newNumber);
                if (description->count() > 0)
                    key.key_description = a->description;
                f.UpdateKey(key);
                return 0;
            }
            RLock lock = *CliLockByNumber(f, a->number);
            if (number->count() > 0)
                lock.lock_number = CleanNumberText(a->newNumber);
            if (description->count() > 0)
                lock.lock_description = TrimmedText(a->description);
            // Resetting hardware_id to 0 first means an empty --hardware value leaves the default.
            // An unknown part number throws before UpdateLock, so the lock stays unchanged.
            if (hardware->count() > 0) {
                lock.hardware_id = 0;
                if (!a->hardware.empty()) {
                    PHardware hw = f.FindHardwareByPartNumber(a->hardware);
                    if (!hw)
                        throw TTumbralException("Cli_UnknownPart", {a->hardware});
                    lock.hardware_id = hw->hardware_id;
                }
            }
            f.UpdateLock(lock);
            return 0;
        });
    };
}

// "FILE NUMBER TARGET": moves a key or lock to the target's position in the display order.
TCliRun Move(CLI::App& c, bool keys)
{
    struct TArgs
    {
        std::string path, number, target;
    };

    auto a = std::make_shared<TArgs>();
    CliProjectFile(c, a->path);
    c.add_option("NUMBER", a->number, keys ? "the key to move" : "the lock to move")->required();
    c.add_option("TARGET",
                 a->target,
                 keys ? "the key whose place it takes"
                      : "the lock whose "
                        "place it takes")
        ->required();
    return [a, keys] {
        return CliWithProject(a->path, TCliAccess::Change, [a, keys](TTumbralFile& f) {
            if (keys) {
                // Positions are indexes into the display order, and std::find compares the
                // pointers that CliKeyByNumber returns. For example, with order [A,B,C,D], moving
                // D to B's place calls MoveKey(3, 1).
                const auto& order = f.KeysByOrder();
                auto from = std::find(order.begin(), order.end(), CliKeyByNumber(f, a->number));
                auto to = std::find(order.begin(), order.end(), CliKeyByNumber(f, a->target));
                f.MoveKey(static_cast<int>(from - order.begin()),
                          static_cast<int>(to - order.begin()));
            } else {
                // The same as the key branch, using the lock display order.
                const auto& order = f.LocksByOrder();
                auto from = std::find(order.begin(), order.end(), CliLockByNumber(f, a->number));
                auto to = std::find(order.begin(), order.end(), CliLockByNumber(f, a->target));
                f.MoveLock(static_cast<int>(from - order.begin()),
                           static_cast<int>(to - order.begin()));
            }
            return 0;
        });
    };
}

// These static objects register their commands at startup into the command table, keyed by name,
// before main looks a command up.
const TCliRegistrar regKeys("keys",
                            "List the keys in display order: number, description, cuts, version "
                            "(tab-separated); with --filter only those the Keys page's search "
                            "finds.",
                            ListKeys);
const TCliRegistrar regLocks("locks",
                             "List the locks in display order: number, description, pinning, "
                             "version (tab-separated); with --filter only those the Locks page's "
                             "search finds.",
                             ListLocks);
// Each lambda fixes the keys flag, so one definer backs both the key and the lock form of a
// command.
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

const TCliRegistrar regEditKey("edit-key",
                               "Change a key's number (upper-cased, trimmed, unused) or "
                               "description, and save.",
                               [](CLI::App& c) { return Edit(c, true); });
const TCliRegistrar regEditLock("edit-lock",
                                "Change a lock's number (upper-cased, trimmed, unused), "
                                "description or hardware, and save.",
                                [](CLI::App& c) { return Edit(c, false); });
const TCliRegistrar regMoveKey("move-key",
                               "Move a key to the place of TARGET in the display order, and "
                               "save.",
                               [](CLI::App& c) { return Move(c, true); });
const TCliRegistrar regMoveLock("move-lock",
                                "Move a lock to the place of TARGET in the display order, and "
                                "save.",
                                [](CLI::App& c) { return Move(c, false); });

} // namespace
