/*
 * Asks an update server whether a newer program exists, downloads the offered archive into the
 * per-user folder in resumable blocks, fetches and verifies its signature, and installs it on
 * request. Start sets m_busy and runs Run on one worker thread. Run calls Check, then Download,
 * which ends in FetchSignature, then stores a TUpdateState and clears m_busy. The offer, the
 * progress and the last error are shared with callers under m_lock. The verification verdict is
 * cached under m_verdictLock. The offer and the next check day are also kept in the global
 * settings, so a later session can find a finished download.
 */
#include "core/shell/uUpdates.h"

#include "core/common/uClock.h"
#include "core/common/uPlatform.h"
#include "core/common/uTumbralException.h"
#include "core/shell/uGlobal.h"
#include "core/shell/uUpdates_Http.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef TUMBRAL_VERSION
// These defaults apply only when the build does not define the macros; with an empty built-in URL,
// StartIfDue starts no check unless the "UpdateURL" setting is set.
#define TUMBRAL_VERSION "0.0.0"
#endif
#ifndef TUMBRAL_UPDATE_URL
#define TUMBRAL_UPDATE_URL ""
#endif
#ifndef TUMBRAL_UPDATE_KEY
#define TUMBRAL_UPDATE_KEY ""
#endif

namespace fs = std::filesystem;

