// Verifying, unpacking and installing an update archive. Everything runs in-process (libsodium,
// libarchive, the file system calls): no shell and no external program sees a name that came
// from an archive or a server.
#include "core/common/TumbralTranslate.h"
#include "core/common/uTumbralException.h"
#include "core/shell/uUpdates.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

// Name of the program file that InstallUpdate requires as a plain file directly inside the top
// folder. CopyIntoProgram keeps one previous copy of it under this name plus "_Old".
const char* const kUpdateExecutable = "tumbral";
// Every archive entry must start with this folder, and its own entry must be a folder.
// CopyIntoProgram strips it and the following slash to get a path relative to the program folder.
const char* const kUpdateTopFolder = "Tumbral-2023";

namespace {

// Suffix of a temporary written beside its target before the rename into place. A leftover from an
// earlier try is removed first by RemoveLeftover.
const char* const kNewSuffix = ".$update$";
// Suffix under which an existing target is moved aside while renaming. These backups are unlinked
// only after the journal commits.
const char* const kOldSuffix = ".$old$";
// Cap on the number of headers CheckEntries reads. It is counted before an entry is examined, so
// the root "./" entry and repeated folders count too.
constexpr size_t kMaxEntries = 100000;

// A read-only memory map of a whole plain file.
class TMappedFile
{
public:
    // On any failure (open fails, not a regular file, empty, or mmap fails), Data() stays null and
    // Size() stays zero, so callers test Data() instead of catching. The descriptor is closed
    // right away because the mapping stays valid without it.
    explicit TMappedFile(const std::string& path)
    {
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        struct stat st = {};
        // An empty file is left unmapped, since mmap refuses a length of zero; VerifyMapped then
        // reports it as unreadable.
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
            void* p = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (p != MAP_FAILED) {
                m_data = static_cast<const unsigned char*>(p);
                m_size = static_cast<size_t>(st.st_size);
            }
        }
        close(fd);
    }

    ~TMappedFile()
    {
        if (m_data)
            munmap(const_cast<unsigned char*>(m_data), m_size);
    }

    // Copying is deleted so that exactly one object unmaps a given mapping.
    TMappedFile(const TMappedFile&) = delete;
    TMappedFile& operator=(const TMappedFile&) = delete;

    const unsigned char* Data() const { return m_data; }

    size_t Size() const { return m_size; }

private:
    const unsigned char* m_data = nullptr;
    size_t m_size = 0;
};

// Only exactly 2 * crypto_sign_PUBLICKEYBYTES hex characters (64 for libsodium's 32-byte key) pass
// the length test, so an empty or padded string fails before decoding. With no ignore set, any
// non-hex character stops decoding, and the short decoded length then makes the result false.
bool ReadPublicKey(const std::string& hex, unsigned char (&key)[crypto_sign_PUBLICKEYBYTES])
{
    size_t length = 0;
    return hex.size() == 2 * crypto_sign_PUBLICKEYBYTES
           && sodium_hex2bin(key, sizeof key, hex.data(), hex.size(), nullptr, &length, nullptr)
                  == 0
           && length == sizeof key;
}

// Checks a detached signature over the whole mapped file. The order of checks decides which error
// the caller gets: library start, then key, then readability, then signature. The error pointer
// may be null, in which case only the bool reports.
bool VerifyMapped(const TMappedFile& file,
                  const std::string& signature,
                  const std::string& publicKey,
                  const std::string& shownName,
                  RUpdateError* error)
{
    auto fail = [&](RUpdateError e) {
        if (error)
            *error = std::move(e);
        return false;
    };
    if (sodium_init() < 0)
        return fail({"Error_UpdateSignature", {shownName}});
    unsigned char key[crypto_sign_PUBLICKEYBYTES];
    if (!ReadPublicKey(publicKey, key))
        return fail({"Error_UpdateNoKey", {}});
    if (!file.Data())
        return fail({"Error_UpdateUnreadable", {shownName}});
    // The signature is raw bytes of exactly crypto_sign_BYTES (64). A wrong length is reported as
    // a bad signature and is never passed to verification.
    if (signature.size() != crypto_sign_BYTES
        || crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                       file.Data(),
                                       file.Size(),
                                       key)
               != 0)
        return fail({"Error_UpdateSignature", {shownName}});
    return true;
}

