/*
 * Sets up the process-wide test environment. The first call to TestHome creates a unique temporary
 * folder and points HOME at it, before built-ins are registered and the global object is created,
 * and the whole folder is removed at teardown. FreshDir hands out numbered subfolders of that
 * home. RunCommand runs a shell command, reading its standard output through a pipe and its
 * standard error through a file in the home.
 */
#include "TestSupport.h"

#include "core/common/uClock.h"
#include "core/engine/uRegistration.h"
#include "core/shell/uGlobal.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/wait.h>

namespace {

std::string MakeHome()
{
    // mkdtemp replaces the trailing XXXXXX in place, so the path is copied into a writable buffer
    // ending in a nul.
    std::string tmpl = (std::filesystem::temp_directory_path() / "tumbral-test-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        std::abort();
    std::string home = buf.data();
    setenv("HOME", home.c_str(), 1);
    return home;
}

class TTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // Called first so HOME already points at the temporary folder when the global object is
        // created.
        TestHome();
        RegisterBuiltIns();
        TGlobal::Create();
        // Random master keys and orders are the same on every run.
        GlobalClock().Seed(20261214);
    }

    void TearDown() override
    {
        TGlobal::Destroy();
        std::error_code ec;
        std::filesystem::remove_all(TestHome(), ec);
    }
};

// Registered during static initialisation, so gtest runs SetUp before the first test and TearDown
// after the last.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TTestEnvironment);

} // namespace

const std::string& TestHome()
{
    static const std::string home = MakeHome();
    return home;
}

std::string FreshDir(const std::string& name)
{
    static int counter = 0;
    // The counter keeps names unique within one run: FreshDir("csv") twice gives csv-1, then
    // csv-2.
    std::string dir = TestHome() + "/" + name + "-" + std::to_string(++counter);
    std::filesystem::create_directories(dir);
    return dir;
}

int RunCommand(const std::string& command, std::string* out, std::string* err)
{
    std::string errFile = TestHome() + "/stderr.txt";
    // Every call redirects standard error to the same file and overwrites it, so two calls must
    // not run at once.
    std::string full = command + " 2>" + errFile;
    FILE* p = popen(full.c_str(), "r");
    if (!p)
        return -1;
    std::string text;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        text.append(buf.data(), n);
    int status = pclose(p);
    if (out)
        *out = text;
    if (err) {
        std::ifstream in(errFile);
        std::stringstream ss;
        ss << in.rdbuf();
        *err = ss.str();
    }
    // A command killed by a signal reports -1, the same as a failed popen.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
