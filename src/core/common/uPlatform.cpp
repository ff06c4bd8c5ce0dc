/*
 * Locates the per-user configuration folder and the executable's folder, and tests whether a path
 * exists. GetConfigDir picks a base folder from the environment and, when asked, creates the
 * configuration folder under it. Under a shared temporary base, it checks ownership and
 * permissions through CheckPrivateDir.
 */
#include "core/common/uPlatform.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string EnvValue(const char* name)
{
    // An unset variable and an empty one both give an empty string, so an empty HOME counts as
    // missing.
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string WithSlash(std::string dir)
{
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}

// A folder under a shared temporary directory must be ours alone.
void CheckPrivateDir(const std::string& dir)
{
    // Drops the trailing "/", because lstat of a path ending in a slash would follow a symbolic
    // link to a folder.
    std::string path = dir.substr(0, dir.size() - 1);

    struct stat st
    {};

    if (lstat(path.c_str(), &st) != 0) {
        // EEXIST means another process created the folder between the two calls; the second lstat
        // then checks what it created.
        if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
            throw std::runtime_error("[GetConfigDir] Cannot create \"" + path + "\"");
        if (lstat(path.c_str(), &st) != 0)
            throw std::runtime_error("[GetConfigDir] Cannot create \"" + path + "\"");
    }
    if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode))
        throw std::runtime_error("[GetConfigDir] \"" + path + "\" is not a private directory");
    if (st.st_uid != geteuid())
        throw std::runtime_error("[GetConfigDir] \"" + path + "\" belongs to another user");
    // Group and other permission bits are cleared, so mode 0755 becomes 0700.
    if ((st.st_mode & 077) != 0)
        chmod(path.c_str(), 0700);
}

} // namespace

std::string GetConfigDir(bool create)
{
    std::string home = EnvValue("HOME");
    bool shared = false;
    if (home.empty()) {
        shared = true;
        for (const char* name : {"TEMP", "TMP", "TMPDIR"}) {
            home = EnvValue(name);
            if (!home.empty())
                break;
        }
        if (home.empty())
            home = "/tmp/";
    }
    std::string dir = WithSlash(home) + ".Tumbral/";
    if (create) {
        if (shared) {
            CheckPrivateDir(dir);
        } else {
            std::error_code ec;
            // The error code from create_directories is not consulted. The is_directory check
            // afterwards decides, so an existing folder passes.
            std::filesystem::create_directories(dir, ec);
            if (!std::filesystem::is_directory(dir))
                throw std::runtime_error("[GetConfigDir] Cannot create \"" + dir + "\"");
        }
    }
    return dir;
}

std::string GetProgramDir()
{
    std::error_code ec;
    // This Linux link names the running executable; without it, the current folder is returned.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return "./";
    return WithSlash(exe.parent_path().string());
}

bool FileExists(const std::string& path)
{
    struct stat st
    {};

    // stat follows links, so a dangling link reports false.
    return !path.empty() && stat(path.c_str(), &st) == 0;
}