// The file must be regular and exactly crypto_sign_BYTES long, so a hex-encoded or
// newline-terminated signature is refused. A short read also gives false. The signature string may
// already be resized when false is returned.
bool ReadSignatureFile(const std::string& path, std::string& signature)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st = {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == crypto_sign_BYTES;
    if (ok) {
        signature.resize(crypto_sign_BYTES);
        ok = read(fd, signature.data(), signature.size()) == static_cast<ssize_t>(signature.size());
    }
    close(fd);
    return ok;
}

// ---- the archive's entries ----

enum class TEntryKind
{
    Folder,
    File,
    Link
};

struct REntry
{
    std::string Path; // normalised, starting with the top folder
    TEntryKind Kind = TEntryKind::File;
    // The link's target exactly as stored in the archive; it stays empty for folders and files.
    std::string LinkTarget;
};

// A fault of the archive; its text is a translated reason.
struct TArchiveFault
{
    std::string Reason;
};

// Throws instead of returning, so checks deep inside CheckEntries and Extract unwind straight to
// InstallUpdate. There the work folder is removed and Reason is wrapped. The text is translated at
// the point of the throw.
[[noreturn]] void Fault(const std::string& code, const std::vector<std::string>& args = {})
{
    throw TArchiveFault{TumbralFormat(Translate(code), args)};
}

// Splits on '/' and drops empty parts and ".", so "a//./b/" gives {"a","b"}. ".." is kept for
// callers to judge. The loop runs while pos <= size so that a final part with no trailing slash is
// still taken; an empty path gives an empty vector.
std::vector<std::string> Components(const std::string& path)
{
    std::vector<std::string> parts;
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string::npos)
            end = path.size();
        std::string part = path.substr(pos, end - pos);
        if (!part.empty() && part != ".")
            parts.push_back(part);
        pos = end + 1;
    }
    return parts;
}

// Joins the first count parts with '/'. For {"a","b","c"}, count 2 gives "a/b" and count 0 gives
// "". Callers use it to name each ancestor of a path.
std::string Join(const std::vector<std::string>& parts, size_t count)
{
    std::string out;
    for (size_t i = 0; i < count; ++i)
        out += (i ? "/" : "") + parts[i];
    return out;
}

// The entry's path checked and normalised; empty for the "./" entry of the archive's root.
std::string EntryPath(const char* raw)
{
    if (!raw)
        Fault("Error_UpdateEntryName", {""});
    std::string path = raw;
    // Every leading "./" is stripped, so "././X/y" becomes "X/y" before the checks below.
    while (path.rfind("./", 0) == 0)
        path.erase(0, 2);
    if (path.empty() || path == ".")
        return {};
    if (path[0] == '/')
        Fault("Error_UpdateEntryName", {raw});
    auto parts = Components(path);
    // Any ".." part is refused, even one whose path would stay inside the top folder.
    for (const auto& p : parts)
        if (p == "..")
            Fault("Error_UpdateEntryName", {raw});
    if (parts.empty() || parts[0] != kUpdateTopFolder)
        Fault("Error_UpdateTopFolder", {raw, kUpdateTopFolder});
    // Rejoining the parts yields the normalised form. For example, "./T/bin//./tool", with T the
    // top folder, becomes "T/bin/tool". The checker and the extractor both rely on getting this
    // same key.
    return Join(parts, parts.size());
}

struct TArchiveReader
{
    archive* A = nullptr;

    // Only the gzip filter and the tar format are enabled, so any other compression or format
    // fails at open or at the first header.
    TArchiveReader(const unsigned char* data, size_t size)
    {
        A = archive_read_new();
        if (!A)
            Fault("Error_UpdateArchive", {"archive_read_new"});
        archive_read_support_filter_gzip(A);
        archive_read_support_format_tar(A);
        if (archive_read_open_memory(A, data, size) != ARCHIVE_OK)
            Fault("Error_UpdateArchive", {archive_error_string(A) ? archive_error_string(A) : ""});
    }

    ~TArchiveReader() { archive_read_free(A); }

    TArchiveReader(const TArchiveReader&) = delete;
    TArchiveReader& operator=(const TArchiveReader&) = delete;

    // The next entry, or null at the end; a damaged archive is a fault.
    archive_entry* Next()
    {
        archive_entry* e = nullptr;
        // Any result other than ARCHIVE_OK or ARCHIVE_EOF, including ARCHIVE_WARN, is turned into
        // a fault.
        int rc = archive_read_next_header(A, &e);
        if (rc == ARCHIVE_EOF)
            return nullptr;
        if (rc != ARCHIVE_OK)
            Fault("Error_UpdateArchive", {archive_error_string(A) ? archive_error_string(A) : ""});
        return e;
    }
};