namespace {

const char* const kProduct = "Tumbral";
// A download in progress is kept under the archive's name plus this suffix until its signature is
// verified.
const char* const kPartSuffix = "$part$";
const char* const kSignatureSuffix = ".sig";
// Answers of the check request are read up to 64 KiB and signature answers up to 1 KiB; a valid
// signature is exactly 64 bytes.
constexpr size_t kCheckAnswerLimit = 64 * 1024;
constexpr size_t kSignatureAnswerLimit = 1024;
constexpr size_t kSignatureSize = 64;

// Always returns at least one part: "" gives {""} and "a,,b" gives "a", "", "b".
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t pos = 0;
    while (true) {
        size_t end = text.find(separator, pos);
        parts.push_back(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        if (end == std::string::npos)
            return parts;
        pos = end + 1;
    }
}

std::string Trim(const std::string& s)
{
    const char* blanks = " \t\r\n";
    size_t b = s.find_first_not_of(blanks);
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

bool AllOf(const std::string& s, const char* extra)
{
    return std::all_of(s.begin(), s.end(), [extra](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
               || std::strchr(extra, c) != nullptr;
    });
}

// A part that is empty or not all digits counts as 0, so "1.2.beta" compares like "1.2.0". The cap
// of 2^50 keeps value * 10 from overflowing.
int64_t VersionPart(const std::string& part)
{
    if (part.empty()
        || !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    int64_t value = 0;
    for (char c : part)
        value = std::min<int64_t>(value * 10 + (c - '0'), int64_t(1) << 50);
    return value;
}

bool ReadDecimal(const std::string& text, int64_t& value)
{
    // At most 15 digits always fits in int64_t, so stoll cannot fail on range.
    if (text.empty() || text.size() > 15
        || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    value = std::stoll(text);
    return true;
}

// A server's text shown to the user: one line, no control characters, not endless.
std::string Shown(const std::string& text)
{
    std::string out;
    // Only the first 200 characters are kept; control bytes and DEL become '?', while bytes from
    // 0x80 upward pass unchanged.
    for (char c : text.substr(0, 200))
        out += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
    return out;
}

int Seconds(const std::string& text, int fallback)
{
    int64_t value = 0;
    if (!ReadDecimal(Trim(text), value))
        return fallback;
    // A parsed value is clamped to 1–3600 seconds, so "0" gives 1; text that is not a number gives
    // the fallback.
    return static_cast<int>(std::clamp<int64_t>(value, 1, 3600));
}

std::string BaseUrl(const std::string& url)
{
    std::string base = url;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base;
}

std::string CheckUrl(const RUpdateConfig& config)
{
    return BaseUrl(config.Url) + "/Updates/?act=Check&CPU=x86_64&OS=Linux&Product=" + kProduct
           + "&Version=" + config.ProgramVersion;
}

std::string DownloadUrl(const RUpdateConfig& config, const std::string& name, int64_t offset)
{
    return BaseUrl(config.Url) + "/Updates/?act=Download&Product=" + kProduct
           + "&OS=Linux&CPU=x86_64&FileName=" + name + "&Offset=" + std::to_string(offset);
}

RHttpsOptions OptionsOf(const RUpdateConfig& config, const std::atomic<bool>& stop)
{
    RHttpsOptions o;
    o.CAFile = config.CAFile;
    o.ConnectTimeout = config.ConnectTimeout;
    o.StallTimeout = config.StallTimeout;
    o.Stop = &stop;
    return o;
}

bool EndsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Removes the downloads of the folder (archives, their signatures and part files) but those of
// the named archive; only plain files directly in the folder, never through a link.
void TidyDownloads(const std::string& folder, const std::string& keep)
{
    std::error_code ec;
    // An error opening or stepping through the folder ends the loop quietly; tidying never fails
    // the caller.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // An empty keep removes every download in the folder.
        if (!keep.empty()
            && (name == keep || name == keep + kSignatureSuffix || name == keep + kPartSuffix))
            continue;
        if (!EndsWith(name, ".tar.gz") && !EndsWith(name, ".tar.gz.sig")
            && !EndsWith(name, kPartSuffix))
            continue;
        std::error_code ignored;
        // symlink_status does not follow links, so only regular files are removed and a link's
        // target is never touched.
        if (fs::symlink_status(it->path(), ignored).type() == fs::file_type::regular)
            fs::remove(it->path(), ignored);
    }
}

void SetNextCheck(int64_t day)
{
    Global().SetSetting("NextUpdateCheck", std::to_string(day));
}

// Size and modification time of a plain file (not a link); false when there is none.
bool PlainFile(const std::string& path, int64_t& size, int64_t& modifiedNs)
{
    struct stat st = {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    size = st.st_size;
    // Nanoseconds are combined with seconds so that the verdict cache notices a file replaced
    // within the same second.
    modifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

std::string SystemText()
{
    return std::strerror(errno);
}

// Writes a small file beside its target and renames it into place; never through a link.
bool WriteSmallFile(const std::string& path, const std::string& bytes)
{
    // Any stale temporary file is removed first, because O_EXCL refuses a name that exists and
    // O_NOFOLLOW refuses a link.
    const std::string temp = path + ".$new$";
    unlink(temp.c_str());
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // The bytes are flushed to disk before the rename, so the final name shows either the old file
    // or the complete new one.
    bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size())
              && fsync(fd) == 0;
    // close runs even after a failed write, so the descriptor is never left open.
    ok = close(fd) == 0 && ok;
    if (ok && rename(temp.c_str(), path.c_str()) == 0)
        return true;
    // On any failure the temporary file is removed and the target is left as it was.
    unlink(temp.c_str());
    return false;
}

} // namespace

const std::string& ProgramVersion()
{
    static const std::string version = TUMBRAL_VERSION;
    return version;
}

const std::string& BuiltInUpdateUrl()
{
    static const std::string url = TUMBRAL_UPDATE_URL;
    return url;
}

const std::string& BuiltInUpdateKey()
{
    static const std::string key = TUMBRAL_UPDATE_KEY;
    return key;
}

int CompareVersions(const std::string& a, const std::string& b)
{
    // "1.10" is newer than "1.9" because parts compare as numbers. When all shared parts are
    // equal, more parts count as newer: "1.2" is older than "1.2.0".
    const auto pa = Split(a, '.');
    const auto pb = Split(b, '.');
    for (size_t i = 0; i < std::min(pa.size(), pb.size()); ++i) {
        int64_t x = VersionPart(pa[i]);
        int64_t y = VersionPart(pb[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return static_cast<int>(pa.size()) - static_cast<int>(pb.size());
}

int64_t UpdateDayNumber(int year, int month, int day)
{
    // Flooring the date value gives a whole-day number on the same scale as TodayDayNumber, so the
    // two can be compared.
    return static_cast<int64_t>(std::floor(EncodeDateTime(year, month, day, 0, 0, 0, 0)));
}

int64_t TodayDayNumber()
{
    return static_cast<int64_t>(std::floor(GlobalClock().Now()));
}

std::map<std::string, std::string> ParseUpdateAnswer(const std::string& answer)
{
    std::map<std::string, std::string> items;
    // Items are separated by ","; an item without "=" is ignored, and a later key replaces an
    // earlier one. Keys and values are trimmed.
    for (const auto& item : Split(answer, ',')) {
        size_t eq = item.find('=');
        if (eq != std::string::npos)
            items[Trim(item.substr(0, eq))] = Trim(item.substr(eq + 1));
    }
    return items;
}

bool IsUpdateFileName(const std::string& name)
{
    // The length must be more than 7, so at least one character stands before ".tar.gz". Only
    // letters, digits, ".", "_" and "-" are allowed, so the name holds no "/", and ".." is refused
    // as well.
    return name.size() > 7 && name.size() <= 200 && AllOf(name, "._-") && EndsWith(name, ".tar.gz")
           && name.find("..") == std::string::npos;
}

bool ReadUpdateOffer(const std::string& answer, RUpdateOffer& offer, RUpdateError& error)
{
    // The offer is reset first, so it stays empty whenever false is returned.
    offer = {};
    auto items = ParseUpdateAnswer(answer);
    // operator[] adds missing keys as empty, so an answer without "ERROR" reads as empty here and
    // reaches the checks below.
    if (!items["ERROR"].empty()) {
        error = {"Error_UpdateServer", {Shown(items["ERROR"])}};
        return false;
    }
    const std::string& version = items["FileVersion"];
    const std::string& name = items["FileName"];
    int64_t size = 0;
    if (version.empty() || version.size() > 64 || !AllOf(version, "._-") || !IsUpdateFileName(name)
        || !ReadDecimal(items["FileSize"], size) || size < 1 || size > kMaxUpdateSize) {
        error = {"Error_UpdateAnswer", {Shown(answer)}};
        return false;
    }
    offer = {version, name, size};
    return true;
}

RUpdateConfig UpdateConfigFromSettings()
{
    TGlobal& g = Global();
    RUpdateConfig c;
    // A blank "UpdateURL" setting falls back to the URL built into the program.
    c.Url = Trim(g.GetSetting("UpdateURL"));
    if (c.Url.empty())
        c.Url = BuiltInUpdateUrl();
    c.CAFile = g.GetSetting("UpdateCAFile");
    c.ConnectTimeout = Seconds(g.GetSetting("UpdateConnectTimeout"), 15);
    c.StallTimeout = Seconds(g.GetSetting("UpdateStallTimeout"), 30);
    c.PublicKey = BuiltInUpdateKey();
    c.Folder = g.GetConfigDir(true);
    c.ProgramVersion = ProgramVersion();
    c.ProgramDir = GetProgramDir();
    return c;
}

TUpdates::TUpdates() = default;

TUpdates::~TUpdates()
{
    // m_stop tells the worker and its HTTPS transfers to stop; joining before the members go
    // ensures the thread no longer uses them.
    m_stop = true;
    if (m_worker.joinable())
        m_worker.join();
}

void TUpdates::Configure(const RUpdateConfig& config)
{
    bool noOffer;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_config = config;
        // The offer is read under the lock. RestoreSavedOffer is skipped while a run is busy, and
        // it tests again under the lock, so it only fills an empty offer.
        noOffer = m_fileName.empty();
    }
    if (noOffer && !m_busy)
        RestoreSavedOffer(config);
}

RUpdateConfig TUpdates::Config() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_config;
}

bool TUpdates::Start()
{
    // exchange sets the flag and reads its old value in one step, so of two callers only one
    // starts a run.
    if (m_busy.exchange(true))
        return false;
    try {
        // The previous worker thread has finished (m_busy was false) but still has to be joined,
        // because assigning to a joinable std::thread terminates the program.
        if (m_worker.joinable())
            m_worker.join();
        m_stop = false;
        // The configuration is copied when the run starts, so a Configure call during the run does
        // not change it.
        m_worker = std::thread([this, config = Config()] { Run(config); });
    } catch (...) {
        // When the thread cannot be created, the flag is cleared so that a later Start can try
        // again.
        m_busy = false;
        throw;
    }
    return true;
}

bool TUpdates::CheckNow()
{
    if (m_busy || m_installed)
        return false;
    // A manual check stores today as the next check day, so a failed manual run leaves the
    // automatic check due again today.
    Global().SetSetting("NextUpdateCheck", std::to_string(TodayDayNumber()));
    if (ConfigSource)
        Configure(ConfigSource());
    return Start();
}

bool TUpdates::StartIfDue()
{
    if (m_busy || m_installed)
        return false;
    if (ConfigSource)
        Configure(ConfigSource());
    if (Config().Url.empty())
        return false;
    int64_t next = 0;
    // A missing or unreadable day leaves next at 0, so the check is due.
    ReadDecimal(Trim(Global().GetSetting("NextUpdateCheck")), next);
    if (next > TodayDayNumber())
        return false;
    return Start();
}

void TUpdates::Wait()
{
    if (m_worker.joinable())
        m_worker.join();
}

std::string TUpdates::OfferedVersion() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_offeredVersion;
}

std::string TUpdates::FileName() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_fileName;
}

int64_t TUpdates::FileSize() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_fileSize;
}

int64_t TUpdates::Downloaded() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_downloaded;
}

