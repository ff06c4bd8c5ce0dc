/*
 * Helpers for naming and writing project files: cleaning and suggesting names, comparing two paths
 * by the file they reach, refusing names that cannot be written, and replacing a file's content
 * through a temporary file and a rename. The POSIX calls work on raw paths, and write errors
 * surface as std::system_error carrying the file name.
 */
#include "core/common/uFileNames.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string CleanFileName(const std::string& name)
{
    static constexpr std::string_view kRemoved = "!#$%&()*/\\^?@\"";
    std::string result;
    result.reserve(name.size());
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Dropping every byte at or above 0x80 removes all bytes of a multi-byte character and
        // never leaves part of one.
        if (byte >= 0x80 || kRemoved.find(c) != std::string_view::npos)
            continue;
        result += c;
    }
    return result;
}

std::string ProjectFileSuggestion(const std::string& systemNumber, const std::string& systemName)
{
    if (systemNumber.empty())
        return systemName;
    if (systemName.empty())
        return systemNumber;
    return systemNumber + "-" + systemName;
}

bool IsSameFile(const std::string& a, const std::string& b)
{
    struct stat sa = {}, sb = {};
    // stat follows links, so a link and its target compare equal.
    if (a.empty() || b.empty() || stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool IsFileNameToWrite(const std::string& name)
{
    if (name.empty() || name.back() == '/')
        return false;
    std::string lower;
    for (char c : name)
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (lower == ":memory:")
        return false;
    // The filename() of "dir/." is ".", so names ending in a folder step are refused.
    const std::string last = std::filesystem::path(name).filename().string();
    return last != "." && last != "..";
}

namespace {

[[noreturn]] void ThrowWriteError(const std::string& name, int error)
{
    throw std::system_error(error, std::generic_category(), name);
}

} // namespace

void WriteFileReplacing(const std::string& name, const std::string& bytes)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path target(name);
    // Replacing the link itself would break it; writing beside its resolved target keeps the link
    // and changes what it points to. If resolution fails, the link path is used as it is.
    if (fs::is_symlink(target, ec)) {
        fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec)
            target = resolved;
    }
    fs::path dir = target.parent_path();
    if (dir.empty())
        dir = ".";
    // The temporary file sits in the target's folder, so the rename stays on one file system and
    // replaces the target in one step. For example, "a/p.db" gives "a/.p.db." followed by six
    // random characters.
    const std::string prefix = (dir / ("." + target.filename().string() + ".")).string();
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::string tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = prefix;
        for (int i = 0; i < 6; ++i)
            tmp += kChars[random() % (sizeof kChars - 1)];
        // O_EXCL makes the open fail rather than reuse an existing file. Only a name clash
        // (EEXIST) is retried, up to 100 times.
        fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        ThrowWriteError(name, errno);
    // Closes and deletes the temporary file before throwing, so a failed write leaves the target
    // untouched.
    auto fail = [&](int error) {
        close(fd);
        std::remove(tmp.c_str());
        ThrowWriteError(name, error);
    };
    for (size_t done = 0; done < bytes.size();) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        // Retries interrupted writes and continues after partial ones until every byte is written.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail(errno);
        done += static_cast<size_t>(n);
    }
    // Keep the permissions of the file being replaced.
    struct stat replaced = {};
    // When the target does not exist yet, the new file keeps its creation mode, 0666 less the
    // umask.
    if (stat(target.c_str(), &replaced) == 0 && fchmod(fd, replaced.st_mode & 07777) != 0)
        fail(errno);
    // The data must be on disk before the name points at them, or a crash could leave an empty or
    // partial target.
    if (fsync(fd) != 0)
        fail(errno);
    if (std::rename(tmp.c_str(), target.c_str()) != 0)
        fail(errno);
    close(fd);
    // The new name is durable only once the folder is synced.
    int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened or synced does not fail the write, because the content is
    // already in place.
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
}
