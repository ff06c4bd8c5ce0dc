#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The program's own version ("1.0.0"), as the build names it.
const std::string& ProgramVersion();

// Negative when a is older than b, 0 when equal, positive when newer. Parts are compared as
// numbers (a part that is not a number counts as 0); when all compared parts are equal the
// version with more parts is the newer one (1.2 is older than 1.2.0).
int CompareVersions(const std::string& a, const std::string& b);

// Whole days since 1899-12-30 of a local date, and of today by the program's clock.
int64_t UpdateDayNumber(int year, int month, int day);
int64_t TodayDayNumber();

// Why an update step failed: a phrase code and its arguments, translated where it is shown (the
// worker never translates: the translator belongs to the user-interface thread).
struct RUpdateError
{
    std::string Code;
    std::vector<std::string> Args;

    bool Empty() const { return Code.empty(); }
};

// The items of a check answer ("FileVersion=1.1,FileName=x.tar.gz,FileSize=123" or
// "ERROR=text"), names and values trimmed. A later item of the same name wins.
std::map<std::string, std::string> ParseUpdateAnswer(const std::string& answer);

// An offer as the server made it, checked: the version dot-separated letters and digits, the
// name [A-Za-z0-9._-]+ ending in ".tar.gz" without "..", the size 1 byte to 1 GiB.
struct RUpdateOffer
{
    std::string Version;
    std::string FileName;
    int64_t FileSize = 0;
};

bool IsUpdateFileName(const std::string& name);
// Reads a check answer: true with the offer, or false with the reason (an "ERROR" answer gives
// "Error_UpdateServer" with the server's text).
bool ReadUpdateOffer(const std::string& answer, RUpdateOffer& offer, RUpdateError& error);

constexpr int64_t kMaxUpdateSize = int64_t(1) << 30;

// Where and how a worker run talks to the server, and what it trusts.
struct RUpdateConfig
{
    std::string Url;         // the server's https base address; empty: nothing is contacted
    std::string CAFile;      // the certificates to trust instead of the system's; empty: system
    std::string PublicKey;   // the Ed25519 key of the archives, 64 hex digits; empty: no key
    int ConnectTimeout = 15; // seconds
    int StallTimeout = 30;   // seconds a transfer may deliver nothing
    std::string Folder;      // where downloads go, with a trailing "/"
    std::string ProgramVersion;
    std::string ProgramDir; // where the ready update is installed
};

// The settings' configuration: "UpdateURL" (default from the build), "UpdateCAFile",
// "UpdateConnectTimeout" and "UpdateStallTimeout" (seconds), the compiled-in key, the
// configuration folder, the program's version and its folder.
RUpdateConfig UpdateConfigFromSettings();
// The address the build names ("" unless a release names one) and the compiled-in key.
const std::string& BuiltInUpdateUrl();
const std::string& BuiltInUpdateKey();

// Checks a file against a signature (64 bytes) and the public key (64 hex digits). The file is
// memory-mapped, not read into a buffer. False for any fault, with the reason.
bool VerifyUpdateSignature(const std::string& file,
                           const std::string& signature,
                           const std::string& publicKey,
                           RUpdateError* error = nullptr);
// Checks an archive against its signature (the file ARCHIVE.sig, 64 bytes) and the public key
// (64 hex digits). The archive is memory-mapped. False for any fault, with the reason.
bool VerifyUpdateArchive(const std::string& archive,
                         const std::string& publicKey,
                         RUpdateError* error = nullptr);

// What InstallUpdate needs besides the archive.
struct RInstallTarget
{
    std::string ProgramDir; // the program's folder
    std::string PublicKey;  // 64 hex digits
    std::string WorkFolder; // where the archive is unpacked (a fresh private folder inside)
};

// The executable and the one top folder of an update archive.
extern const char* const kUpdateExecutable;
extern const char* const kUpdateTopFolder;

// Verifies the archive, unpacks it (every entry checked) into a fresh private folder of the
// work folder and copies it into the program folder: each file is written beside its target and
// renamed into place when all are written, the executable kept as "<executable>_Old" and set
// to 0755 (a file "Tumbral" too). Any fault raises TTumbralException "Error_UpdateFailed" with
// the archive name and leaves the program folder as it was.
void InstallUpdate(const std::string& archive, const RInstallTarget& target);

