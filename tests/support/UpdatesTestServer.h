#pragma once

// What the update tests share: a key pair made by the test, signed archives built in memory, and
// a local HTTPS update server (tests/support/UpdatesServer.py) with a certificate made by the
// test and trusted through the CA file.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <archive.h>
#include <archive_entry.h>
#include <signal.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace updates_test {

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// An Ed25519 key pair made for one test.
struct TKeys
{
    unsigned char Public[crypto_sign_PUBLICKEYBYTES];
    unsigned char Secret[crypto_sign_SECRETKEYBYTES];

    TKeys()
    {
        if (sodium_init() < 0)
            std::abort();
        crypto_sign_keypair(Public, Secret);
    }

    std::string PublicHex() const
    {
        char hex[2 * sizeof Public + 1];
        sodium_bin2hex(hex, sizeof hex, Public, sizeof Public);
        return hex;
    }

    std::string Sign(const std::string& data) const
    {
        std::string sig(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()),
                             nullptr,
                             reinterpret_cast<const unsigned char*>(data.data()),
                             data.size(),
                             Secret);
        return sig;
    }

    // Writes the bytes and their signature (path + ".sig").
    void WriteSigned(const std::string& path, const std::string& bytes) const
    {
        WriteAll(path, bytes);
        WriteAll(path + ".sig", Sign(bytes));
    }
};

// One entry of a test archive: 'f' file, 'd' folder, 'l' symbolic link, 'h' hard link,
// 'p' FIFO. Text is a file's content or a link's target.
struct RArchiveEntry
{
    std::string Path;
    char Kind = 'f';
    std::string Text;
    int Mode = 0644;
};

// A gzip-compressed tar archive of the entries, in memory.
inline std::string MakeArchive(const std::vector<RArchiveEntry>& entries)
{
    std::string out;
    archive* a = archive_write_new();
    archive_write_add_filter_gzip(a);
    archive_write_set_format_pax_restricted(a);
    archive_write_set_bytes_in_last_block(a, 1);
    archive_write_open(
        a,
        &out,
        nullptr,
        [](archive*, void* user, const void* data, size_t size) -> la_ssize_t {
            static_cast<std::string*>(user)->append(static_cast<const char*>(data), size);
            return static_cast<la_ssize_t>(size);
        },
        nullptr);
    for (const auto& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.Path.c_str());
        archive_entry_set_perm(entry, static_cast<mode_t>(e.Mode));
        archive_entry_set_mtime(entry, 1700000000, 0);
        switch (e.Kind) {
        case 'd':
            archive_entry_set_filetype(entry, AE_IFDIR);
            break;
        case 'l':
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, e.Text.c_str());
            break;
        case 'h':
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_hardlink(entry, e.Text.c_str());
            break;
        case 'p':
            archive_entry_set_filetype(entry, AE_IFIFO);
            break;
        default:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, static_cast<la_int64_t>(e.Text.size()));
        }
        archive_write_header(a, entry);
        if (e.Kind == 'f')
            archive_write_data(a, e.Text.data(), e.Text.size());
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
    return out;
}

// Bytes that look like nothing in particular, the same on every run.
inline std::string Payload(size_t size, unsigned seed = 7)
{
    std::string s(size, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (auto& c : s) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
    }
    return s;
}

// What the server does; written as its JSON configuration.
struct RServerConfig
{
    std::string Check;
    bool Chunked = false;
    bool StallCheck = false;
    int64_t Block = int64_t(1) << 30;
    std::string Download = "normal";
    double StallSeconds = 5;
};

inline std::string JsonText(const std::string& s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// A self-signed certificate for 127.0.0.1 (made with openssl), usable as its own CA file.
inline void MakeCertificate(const std::string& cert, const std::string& key)
{
    const std::string cmd = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 "
                            "-nodes -days 2 -subj /CN=127.0.0.1 "
                            "-addext subjectAltName=IP:127.0.0.1,DNS:localhost -keyout '"
                            + key + "' -out '" + cert + "'";
    std::string err;
    ASSERT_EQ(RunCommand(cmd, nullptr, &err), 0) << err;
}

// The HTTPS update server, running for the life of the object.
class TUpdateServer
{
public:
    explicit TUpdateServer(const std::string& dir)
        : Dir(dir)
        , Files(dir + "/files")
        , Cert(dir + "/cert.pem")
        , Log(dir + "/requests.log")
    {
        std::filesystem::create_directories(Files);
        MakeCertificate(Cert, dir + "/key.pem");
        Configure({});
        const std::string script =
            std::string(TUMBRAL_SOURCE_DIR) + "/tests/support/UpdatesServer.py";
        const std::string config = Dir + "/config.json", key = Dir + "/key.pem",
                          portFile = Dir + "/port";
        std::vector<std::string> args = {"python3", script, config, Cert, key, portFile};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&m_pid, "python3", nullptr, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        for (int i = 0; i < 200 && m_pid > 0 && !std::filesystem::exists(portFile); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Port = ReadAll(portFile);
        Url = "https://127.0.0.1:" + Port;
    }

    ~TUpdateServer()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            int status;
            waitpid(m_pid, &status, 0);
        }
    }

    TUpdateServer(const TUpdateServer&) = delete;
    TUpdateServer& operator=(const TUpdateServer&) = delete;

    bool Running() const { return m_pid > 0 && !Port.empty(); }

    void Configure(const RServerConfig& c)
    {
        std::ostringstream json;
        json << "{\"dir\": " << JsonText(Files) << ", \"log\": " << JsonText(Log)
             << ", \"check\": " << JsonText(c.Check)
             << ", \"chunked\": " << (c.Chunked ? "true" : "false")
             << ", \"stall_check\": " << (c.StallCheck ? "true" : "false")
             << ", \"block\": " << c.Block << ", \"download\": " << JsonText(c.Download)
             << ", \"stall_seconds\": " << c.StallSeconds << "}";
        WriteAll(Dir + "/config.json.tmp", json.str());
        std::filesystem::rename(Dir + "/config.json.tmp", Dir + "/config.json");
    }

    // The paths of the requests so far, and forgets them.
    std::vector<std::string> TakeRequests()
    {
        std::vector<std::string> lines;
        std::istringstream in(ReadAll(Log));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        std::filesystem::remove(Log);
        return lines;
    }

    std::string Dir, Files, Cert, Log, Port, Url;

private:
    pid_t m_pid = -1;
};

// The snapshot of a folder: every entry's relative path with its kind, mode and content (or
// link target), to show that a failed install left it byte for byte as it was.
inline std::string FolderSnapshot(const std::string& dir)
{
    std::vector<std::string> lines;
    for (auto it = std::filesystem::recursive_directory_iterator(dir);
         it != std::filesystem::recursive_directory_iterator();
         ++it) {
        const auto& p = it->path();
        struct stat st = {};
        lstat(p.c_str(), &st);
        std::string line =
            std::filesystem::relative(p, dir).string() + " " + std::to_string(st.st_mode) + " ";
        if (S_ISLNK(st.st_mode))
            line += std::filesystem::read_symlink(p).string();
        else if (S_ISREG(st.st_mode))
            line += ReadAll(p.string());
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const auto& l : lines)
        out += l + "\n";
    return out;
}

} // namespace updates_test