RUpdateError TUpdates::LastError() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_error;
}

TUpdateState TUpdates::State() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_state;
}

void TUpdates::SetError(RUpdateError error)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_error = std::move(error);
}

bool TUpdates::UpdateReady()
{
    return !ReadyArchive().empty();
}

void TUpdates::InstallReady()
{
    const std::string archive = ReadyArchive();
    if (archive.empty())
        throw TTumbralException("Error_UpdateNoneReady");
    const RUpdateConfig config = Config();
    InstallUpdate(archive, {config.ProgramDir, config.PublicKey, config.Folder});
    m_installed = true;
}

TUpdates::RStatus TUpdates::Status()
{
    RStatus status;
    // m_busy is read once, so all the decisions below use the same value even if the worker
    // finishes meanwhile.
    const bool busy = m_busy;
    if (m_installed) {
        // The program on disk is newer than the one running: nothing to check before a restart.
        status.Code = "InstallUpdate_Restart";
        return status;
    }
    if (UpdateReady()) {
        status.Code = "ReadToInstall";
        status.Args = {OfferedVersion()};
        return status;
    }
    std::string version, program;
    int64_t size, downloaded;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        program = m_config.ProgramVersion;
        version = m_offeredVersion;
        size = m_fileSize;
        downloaded = m_downloaded;
        status.Reason = m_error;
    }
    // The offer counts as newer only when its version is above the running program's.
    const bool newer = !version.empty() && CompareVersions(program, version) < 0;
    // This is reached only when no verified archive is ready. A newer offer with no run active
    // therefore means the download did not complete.
    if (m_failed || (newer && !busy)) {
        // A download that ended without a ready update failed too; the reason says why.
        status.Code = "Failed";
        return status;
    }
    // States other than Failed carry no reason.
    status.Reason = {};
    if (newer && busy) {
        status.Code = "DownloadingUpdate";
        status.Args = {version};
        // Percent of the offered size: 2,500,000 of 10,000,000 bytes gives 25. It is clamped to
        // 0–100, and an unknown size gives 0.
        status.Percent =
            size > 0 ? static_cast<int>(std::clamp<int64_t>(downloaded * 100 / size, 0, 100)) : 0;
    } else if (!version.empty() && !newer) {
        // The offer is not newer than the running program.
        status.Code = "UpToDate";
        status.Args = {version};
    } else if (busy) {
        // The run is active but has no offer yet. When nothing applies, the status keeps an empty
        // code.
        status.Code = "CheckingCurrentVersion";
    }
    return status;
}