// The result of the last worker run, as the command line reports it.
enum class TUpdateState
{
    None,       // no run has ended yet
    UpToDate,   // the server offers no newer version
    Ready,      // a newer version is downloaded and its signature checked
    Incomplete, // a newer version is offered but not (yet) ready
    Failed      // the check failed
};

// The shared update state of the program (one instance for its life): the worker run on its own
// thread (check, then download a newer version or tidy up), and what the windows ask of it.
// Destroying it stops the worker, aborting a transfer, and waits for it.
class TUpdates
{
public:
    TUpdates();
    ~TUpdates();
    TUpdates(const TUpdates&) = delete;
    TUpdates& operator=(const TUpdates&) = delete;

    // The configuration the next run and the questions below use. With no offer known yet (the
    // program just started) the last offer saved in the settings is taken up, so a download of
    // an earlier session shows as ready.
    void Configure(const RUpdateConfig& config);
    RUpdateConfig Config() const;

    // Where CheckNow and StartIfDue take the configuration from before they start (the desktop
    // program: the settings); when empty they use the configured one.
    std::function<RUpdateConfig()> ConfigSource;

    // Starts a worker run unless one is busy; false when one is.
    bool Start();
    // The status window's start: "NextUpdateCheck" := today, then a run (none once an update
    // was installed).
    bool CheckNow();
    // The background rule: starts a run when none is busy, a server is configured and the day
    // in "NextUpdateCheck" has come. Not after an update was installed (the program on disk is
    // then newer than the one running).
    bool StartIfDue();
    // Waits for the running worker, if any.
    void Wait();

    // Asks the worker to stop at its next check point, aborting a transfer.
    void RequestStop() { m_stop = true; }

    bool Busy() const { return m_busy; }

    bool Failed() const { return m_failed; }

    std::string OfferedVersion() const;
    std::string FileName() const;
    int64_t FileSize() const;
    int64_t Downloaded() const;
    RUpdateError LastError() const;
    TUpdateState State() const;

    // A newer version than the program's, downloaded with exactly its size and a valid
    // signature. The verdict of the signature is kept per archive (size and modification time).
    bool UpdateReady();
    // The path of the ready archive, empty when none is ready.
    std::string ReadyArchive();
    // Installs the ready update into the configured program folder (InstallUpdate); afterwards
    // nothing is ready any more in this run of the program. Raises "Error_UpdateFailed".
    void InstallReady();

    // What the status window shows: a phrase code with its arguments ("ReadToInstall",
    // "Failed", "DownloadingUpdate", "UpToDate", "CheckingCurrentVersion", after an install
    // "InstallUpdate_Restart", or empty for nothing), the bar's percent and, for "Failed", the
    // reason.
    struct RStatus
    {
        std::string Code;
        std::vector<std::string> Args;
        int Percent = 0;
        RUpdateError Reason;
    };

    RStatus Status();

private:
    void Run(RUpdateConfig config);
    bool Check(const RUpdateConfig& config);
    void Download(const RUpdateConfig& config);
    bool
    FetchSignature(const RUpdateConfig& config, const std::string& name, const std::string& part);
    bool ArchiveReady(const RUpdateConfig& config, const std::string& name, int64_t size);
    void RestoreSavedOffer(const RUpdateConfig& config);
    void SetError(RUpdateError error);

    struct RVerdict
    {
        std::string Path, Key;
        int64_t Size = -1, ModifiedNs = -1, SignatureNs = -1;
        bool Valid = false;
    };

    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_failed{false};
    std::atomic<bool> m_installed{false};
    mutable std::mutex m_lock; // guards the fields below
    std::string m_offeredVersion;
    std::string m_fileName;
    int64_t m_fileSize = 0;
    int64_t m_downloaded = 0;
    RUpdateError m_error;
    TUpdateState m_state = TUpdateState::None;
    RUpdateConfig m_config;
    std::mutex m_verdictLock; // a check of a big archive must not hold up the state's readers
    RVerdict m_verdict;
    std::thread m_worker;
};