// Reads every entry and checks it: inside the one top folder, no "..", no absolute path, only
// folders, files and links that stay inside the top folder, no set-id bits, at most 1 GiB.
// Nothing is written. The list is sorted so that a folder comes before what it holds.
std::vector<REntry> CheckEntries(const TMappedFile& file)
{
    TArchiveReader reader(file.Data(), file.Size());
    // Keyed by normalised path, so two raw names that normalise alike are caught as duplicates.
    std::map<std::string, REntry> entries;
    // Running sum of the declared sizes of regular files only; Extract enforces its own cap on the
    // bytes actually delivered.
    int64_t total = 0;
    size_t count = 0;
    while (archive_entry* e = reader.Next()) {
        if (++count > kMaxEntries)
            Fault("Error_UpdateTooManyEntries", {std::to_string(kMaxEntries)});
        const char* raw = archive_entry_pathname(e);
        std::string path = EntryPath(raw);
        const mode_t type = archive_entry_filetype(e);
        // The archive's root entry is only allowed as a folder, and it is not kept.
        if (path.empty()) {
            if (type != AE_IFDIR)
                Fault("Error_UpdateEntryName", {raw});
            continue;
        }
        // Hard links are refused outright, because their target names another entry rather than
        // content.
        if (archive_entry_hardlink(e))
            Fault("Error_UpdateEntryKind", {raw});
        if (archive_entry_mode(e) & (S_ISUID | S_ISGID))
            Fault("Error_UpdateEntrySetId", {raw});
        REntry entry{path, TEntryKind::File, {}};
        if (type == AE_IFDIR) {
            entry.Kind = TEntryKind::Folder;
        } else if (type == AE_IFLNK) {
            entry.Kind = TEntryKind::Link;
            const char* target = archive_entry_symlink(e);
            entry.LinkTarget = target ? target : "";
        } else if (type == AE_IFREG) {
            // A negative declared size counts as zero. The cap is checked against the running sum:
            // with a cap of 1000, sizes of 600 and then 500 fault at the second entry.
            total += std::max<int64_t>(archive_entry_size(e), 0);
            if (total > kMaxUpdateSize)
                Fault("Error_UpdateTooBig", {std::to_string(kMaxUpdateSize)});
        } else {
            // Any type other than folder, file or link (devices, fifos, sockets) is refused.
            Fault("Error_UpdateEntryKind", {raw});
        }
        if (path == kUpdateTopFolder && entry.Kind != TEntryKind::Folder)
            Fault("Error_UpdateTopFolder", {raw, kUpdateTopFolder});
        // A folder named twice is accepted and its first entry kept; any other repeat is a fault.
        auto it = entries.find(path);
        if (it != entries.end()) {
            // Only a folder may be named twice.
            if (it->second.Kind != TEntryKind::Folder || entry.Kind != TEntryKind::Folder)
                Fault("Error_UpdateEntryTwice", {raw});
            continue;
        }
        entries.emplace(path, std::move(entry));
    }

    // Folders the archive names only through what they hold.
    std::vector<std::string> implicit;
    // For "T/a/b/f", the ancestors "T", "T/a" and "T/a/b" are added as folders where no entry
    // names them. They are gathered first and inserted after the loop, and emplace ignores
    // repeats.
    for (const auto& [path, entry] : entries) {
        const auto parts = Components(path);
        for (size_t n = 1; n < parts.size(); ++n)
            if (!entries.count(Join(parts, n)))
                implicit.push_back(Join(parts, n));
    }
    for (const auto& path : implicit)
        entries.emplace(path, REntry{path, TEntryKind::Folder, {}});

    auto kindOf = [&](const std::string& path) -> const REntry* {
        auto it = entries.find(path);
        return it == entries.end() ? nullptr : &it->second;
    };
    // Because implicit folders were added only where no entry existed, an ancestor that is a file
    // or link entry is still found here and faults. For example, link "T/a" together with file
    // "T/a/x" is refused.
    for (const auto& [path, entry] : entries) {
        const auto parts = Components(path);
        // Nothing may sit under a file or a link.
        for (size_t n = 1; n < parts.size(); ++n) {
            const REntry* up = kindOf(Join(parts, n));
            if (up && up->Kind != TEntryKind::Folder)
                Fault("Error_UpdateEntryName", {path});
        }
        if (entry.Kind != TEntryKind::Link)
            continue;
        // The target is walked by name; it may not leave the top folder nor pass through
        // another link (whose own target would decide where it leads).
        if (entry.LinkTarget.empty() || entry.LinkTarget[0] == '/')
            Fault("Error_UpdateLink", {path, entry.LinkTarget});
        // The walk starts in the link's own folder. For link "T/bin/l" with target "../lib/x": at
        // is [T, bin], ".." gives [T], then [T, lib], then [T, lib, x].
        std::vector<std::string> at(parts.begin(), parts.end() - 1);
        const auto steps = Components(entry.LinkTarget);
        for (size_t i = 0; i < steps.size(); ++i) {
            if (steps[i] == "..") {
                // A ".." while at holds only the top folder would leave it, so it is refused.
                if (at.size() <= 1)
                    Fault("Error_UpdateLink", {path, entry.LinkTarget});
                at.pop_back();
            } else {
                at.push_back(steps[i]);
            }
            const REntry* through = kindOf(Join(at, at.size()));
            // Only intermediate steps may not be links; the final step may name a link. Only names
            // that are entries of this archive are known here.
            if (i + 1 < steps.size() && through && through->Kind == TEntryKind::Link)
                Fault("Error_UpdateLink", {path, entry.LinkTarget});
        }
    }

    std::vector<REntry> list;
    for (auto& [path, entry] : entries)
        list.push_back(entry);
    // "a" < "a/b" by components, so folders are made before their contents.
    std::sort(list.begin(), list.end(), [](const REntry& x, const REntry& y) {
        return Components(x.Path) < Components(y.Path);
    });
    return list;
}