std::string TUpdates::ReadyArchive()
{
    std::string version, name;
    int64_t size;
    RUpdateConfig config;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        version = m_offeredVersion;
        name = m_fileName;
        size = m_fileSize;
        config = m_config;
    }
    // A path is returned only when no update has been installed, the offer is newer than the
    // program and ArchiveReady confirms the file and its signature.
    if (m_installed || version.empty() || CompareVersions(config.ProgramVersion, version) >= 0
        || !ArchiveReady(config, name, size))
        return {};
    return config.Folder + name;
}

bool TUpdates::ArchiveReady(const RUpdateConfig& config, const std::string& name, int64_t size)
{
    // Without a public key nothing can be verified, so no archive counts as ready.
    if (config.PublicKey.empty() || !IsUpdateFileName(name) || size < 1)
        return false;
    const std::string archive = config.Folder + name;
    int64_t archiveSize, modified, signatureSize, signatureModified;
    // The archive must be a plain file of exactly the offered size, beside a plain signature file
    // of exactly 64 bytes.
    if (!PlainFile(archive, archiveSize, modified) || archiveSize != size
        || !PlainFile(archive + kSignatureSuffix, signatureSize, signatureModified)
        || signatureSize != static_cast<int64_t>(kSignatureSize))
        return false;
    std::lock_guard<std::mutex> guard(m_verdictLock);
    RVerdict& v = m_verdict;
    // When the path, key, size and both modification times are unchanged, the cached verdict is
    // returned instead of verifying the archive again.
    if (v.Path == archive && v.Key == config.PublicKey && v.Size == archiveSize
        && v.ModifiedNs == modified && v.SignatureNs == signatureModified)
        return v.Valid;
    // The cache entry is stored as invalid first and only marked valid once VerifyUpdateArchive
    // succeeds.
    v = {archive, config.PublicKey, archiveSize, modified, signatureModified, false};
    v.Valid = VerifyUpdateArchive(archive, config.PublicKey);
    return v.Valid;
}

