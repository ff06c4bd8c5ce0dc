// Commands on keys, locks and the links between them.
#include "cli.h"
#include "core/common/uTumbralException.h"
#include "core/engine/uSystemType.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"

#include <charconv>
#include <string>
#include <vector>

namespace {

TTumbralFile& Project()
{
    return Global().ProjectFile();
}

// "FILE NUMBER... [--after POS]": the numbers and the display position they follow (-1: end).
int TakeAfter(std::vector<std::string>& args)
{
    std::string text;
    if (!CliTakeOption(args, "--after", &text))
        return -1;
    int pos = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), pos);
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size() || pos < 0)
        throw TUsageError("--after needs a position of 0 or more");
    return pos;
}

PKey KeyByNumber(TTumbralFile& f, const std::string& number)
{
    PKey key = f.FindKeyByNumber(number);
    if (!key)
        throw TTumbralException("Cli_UnknownKey", {number});
    return key;
}

PLock LockByNumber(TTumbralFile& f, const std::string& number)
{
    PLock lock = f.FindLockByNumber(number);
    if (!lock)
        throw TTumbralException("Cli_UnknownLock", {number});
    return lock;
}

int ListKeys(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        throw TUsageError("expected FILE");
    TTumbralFile& f = Project();
    CliOpen(f, args[0]);
    for (PKey k : f.KeysByOrder())
        CliPrint(k->key_number + "\t" + k->key_description + "\t" + k->key_cuts + "\t"
                 + std::to_string(k->key_version));
    f.Close();
    return 0;
}

int ListLocks(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        throw TUsageError("expected FILE");
    TTumbralFile& f = Project();
    CliOpen(f, args[0]);
    for (PLock l : f.LocksByOrder())
        CliPrint(l->lock_number + "\t" + l->lock_description + "\t" + l->lock_pinning + "\t"
                 + std::to_string(l->lock_version));
    f.Close();
    return 0;
}

int AddKeys(std::vector<std::string> args)
{
    int after = TakeAfter(args);
    if (args.size() < 2)
        throw TUsageError("expected FILE and at least one NUMBER");
    TTumbralFile& f = Project();
    CliOpen(f, args[0]);
    f.InsertKeys(after, std::vector<std::string>(args.begin() + 1, args.end()));
    CliSave(f);
    f.Close();
    return 0;
}

int AddLocks(std::vector<std::string> args)
{
    int after = TakeAfter(args);
    if (args.size() < 2)
        throw TUsageError("expected FILE and at least one NUMBER");
    TTumbralFile& f = Project();
    CliOpen(f, args[0]);
    f.InsertLocks(after, std::vector<std::string>(args.begin() + 1, args.end()));
    CliSave(f);
    f.Close();
    return 0;
}

int DeleteKey(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        throw TUsageError("expected FILE NUMBER");
    TTumbralFile& f = Project();
    CliOpen(f, args[0]);
    PKey key = KeyByNumber(f, args[1]);
    // The locks this key opened lose a shear line: collect them before the key goes.
    std::vector<uint64_t> locks;
    for (int i = f.FirstKeyLockOfKey(key->key_id);
         i >= 0 && i < static_cast<int>(f.KeyLocksByKey().size())
         && f.KeyLocksByKey()[i]->key_id == key->key_id;
         ++i)
        locks.push_back(f.KeyLocksByKey()[i]->lock_id);
    f.DeleteKey(key);
    if (TSystemType* type = f.GetSystemType())
        for (uint64_t id : locks)
            type->UpdateLockPinning(f.FindLock(id), true);
    CliSave(f);
    f.Close();
    return 0;
}

int DeleteLock(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        throw TUsageError("expected FILE NUMBER");
    TTumbralFile& f = Project();
    CliOpen(f, args[0]);
    f.DeleteLock(LockByNumber(f, args[1]));
    CliSave(f);
    f.Close();
    return 0;
}

int Link(const std::vector<std::string>& args, bool on)
{
    if (args.size() != 3)
        throw TUsageError("expected FILE KEY LOCK");
    TTumbralFile& f = Project();
    CliOpen(f, args[0]);
    PKey key = KeyByNumber(f, args[1]);
    PLock lock = LockByNumber(f, args[2]);
    f.SetKeyLock(key->key_id, lock->lock_id, on);
    // The lock's pins follow the keys that open it, as in the key matrix.
    if (TSystemType* type = f.GetSystemType())
        type->UpdateLockPinning(lock, true);
    CliSave(f);
    f.Close();
    return 0;
}

TCliRegistrar regKeys({"keys",
                       "FILE",
                       "List the keys in display order: number, description, cuts, version "
                       "(tab-separated).",
                       ListKeys});

TCliRegistrar regLocks({"locks",
                        "FILE",
                        "List the locks in display order: number, description, pinning, "
                        "version (tab-separated).",
                        ListLocks});

TCliRegistrar regAddKey({"add-key",
                         "FILE NUMBER... [--after POS]",
                         "Add keys after display position POS (0-based; default: at the end) "
                         "and save.",
                         [](const std::vector<std::string>& args) { return AddKeys(args); }});

TCliRegistrar regAddLock({"add-lock",
                          "FILE NUMBER... [--after POS]",
                          "Add locks after display position POS (0-based; default: at the end) "
                          "and save.",
                          [](const std::vector<std::string>& args) { return AddLocks(args); }});

TCliRegistrar
    regDeleteKey({"delete-key", "FILE NUMBER", "Delete a key and its links, and save.", DeleteKey});

TCliRegistrar regDeleteLock(
    {"delete-lock", "FILE NUMBER", "Delete a lock and its links, and save.", DeleteLock});

TCliRegistrar regLink({"link",
                       "FILE KEY LOCK",
                       "Let key KEY open lock LOCK (by numbers) and save.",
                       [](const std::vector<std::string>& args) { return Link(args, true); }});

TCliRegistrar regUnlink({"unlink",
                         "FILE KEY LOCK",
                         "Stop key KEY opening lock LOCK (by numbers) and save.",
                         [](const std::vector<std::string>& args) { return Link(args, false); }});

} // namespace
