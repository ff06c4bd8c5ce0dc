// Commands on the keying engine: the system type and its settings, presets, the master key,
// coding, the phantom check, pin charts and typed cuts.
#include "cli.h"
#include "core/common/TumbralTranslate.h"
#include "core/common/uTumbralException.h"
#include "core/engine/uPresets.h"
#include "core/engine/uSystemType.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"

#include <cstdio>

namespace {

TCliRun Type(CLI::App& c)
{
    struct TArgs
    {
        std::string path, identifier;
    };

    auto a = std::make_shared<TArgs>();
    CliProjectFile(c, a->path);
    CLI::Option* select = c.add_option("IDENTIFIER", a->identifier, "the system type to select");
    // The run decides between printing and selecting with select->count(), which tells an
    // IDENTIFIER that was given from one that was left out.
    return [a, select] {
        if (select->count() == 0)
            return CliWithProject(a->path, TCliAccess::Read, [](TTumbralFile& f) {
                CliPrint(CliSystemType(f).Identifier());
                return 0;
            });
        return CliWithProject(a->path, TCliAccess::Change, [a](TTumbralFile& f) {
            // The identifier is stored as typed in the project's SystemType entry. Nothing here
            // checks it against the known types.
            f.SetInfo("SystemType", a->identifier);
            return 0;
        });
    };
}

TCliRun Settings(CLI::App& c)
{
    struct TArgs
    {
        std::string path;
        std::vector<std::string> settings;
    };

    auto a = std::make_shared<TArgs>();
    CliProjectFile(c, a->path);
    c.add_option("NAME=VALUE", a->settings, "settings to change");
    return [a] {
        // Without NAME=VALUE arguments the settings are only printed. Only the Stored ones appear,
        // as NAME=VALUE lines, and the values are not escaped.
        if (a->settings.empty())
            return CliWithProject(a->path, TCliAccess::Read, [](TTumbralFile& f) {
                TSystemType& t = CliSystemType(f);
                for (const auto& info : t.Settings())
                    if (info.Stored)
                        CliPrint(info.Name + "=" + t.GetSetting(info.Name));
                return 0;
            });
        return CliWithProject(a->path, TCliAccess::Change, [a](TTumbralFile& f) {
            TSystemType& t = CliSystemType(f);
            for (const std::string& setting : a->settings) {
                // The split is at the first '=', so a value may itself hold '=': "a=b=c" sets "a"
                // to "b=c". "=5" has eq at 0 and is refused as having no name.
                size_t eq = setting.find('=');
                if (eq == std::string::npos || eq == 0)
                    throw TUsageError("expected NAME=VALUE, got \"" + setting + "\"");
                const std::string name = setting.substr(0, eq);
                TSettingInfo info;
                // Settings are applied one by one in the given order. If a later one fails, the
                // earlier ones were changed only in memory, and the exception closes the project
                // unsaved.
                if (!t.FindSetting(name, info))
                    throw TUsageError("unknown setting \"" + name + "\"");
                // The type's own setters, limits and follow-up rules, as in the settings panel.
                std::string warning = t.ApplySetting(name, setting.substr(eq + 1));
                // A non-empty warning goes, translated, to standard error. The command carries on
                // and can still save.
                if (!warning.empty())
                    std::fprintf(stderr, "%s\n", Translate(warning).c_str());
            }
            return 0;
        });
    };
}

TCliRun Presets(CLI::App& c)
{
    auto identifier = std::make_shared<std::string>();
    c.add_option("IDENTIFIER", *identifier, "only the presets of this system type");
    return [identifier] {
        // The presets are printed in the order ListPresets returns them, filtered by the optional
        // identifier.
        for (const auto& p : Global().ListPresets(*identifier))
            CliPrintRow({std::to_string(p.Id), p.Identifier, p.Name});
        return 0;
    };
}

TCliRun ApplyPreset(CLI::App& c)
{
    struct TArgs
    {
        std::string path;
        int64_t id = 0;
    };

    auto a = std::make_shared<TArgs>();
    CliProjectFile(c, a->path);
    c.add_option("ID", a->id, "the preset's id (see presets)")->required();
    return [a] {
        RPreset preset;
        // The preset is looked up before the project is opened, so an unknown id fails without
        // opening FILE.
        if (!Global().GetPreset(a->id, preset))
            throw TTumbralException("Cli_NoSuchPreset", {std::to_string(a->id)});
        return CliWithProject(a->path, TCliAccess::Change, [a, &preset](TTumbralFile& f) {
            // The type is selected first and fetched again afterwards, since the selection decides
            // which type CliSystemType returns. The preset is then applied to that type, and a
            // valid master key is ensured before the save.
            f.SelectSystemType(preset.Identifier);
            CliSystemType(f).ApplyPreset(a->id);
            CliSystemType(f).EnsureValidMasterKey();
            return 0;
        });
    };
}

TCliRun MasterKey(CLI::App& c)
{
    struct TArgs
    {
        std::string path, cuts;
        bool random = false;
    };

    auto a = std::make_shared<TArgs>();
    CliProjectFile(c, a->path);
    CLI::Option* cuts = c.add_option("CUTS", a->cuts, "the new top master key, as shown");
    c.add_flag("--random", a->random, "make a random valid top master key")->excludes(cuts);
    return [a, cuts] {
        // count() tells a given CUTS from an absent one, and --random excludes CUTS at parse time.
        // Without either, access is Read and the key is only printed.
        const bool set = cuts->count() > 0;
        const TCliAccess access = a->random || set ? TCliAccess::Change : TCliAccess::Read;
        return CliWithProject(a->path, access, [a, set](TTumbralFile& f) {
            TSystemType& t = CliSystemType(f);
            if (a->random) {
                // When no random key can be made, the error names the master key the project
                // currently holds.
                if (!t.RandomizeMasterKey())
                    throw TTumbralException("Error_InvalidMasterKey",
                                            {t.DisplayOrder(t.MasterKey)});
            } else if (set) {
                try {
                    // Typed cuts go through DisplayOrder and then the same ApplySetting path as
                    // the settings command, with its limits and follow-up rules.
                    t.ApplySetting("MasterKey", t.DisplayOrder(a->cuts));
                } catch (const TTumbralException& e) {
                    // Named as the user typed it.
                    if (e.Code() == "Error_InvalidMasterKey")
                        throw TTumbralException(e.Code(), {a->cuts});
                    throw;
                }
            }
            // The key the file holds, as shown; one that breaks the rules as they stand is said
            // to be so (and the command fails) rather than replaced.
            CliPrint(t.DisplayOrder(t.MasterKey));
            // The key is printed before this check, so it appears even when the command then
            // fails. The exception keeps a changed key from being saved.
            if (!t.MasterKeyValid())
                throw TTumbralException("Error_InvalidMasterKey", {t.DisplayOrder(t.MasterKey)});
            return 0;
        });
    };
}

TCliRun Code(CLI::App& c)
{
    auto path = CliProjectFile(c);
    return [path] {
        // Generate works on the whole system, and Change access saves its result when it returns
        // normally.
        return CliWithProject(*path, TCliAccess::Change, [](TTumbralFile& f) {
            CliSystemType(f).Generate();
            return 0;
        });
    };
}

// Keys with locks but no cuts yet: the phantom check cannot judge them.
int KeysWithLocksWithoutCuts(TTumbralFile& f)
{
    int count = 0;
    // A result of 0 or more from FirstKeyLockOfKey means the key has at least one lock.
    for (PKey k : f.KeysByOrder())
        if (k->key_cuts.empty() && f.FirstKeyLockOfKey(k->key_id) >= 0)
            ++count;
    return count;
}

TCliRun Check(CLI::App& c)
{
    auto path = CliProjectFile(c);
    return [path] {
        return CliWithProject(*path, TCliAccess::Read, [](TTumbralFile& f) {
            TSystemType& t = CliSystemType(f);
            // The count comes first. The key ids are read from KeysWithPhantomIds after
            // FindKeysWithPhantoms has run.
            int n = t.FindKeysWithPhantoms();
            CliPrint(std::to_string(n));
            std::vector<const RKey*> keys;
            for (auto id : t.KeysWithPhantomIds)
                keys.push_back(f.FindKey(id));
            // All at once: the type may share the work between the keys.
            std::vector<std::vector<PLock>> locks = t.GetPhantomLocksOfKeys(keys);
            // locks[i] belongs to keys[i]. Each row holds the key number, the displayed cuts and
            // then one field per phantom lock.
            for (size_t i = 0; i < keys.size(); ++i) {
                std::vector<std::string> row{keys[i]->key_number,
                                             t.KeyCutsDisplayText(keys[i]->key_cuts)};
                for (PLock l : locks[i])
                    row.push_back(l->lock_number);
                CliPrintRow(row);
            }
            // The warning about uncut keys goes to standard error, so the tab-separated listing on
            // standard output stays as it is.
            if (int uncut = KeysWithLocksWithoutCuts(f))
                std::fprintf(
                    stderr,
                    "%s\n",
                    TumbralFormat(Translate("Cli_KeysWithoutCuts"), {std::to_string(uncut)})
                        .c_str());
            // Exit 3 reports phantoms. It is distinct from the usage error's 2, and the project is
            // never saved since access is Read.
            return n > 0 ? 3 : 0;
        });
    };
}

TCliRun Chart(CLI::App& c)
{
    struct TArgs
    {
        std::string path, lock;
    };

    auto a = std::make_shared<TArgs>();
    CliProjectFile(c, a->path);
    c.add_option("LOCK", a->lock, "the lock's number")->required();
    return [a] {
        return CliWithProject(a->path, TCliAccess::Read, [a](TTumbralFile& f) {
            // The chart text has CR LF line ends and is printed one line each.
            CliPrintLines(CliSystemType(f).PinningChartText(CliLockByNumber(f, a->lock)));
            return 0;
        });
    };
}

TCliRun Cuts(CLI::App& c)
{
    struct TArgs
    {
        std::string path, key, cuts;
    };

    auto a = std::make_shared<TArgs>();
    CliProjectFile(c, a->path);
    c.add_option("KEY", a->key, "the key's number")->required();
    c.add_option("CUTS", a->cuts, "the cuts as shown (empty: back to the generator)")->required();
    return [a] {
        return CliWithProject(a->path, TCliAccess::Change, [a](TTumbralFile& f) {
            TSystemType& t = CliSystemType(f);
            PKey k = CliKeyByNumber(f, a->key);
            // A key whose version is above 0 counts as released and is refused.
            if (k->key_version > 0)
                throw TTumbralException("Cli_KeyReleased", {k->key_number});
            // The cuts are converted from the shown order. For example, empty cuts reset the
            // version to 0, changed cuts set it to -1, and retyping the same cuts leaves the
            // version as it was.
            std::string cuts = t.DisplayOrder(a->cuts);
            if (!cuts.empty() && !t.ValidateKeyCuts(cuts))
                throw TTumbralException("Cli_InvalidCuts", {a->cuts});
            if (cuts.empty())
                k->key_version = 0;
            else if (cuts != k->key_cuts)
                k->key_version = -1;
            k->key_cuts = cuts;
            f.UpdateKey(*k);
            // After the key is stored, its locks are updated to follow its new cuts.
            t.UpdateLocksOfKey(k, true, true);
            return 0;
        });
    };
}

TCliRun Pinning(CLI::App& c)
{
    auto path = CliProjectFile(c);
    return [path] {
        return CliWithProject(*path, TCliAccess::Read, [](TTumbralFile& f) {
            // The pinning passes through CliPrintRow, so control characters in it are escaped.
            for (PLock l : f.LocksByOrder())
                CliPrintRow({l->lock_number, l->lock_pinning});
            return 0;
        });
    };
}

// Each command below is registered during static initialization through its namespace-scope
// registrar.
const TCliRegistrar
    regType("type", "Print the project's system type, or select another one and save.", Type);
const TCliRegistrar regSettings("settings",
                                "Print the system type's settings, or change them (with the same "
                                "limits as the settings panel) and save.",
                                Settings);
const TCliRegistrar
    regPresets("presets",
               "List the presets (of one system type): id, identifier and name, tab-separated.",
               Presets);
const TCliRegistrar regApplyPreset("apply-preset",
                                   "Apply a preset to the project (switching to its system type) "
                                   "and save.",
                                   ApplyPreset);
const TCliRegistrar regMasterKey("master-key",
                                 "Print the top master key, set it to CUTS (validated) or make a "
                                 "random one, and save.",
                                 MasterKey);
const TCliRegistrar regCode(
    "code", "Code the system (every key of version 0 and every lock's pinning) and save.", Code);
const TCliRegistrar regCheck("check",
                             "Phantom check: the number of keys that open locks they are not "
                             "assigned to, then per key its number, cuts and those locks. Exit 3 "
                             "when there are any.",
                             Check);
const TCliRegistrar regChart("chart", "Print the pin chart of a lock (top row first).", Chart);
const TCliRegistrar regCuts("cuts",
                            "Type a key's cuts (as shown, validated by the keying rules; an empty "
                            "CUTS returns the key to the generator), re-pin its locks and save.",
                            Cuts);
const TCliRegistrar regPinning(
    "pinning", "Print every lock's number and pinning, tab-separated, in lock order.", Pinning);

} // namespace