void TUpdates::RestoreSavedOffer(const RUpdateConfig& config)
{
    // With no global object, the saved settings cannot be read, so nothing is restored.
    if (!TGlobal::Exists())
        return;
    const std::string version = Global().GetSetting("UpdateVersion");
    const std::string name = Global().GetSetting("UpdateFileName");
    int64_t size, modified;
    // The saved offer is used only when its archive exists as a plain file of a size that can be
    // offered.
    if (version.empty() || !IsUpdateFileName(name)
        || !PlainFile(config.Folder + name, size, modified) || size < 1 || size > kMaxUpdateSize)
        return;
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_fileName.empty()) {
        m_offeredVersion = version;
        m_fileName = name;
        // The size is taken from the file on disk, not from the server.
        m_fileSize = size;
    }
}

void TUpdates::Run(RUpdateConfig config)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Progress and error are reset at the start of each run.
        m_downloaded = 0;
        m_error = {};
    }
    m_failed = false;
    bool checked = false;
    try {
        // A stop requested before the check skips the check.
        checked = !m_stop && Check(config);
        if (checked && !m_stop) {
            // A newer offer is downloaded; afterwards m_downloaded is reset so Status shows no
            // leftover progress.
            if (CompareVersions(config.ProgramVersion, OfferedVersion()) < 0) {
                Download(config);
                std::lock_guard<std::mutex> guard(m_lock);
                m_downloaded = 0;
            } else {
                // When nothing newer is offered, all earlier downloads are removed and the next
                // automatic check is set to tomorrow.
                TidyDownloads(config.Folder, {});
                SetNextCheck(TodayDayNumber() + 1);
            }
        }
    } catch (const std::exception& e) {
        // A throw after a successful check does not mark the run failed; the state below is then
        // decided by the archive's readiness.
        if (!checked)
            m_failed = true;
        SetError({"Error_UpdateStore", {Shown(e.what())}});
    }
    // A stop that left no other error is reported as stopped.
    if (m_stop && LastError().Empty())
        SetError({"Error_UpdateStopped", {}});
    // Check cleared the offer fields at the start, so a failed run brings back the offer saved by
    // an earlier session, if its archive is still on disk.
    if (m_failed) {
        try {
            RestoreSavedOffer(config);
        } catch (const std::exception&) {
            // The offer of an earlier session stays unknown; the run has failed anyway.
        }
    }

    TUpdateState state = TUpdateState::Failed;
    if (!m_failed) {
        const std::string version = OfferedVersion();
        // The state is Failed, Incomplete (no offer, or an archive not yet complete and verified),
        // UpToDate, or Ready.
        if (version.empty())
            state = TUpdateState::Incomplete;
        else if (CompareVersions(config.ProgramVersion, version) >= 0)
            state = TUpdateState::UpToDate;
        else if (ArchiveReady(config, FileName(), FileSize()))
            state = TUpdateState::Ready;
        else
            state = TUpdateState::Incomplete;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_state = state;
    }
    // m_busy is cleared last, so a caller that sees it false also sees the final state, error and
    // offer.
    m_busy = false;
}