// Errors from create_directories are ignored. Success is judged by whether the path is now a real
// folder, and symlink_status makes a link to a folder count as failure. A folder that already
// exists passes.
void MakeFolders(const std::string& path)
{
    std::error_code ec;
    fs::create_directories(path, ec);
    if (!fs::is_directory(fs::symlink_status(path)))
        Fault("Error_UpdateWrite", {path, ec.message()});
}

// pwrite at the explicit offset places each block where libarchive says it belongs, which leaves
// gaps for sparse files. Short writes continue, EINTR retries, and a zero or negative result is a
// fault.
void WriteAll(int fd, const char* data, size_t size, int64_t offset, const std::string& path)
{
    while (size > 0) {
        ssize_t w = pwrite(fd, data, size, offset);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            Fault("Error_UpdateWrite", {path, std::strerror(errno)});
        data += w;
        size -= static_cast<size_t>(w);
        offset += w;
    }
}

// Files of an update are readable by everyone and writable only by the owner.
mode_t FileMode(mode_t mode)
{
    // Group and other write bits are dropped and read bits are always added, while execute bits
    // are kept. For example, 0700 becomes 0744, 0600 becomes 0644, and 0777 becomes 0755.
    return (mode & 0755) | 0644;
}

// Unpacks the checked archive into the folder (which is fresh and private).
void Extract(const TMappedFile& file, const std::string& folder)
{
    // This is a second pass over the same mapping that CheckEntries accepted. It runs names
    // through EntryPath again so each output path matches the checked key, and the root entry is
    // skipped.
    TArchiveReader reader(file.Data(), file.Size());
    int64_t total = 0;
    while (archive_entry* e = reader.Next()) {
        const std::string path = EntryPath(archive_entry_pathname(e));
        if (path.empty())
            continue;
        const std::string out = folder + "/" + path;
        const mode_t type = archive_entry_filetype(e);
        if (type == AE_IFDIR) {
            MakeFolders(out);
            continue;
        }
        // Parent folders are made for every link and file, because an archive may name a folder
        // only through its contents.
        MakeFolders(fs::path(out).parent_path().string());
        if (type == AE_IFLNK) {
            // Links are created with the stored target, which CheckEntries has already walked and
            // confined to the top folder.
            if (symlink(archive_entry_symlink(e), out.c_str()) != 0)
                Fault("Error_UpdateWrite", {out, std::strerror(errno)});
            continue;
        }
        // O_EXCL with O_NOFOLLOW makes open fail on any existing name, including a link made
        // earlier in this pass. Nothing outside the folder is written through it.
        int fd = open(out.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      FileMode(archive_entry_perm(e)));
        if (fd < 0)
            Fault("Error_UpdateWrite", {out, std::strerror(errno)});
        try {
            const void* block;
            size_t size;
            la_int64_t offset;
            int rc;
            while ((rc = archive_read_data_block(reader.A, &block, &size, &offset)) == ARCHIVE_OK) {
                // Counts the bytes actually delivered, independent of the sizes declared in the
                // headers.
                total += static_cast<int64_t>(size);
                if (total > kMaxUpdateSize)
                    Fault("Error_UpdateTooBig", {std::to_string(kMaxUpdateSize)});
                WriteAll(fd, static_cast<const char*>(block), size, offset, out);
            }
            if (rc != ARCHIVE_EOF)
                Fault("Error_UpdateArchive",
                      {archive_error_string(reader.A) ? archive_error_string(reader.A) : ""});
            // A sparse file's hole at its end still counts towards its size.
            if (ftruncate(fd, archive_entry_size(e)) != 0)
                Fault("Error_UpdateWrite", {out, std::strerror(errno)});
        } catch (...) {
            // The descriptor is closed before rethrowing. The partial file is left for
            // InstallUpdate's RemoveTree.
            close(fd);
            throw;
        }
        // A failure at close can report a write error that was deferred, so it is a fault too.
        if (close(fd) != 0)
            Fault("Error_UpdateWrite", {out, std::strerror(errno)});
    }
}

