// The update check from the command line: one worker run, and installing a verified archive.
#include "cli.h"
#include "core/common/TumbralTranslate.h"
#include "core/common/uPlatform.h"
#include "core/common/uTumbralException.h"
#include "core/shell/uGlobal.h"
#include "core/shell/uUpdates.h"

#include <iostream>
#include <string>

namespace {

// Maps the worker's final state to the word printed on the "state" row. Every state other than the
// three named ones prints as "incomplete", so a run that stopped before finishing still has a
// printable state.
const char* StateName(TUpdateState state)
{
    switch (state) {
    case TUpdateState::UpToDate:
        return "up-to-date";
    case TUpdateState::Ready:
        return "ready";
    case TUpdateState::Failed:
        return "failed";
    default:
        return "incomplete";
    }
}

// Adds --public-key to command c, bound to key. Both update-check and update-install use it, so
// they accept the same format. The CLI11 check returns an empty string to accept a value and a
// message to refuse it.
CLI::Option* PublicKeyOption(CLI::App& c, std::string& key)
{
    return c
        .add_option("--public-key",
                    key,
                    "the Ed25519 key archives are signed with, instead of the built-in one")
        ->option_text("HEX")
        ->check([](const std::string& v) {
            // The length is checked before the characters. A 63-digit value, or a 64-character one
            // containing 'g', is refused with the same message; upper and lower case digits are
            // both accepted.
            if (v.size() != 64
                || v.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                return std::string("expected 64 hex digits");
            return std::string();
        });
}

TCliRun UpdateCheck(CLI::App& c)
{
    // The parsed values live in a shared struct because the returned run lambda is called after
    // this function has returned. CLI11 writes into these strings during parsing, and the
    // shared_ptr keeps them alive for both.
    struct TArgs
    {
        std::string url, caFile, key;
    };

    auto a = std::make_shared<TArgs>();
    // The option pointers are kept so the run can ask count(). A setting is replaced only when its
    // option was actually given on the command line, even if the given value is empty.
    CLI::Option* url =
        c.add_option("--url", a->url, "the update server, instead of the setting \"UpdateURL\"")
            ->option_text("URL");
    CLI::Option* caFile =
        c.add_option("--ca-file",
                     a->caFile,
                     "the certificates to trust, instead of the setting \"UpdateCAFile\"")
            ->option_text("FILE");
    CLI::Option* key = PublicKeyOption(c, a->key);
    return [a, url, caFile, key] {
        // Settings are read first and each given option then overrides its own field, so the
        // options win over "UpdateURL", "UpdateCAFile" and the stored key.
        RUpdateConfig config = UpdateConfigFromSettings();
        if (url->count())
            config.Url = a->url;
        if (caFile->count())
            config.CAFile = a->caFile;
        if (key->count())
            config.PublicKey = a->key;
        TUpdates updates;
        updates.Configure(config);
        // Start followed by Wait makes this one blocking run of the check. State, offered version,
        // file and size are read only after the worker has finished.
        updates.Start();
        updates.Wait();
        const TUpdateState state = updates.State();
        CliPrintRow({"version", config.ProgramVersion});
        CliPrintRow({"offered", updates.OfferedVersion()});
        CliPrintRow({"file", updates.FileName()});
        CliPrintRow({"size", std::to_string(updates.FileSize())});
        CliPrintRow({"state", StateName(state)});
        // Exit code 0 for up-to-date or ready. Every other state exits 1, whether or not an error
        // message was recorded.
        if (state == TUpdateState::UpToDate || state == TUpdateState::Ready)
            return 0;
        const RUpdateError error = updates.LastError();
        // The translated message goes to stderr only when the worker left an error code. The rows
        // above have already been printed on stdout either way.
        if (!error.Empty())
            std::cerr << TumbralFormat(Translate(error.Code), error.Args) << "\n";
        return 1;
    };
}

TCliRun UpdateInstall(CLI::App& c)
{
    struct TArgs
    {
        std::string archive, programDir, key;
    };

    auto a = std::make_shared<TArgs>();
    // ARCHIVE is optional. When it is left out, the archive stays empty, and that selects the
    // ready download below.
    c.add_option("ARCHIVE",
                 a->archive,
                 "the archive (default: the ready download); its signature "
                 "is ARCHIVE.sig");
    CLI::Option* dir = c.add_option("--program-dir",
                                    a->programDir,
                                    "where to install (default: this program's "
                                    "folder)")
                           ->option_text("DIR");
    CLI::Option* key = PublicKeyOption(c, a->key);
    return [a, dir, key] {
        RUpdateConfig config = UpdateConfigFromSettings();
        if (key->count())
            config.PublicKey = a->key;
        std::string archive = a->archive;
        // With no archive given, a TUpdates object is only configured, never started, and asked
        // for the archive it has ready. If none is ready, the command fails with
        // Error_UpdateNoneReady before anything is installed.
        if (archive.empty()) {
            TUpdates updates;
            updates.Configure(config);
            archive = updates.ReadyArchive();
            if (archive.empty())
                throw TTumbralException("Error_UpdateNoneReady");
        }
        // The install gets the program folder (--program-dir if given, else this program's
        // folder), the key in effect and the config folder. The "installed" row is printed only if
        // InstallUpdate returns without throwing.
        InstallUpdate(archive,
                      {dir->count() ? a->programDir : GetProgramDir(),
                       config.PublicKey,
                       Global().GetConfigDir(true)});
        CliPrintRow({"installed", archive});
        return 0;
    };
}

const TCliRegistrar regUpdateCheck(
    "update-check",
    "Ask the update server for a newer version and download it (one run of the update check); "
    "print the program's version, the offered version, file and size, and the state: up-to-date, "
    "ready, incomplete or failed. Exit 1 unless up-to-date or ready.",
    UpdateCheck);

const TCliRegistrar regUpdateInstall(
    "update-install",
    "Verify an update archive and install it into the program folder: the executable is kept as "
    "\"tumbral_Old\"; any fault leaves the folder as it was.",
    UpdateInstall);

} // namespace