bool TUpdates::Check(const RUpdateConfig& config)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The offer is cleared first, so a failed check leaves no offer from a previous run.
        m_offeredVersion.clear();
        m_fileName.clear();
        m_fileSize = 0;
    }
    if (m_stop)
        return false;
    RUpdateError error;
    std::string answer;
    if (config.Url.empty())
        error = {"Error_UpdateNoServer", {}};
    else if (!IsUpdateUrl(config.Url))
        error = {"Error_UpdateAddress", {Shown(config.Url)}};
    else
        HttpsGet(CheckUrl(config), OptionsOf(config, m_stop), kCheckAnswerLimit, answer, error);
    RUpdateOffer offer;
    // Only an "ERROR" answer from the server moves the next automatic check to tomorrow; network
    // failures and malformed answers leave it due.
    if (error.Empty() && !ReadUpdateOffer(answer, offer, error)
        && error.Code == "Error_UpdateServer")
        SetNextCheck(TodayDayNumber() + 1);
    if (!error.Empty()) {
        m_failed = true;
        SetError(error);
        return false;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_offeredVersion = offer.Version;
        m_fileName = offer.FileName;
        m_fileSize = offer.FileSize;
    }
    // The offer is saved so that RestoreSavedOffer can find a finished download in a later
    // session.
    Global().SetSetting("UpdateVersion", offer.Version);
    Global().SetSetting("UpdateFileName", offer.FileName);
    return true;
}

void TUpdates::Download(const RUpdateConfig& config)
{
    // Without a key the archive could never be verified, so it is not downloaded.
    if (config.PublicKey.empty()) {
        SetError({"Error_UpdateNoKey", {}});
        return;
    }
    const std::string name = FileName();
    const int64_t size = FileSize();
    const std::string target = config.Folder + name;
    // An archive that is already complete and verified is not fetched again.
    if (ArchiveReady(config, name, size)) {
        SetNextCheck(TodayDayNumber() + 1);
        return;
    }
    // Downloads of earlier offers are of no more use.
    TidyDownloads(config.Folder, name);
    const std::string part = target + kPartSuffix;
    // Without O_TRUNC the bytes already downloaded are kept for resuming. O_NOFOLLOW refuses a
    // link, and the S_ISREG check below refuses anything else that is not a plain file.
    int fd = open(part.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    struct stat st = {};
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        SetError({"Error_UpdateStore", {part + ": " + SystemText()}});
        if (fd >= 0)
            close(fd);
        return;
    }
    // The download resumes at the part file's size: a 4,194,304-byte part of a 10,000,000-byte
    // archive requests Offset=4194304.
    int64_t offset = st.st_size;
    if (offset > size) {
        // Not a beginning of this archive: start again.
        if (ftruncate(fd, 0) != 0) {
            SetError({"Error_UpdateStore", {part + ": " + SystemText()}});
            close(fd);
            return;
        }
        offset = 0;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_downloaded = offset;
    }
    bool overflow = false, writeFailed = false;
    // Each pass requests the rest of the archive from the current offset. The server may send
    // less, so passes repeat until the size is reached, a stop is requested or an error occurs.
    while (offset < size && !m_stop) {
        int64_t written = 0;
        std::string head; // the first bytes, held back until they show an "ERROR" answer
        bool headDone = false, errorAnswer = false;
        auto write = [&](const char* data, size_t n) {
            // No byte is written past the offered size; the first chunk that would go past it
            // aborts the download.
            if (offset + written + static_cast<int64_t>(n) > size) {
                overflow = true;
                return false;
            }
            while (n > 0) {
                // pwrite writes at an absolute position, so the file offset is never moved. EINTR
                // is retried, and a write of 0 bytes counts as a failure.
                ssize_t w = pwrite(fd, data, n, offset + written);
                if (w < 0 && errno == EINTR)
                    continue;
                if (w <= 0) {
                    writeFailed = true;
                    return false;
                }
                data += w;
                n -= static_cast<size_t>(w);
                written += w;
            }
            std::lock_guard<std::mutex> guard(m_lock);
            // Progress is published after each chunk, for Status to read.
            m_downloaded = offset + written;
            return true;
        };
        auto sink = [&](const char* data, size_t n) {
            if (errorAnswer) {
                // An error answer is collected up to 512 bytes for the message; returning false
                // then ends the transfer.
                head.append(data, std::min<size_t>(n, 512));
                return head.size() < 512;
            }
            if (!headDone) {
                // The first 5 bytes are held back until it is clear whether they spell "ERROR",
                // which a server sends in place of data.
                size_t take = std::min(n, 5 - head.size());
                head.append(data, take);
                data += take;
                n -= take;
                if (head.size() < 5)
                    return true;
                headDone = true;
                if (head == "ERROR") {
                    errorAnswer = true;
                    return true;
                }
                // They were not an error answer, so the held-back bytes are written as archive
                // data before the rest of the chunk.
                if (!write(head.data(), head.size()))
                    return false;
            }
            // After the head has been handled, every chunk is written directly.
            return n == 0 || write(data, n);
        };
        RUpdateError error;
        bool ok = HttpsGetStream(
            DownloadUrl(config, name, offset), OptionsOf(config, m_stop), sink, error);
        // A successful answer shorter than 5 bytes never released its head, so those bytes are
        // written here.
        if (ok && !headDone && !head.empty())
            ok = write(head.data(), head.size());
        // The offset advances only by the bytes actually written in this pass.
        offset += written;
        if (overflow) {
            // A part that would grow past the offered size cannot be the start of this archive, so
            // it is deleted.
            close(fd);
            unlink(part.c_str());
            SetError({"Error_UpdateTooLarge", {name, std::to_string(size)}});
            return;
        }
        // A write failure takes precedence over a server error answer, which takes precedence over
        // a successful but empty answer.
        if (writeFailed)
            error = {"Error_UpdateStore", {part + ": " + SystemText()}};
        else if (errorAnswer)
            error = {"Error_UpdateServer", {Shown(head)}};
        else if (ok && written == 0)
            error = {"Error_UpdateEmptyBlock", {name, std::to_string(offset)}};
        // An empty answer would otherwise repeat the same request forever, so it ends the loop
        // like any other error.
        if (!error.Empty()) {
            SetError(error);
            break;
        }
    }
    // The data is flushed before the signature check, and the descriptor is closed whether or not
    // that succeeds.
    bool synced = fdatasync(fd) == 0;
    close(fd);
    // An unfinished part, after a stop or an error, is kept so that the next run resumes it.
    if (offset < size)
        return;
    if (!synced) {
        SetError({"Error_UpdateStore", {part + ": " + SystemText()}});
        return;
    }
    // Its errors are reported through SetError; Run then finds the archive not ready and reports
    // Incomplete.
    FetchSignature(config, name, part);
}