void RemoveTree(const std::string& path)
{
    std::error_code ec;
    // Errors are ignored; this runs only as cleanup.
    fs::remove_all(path, ec);
}

bool Exists(const std::string& path, struct stat& st)
{
    // lstat reports a link itself, so even a dangling link counts as existing.
    return lstat(path.c_str(), &st) == 0;
}

bool Exists(const std::string& path)
{
    struct stat st = {};
    return Exists(path, st);
}

// Every change to the program folder, so that a failure can take each back in reverse.
class TJournal
{
public:
    // Any step not committed is undone here. A Fault thrown out of CopyIntoProgram therefore rolls
    // the program folder back during unwinding.
    ~TJournal() { Undo(); }

    // rmdir only removes an empty folder, so a created folder goes away only once the undo has
    // emptied it.
    void Created(const std::string& folder) { m_steps.push_back({Step::Folder, folder, {}}); }

    void Written(const std::string& file) { m_steps.push_back({Step::Temporary, file, {}}); }

    // The step is recorded only after rename succeeds, so Undo never reverses a rename that did
    // not happen.
    void Rename(const std::string& from, const std::string& to)
    {
        if (rename(from.c_str(), to.c_str()) != 0)
            Fault("Error_UpdateWrite", {to, std::strerror(errno)});
        m_steps.push_back({Step::Renamed, from, to});
    }

    void Commit() { m_steps.clear(); }

    // Steps are reversed newest first. In CopyIntoProgram the renames come last, so they are
    // undone first: a new file goes back to its temporary name and the old one back to its own.
    // Then temporaries are unlinked before the folders that hold them are removed. Errors here are
    // ignored.
    void Undo()
    {
        for (auto it = m_steps.rbegin(); it != m_steps.rend(); ++it) {
            switch (it->kind) {
            case Step::Renamed:
                rename(it->to.c_str(), it->path.c_str());
                break;
            case Step::Temporary:
                unlink(it->path.c_str());
                break;
            case Step::Folder:
                rmdir(it->path.c_str());
                break;
            }
        }
        m_steps.clear();
    }

private:
    struct Step
    {
        enum Kind
        {
            Folder,
            Temporary,
            Renamed
        } kind;

        // path is the first name (the folder, the temporary, or the rename source); to is only
        // used by renames.
        std::string path, to;
    };

    std::vector<Step> m_steps;
};

void CopyFile(const std::string& from, const std::string& to)
{
    // O_NOFOLLOW makes a link at the source fail; CopyIntoProgram handles links separately.
    int in = open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st = {};
    if (in < 0 || fstat(in, &st) != 0) {
        if (in >= 0)
            close(in);
        Fault("Error_UpdateWrite", {from, std::strerror(errno)});
    }
    int out = open(
        to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, FileMode(st.st_mode));
    if (out < 0) {
        close(in);
        Fault("Error_UpdateWrite", {to, std::strerror(errno)});
    }
    try {
        // A 64 KiB buffer on the stack.
        char buffer[1 << 16];
        int64_t offset = 0;
        while (true) {
            ssize_t n = read(in, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                Fault("Error_UpdateWrite", {from, std::strerror(errno)});
            if (n == 0)
                break;
            WriteAll(out, buffer, static_cast<size_t>(n), offset, to);
            offset += n;
        }
        // The content is on the disk before the name points at it.
        if (fsync(out) != 0)
            Fault("Error_UpdateWrite", {to, std::strerror(errno)});
    } catch (...) {
        close(in);
        close(out);
        throw;
    }
    close(in);
    if (close(out) != 0)
        Fault("Error_UpdateWrite", {to, std::strerror(errno)});
}

// Removes a leftover temporary of an earlier try (a file or a link only).
void RemoveLeftover(const std::string& path)
{
    struct stat st = {};
    if (!Exists(path, st))
        return;
    // A missing name is fine. A leftover folder cannot be unlinked and is a fault.
    if (S_ISDIR(st.st_mode) || unlink(path.c_str()) != 0)
        Fault("Error_UpdateWrite", {path, std::strerror(errno)});
}

// Copies the unpacked top folder into the program folder: every file is written beside its
// target first, then all are renamed into place; on a failure every step is taken back.
void CopyIntoProgram(const std::vector<REntry>& entries,
                     const std::string& unpacked,
                     const std::string& programDir)
{
    const std::string top = std::string(kUpdateTopFolder) + "/";
    // Turns "T/bin/x" into "bin/x". programDir always ends in a slash (WithSlash), so the sum is
    // "<dir>/bin/x".
    auto relative = [&](const REntry& e) { return e.Path.substr(top.size()); };
    TJournal journal;
    std::vector<std::pair<std::string, std::string>> placed; // temporary, target
    for (const auto& e : entries) {
        // The top folder itself maps onto the program folder, whose existence CheckProgramFolder
        // has already checked.
        if (e.Path == kUpdateTopFolder)
            continue;
        const std::string from = unpacked + "/" + e.Path;
        const std::string to = programDir + relative(e);
        if (e.Kind == TEntryKind::Folder) {
            // Existing folders are kept and not journaled, so Undo removes only folders this run
            // made.
            if (!Exists(to)) {
                if (mkdir(to.c_str(), 0755) != 0)
                    Fault("Error_UpdateWrite", {to, std::strerror(errno)});
                journal.Created(to);
            }
            continue;
        }
        // The temporary sits beside its target so the later rename stays within one file system,
        // where rename can replace a name in a single step.
        const std::string temp = to + kNewSuffix;
        RemoveLeftover(temp);
        if (e.Kind == TEntryKind::Link) {
            if (symlink(e.LinkTarget.c_str(), temp.c_str()) != 0)
                Fault("Error_UpdateWrite", {temp, std::strerror(errno)});
            journal.Written(temp);
        } else {
            // Recorded before copying, so a temporary that is only partly written is unlinked on
            // failure.
            journal.Written(temp);
            CopyFile(from, temp);
        }
        placed.emplace_back(temp, to);
    }

    // Every file is written before the first rename. A failed copy therefore leaves only
    // temporaries and new folders, both undone by the journal.
    const std::string executable = programDir + kUpdateExecutable;
    const std::string old = executable + "_Old";
    std::vector<std::string> backups;
    if (Exists(old)) {
        // Any older "_Old" copy is moved aside, and the current executable takes its place. When
        // the placed loop reaches the executable's own entry, nothing exists at that name any
        // more, so it gets no extra backup.
        journal.Rename(old, old + kOldSuffix);
        backups.push_back(old + kOldSuffix);
    }
    if (Exists(executable))
        journal.Rename(executable, old);
    for (const auto& [temp, to] : placed) {
        if (Exists(to)) {
            journal.Rename(to, to + kOldSuffix);
            backups.push_back(to + kOldSuffix);
        }
        journal.Rename(temp, to);
    }
    // Both names get 0755 when they are regular files. Exists uses lstat, so a link of either name
    // is left as it is.
    for (const std::string& name : {std::string(kUpdateExecutable), std::string("Tumbral")}) {
        struct stat st = {};
        const std::string path = programDir + name;
        if (Exists(path, st) && S_ISREG(st.st_mode) && chmod(path.c_str(), 0755) != 0)
            Fault("Error_UpdateWrite", {path, std::strerror(errno)});
    }
    // After commit nothing is rolled back; backups are unlinked and errors there are ignored.
    journal.Commit();
    for (const auto& b : backups)
        unlink(b.c_str());
}

// The program folder must take the archive's entries: a folder where a folder goes (never a
// link), no folder where a file goes.
void CheckProgramFolder(const std::vector<REntry>& entries, const std::string& programDir)
{
    struct stat st = {};
    // stat follows links, so the program folder may itself be reached through a link.
    if (stat(programDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        Fault("Error_UpdateProgramDir", {programDir});
    const std::string top = std::string(kUpdateTopFolder) + "/";
    for (const auto& e : entries) {
        if (e.Path == kUpdateTopFolder)
            continue;
        const std::string to = programDir + e.Path.substr(top.size());
        // Targets that do not exist yet are fine. Exists uses lstat, so an existing link where the
        // archive has a folder counts as not a folder and conflicts.
        if (!Exists(to, st))
            continue;
        bool folder = S_ISDIR(st.st_mode);
        if ((e.Kind == TEntryKind::Folder) != folder)
            Fault("Error_UpdateConflict", {to});
    }
}

std::string WithSlash(std::string path)
{
    // An empty path becomes "/".
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

} // namespace

// Only the file's last path component is shown in errors. A missing or empty file gives
// Error_UpdateUnreadable, unless the key check fails first.
bool VerifyUpdateSignature(const std::string& file,
                           const std::string& signature,
                           const std::string& publicKey,
                           RUpdateError* error)
{
    TMappedFile mapped(file);
    return VerifyMapped(mapped, signature, publicKey, fs::path(file).filename().string(), error);
}

bool VerifyUpdateArchive(const std::string& archive,
                         const std::string& publicKey,
                         RUpdateError* error)
{
    std::string signature;
    // The signature is read from the archive's path plus ".sig". A missing or wrongly sized
    // signature file is reported as a bad signature.
    if (!ReadSignatureFile(archive + ".sig", signature)) {
        if (error)
            *error = {"Error_UpdateSignature", {fs::path(archive).filename().string()}};
        return false;
    }
    return VerifyUpdateSignature(archive, signature, publicKey, error);
}

void InstallUpdate(const std::string& archive, const RInstallTarget& target)
{
    const std::string shown = fs::path(archive).filename().string();
    const std::string programDir = WithSlash(target.ProgramDir);
    std::string unpacked;
    try {
        // The archive is mapped once: what is unpacked is exactly what was verified.
        TMappedFile file(archive);
        std::string signature;
        RUpdateError error;
        if (!ReadSignatureFile(archive + ".sig", signature))
            Fault("Error_UpdateSignature", {shown});
        if (!VerifyMapped(file, signature, target.PublicKey, shown, &error))
            Fault(error.Code, error.Args);
        const auto entries = CheckEntries(file);
        const auto exe = std::find_if(entries.begin(), entries.end(), [](const REntry& e) {
            return e.Path == std::string(kUpdateTopFolder) + "/" + kUpdateExecutable
                   && e.Kind == TEntryKind::File;
        });
        if (exe == entries.end())
            Fault("Error_UpdateNoProgram", {kUpdateExecutable});
        CheckProgramFolder(entries, programDir);

        // mkdtemp replaces the trailing XXXXXX and creates the folder with mode 0700. It needs a
        // writable, NUL-terminated buffer, hence the vector.
        std::string work = WithSlash(target.WorkFolder) + "update-XXXXXX";
        std::vector<char> name(work.begin(), work.end());
        name.push_back('\0');
        if (!mkdtemp(name.data()))
            Fault("Error_UpdateWrite", {work, std::strerror(errno)});
        // Set only once the folder exists, so the handlers below know whether there is anything to
        // remove.
        unpacked = name.data();
        Extract(file, unpacked);
        CopyIntoProgram(entries, unpacked, programDir);
    } catch (const TArchiveFault& fault) {
        if (!unpacked.empty())
            RemoveTree(unpacked);
        throw TTumbralException("Error_UpdateFailed", {shown, fault.Reason});
    } catch (const std::exception& e) {
        if (!unpacked.empty())
            RemoveTree(unpacked);
        throw TTumbralException("Error_UpdateFailed", {shown, e.what()});
    }
    // On success the unpacked copy is removed as well; the program folder now holds the files.
    RemoveTree(unpacked);
}