bool TUpdates::FetchSignature(const RUpdateConfig& config,
                              const std::string& name,
                              const std::string& part)
{
    const std::string target = config.Folder + name;
    RUpdateError error;
    std::string signature;
    // The signature is fetched from offset 0, limited to 1 KiB.
    if (!HttpsGet(DownloadUrl(config, name + kSignatureSuffix, 0),
                  OptionsOf(config, m_stop),
                  kSignatureAnswerLimit,
                  signature,
                  error)) {
        SetError(error);
        return false;
    }
    // rfind at position 0 tests whether the answer begins with "ERROR".
    if (signature.rfind("ERROR", 0) == 0) {
        SetError({"Error_UpdateServer", {Shown(signature)}});
        return false;
    }
    if (signature.size() != kSignatureSize) {
        SetError({"Error_UpdateSignature", {name}});
        return false;
    }
    // The part file is verified before it gets its final name, so an unverified archive never sits
    // under that name.
    if (!VerifyUpdateSignature(part, signature, config.PublicKey, &error)) {
        // A complete archive with a wrong signature is never resumed: it is fetched anew.
        unlink(part.c_str());
        // A signature error from the verifier is kept as it is; any other error is reported as a
        // signature error naming the archive.
        SetError(error.Code == "Error_UpdateSignature"
                     ? error
                     : RUpdateError{"Error_UpdateSignature", {name}});
        return false;
    }
    // The signature is written before the archive is renamed, so the archive appears under its
    // final name only after its signature file exists beside it.
    if (!WriteSmallFile(target + kSignatureSuffix, signature)
        || rename(part.c_str(), target.c_str()) != 0) {
        SetError({"Error_UpdateStore", {target + ": " + SystemText()}});
        return false;
    }
    return true;
}
