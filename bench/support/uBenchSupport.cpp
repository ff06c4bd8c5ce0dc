/*
 * Gives the benchmark programs their shared helpers and their main routine. RunBenchmarksWrapped
 * reads the Google Benchmark flags, points HOME at a new temporary folder, registers the built-ins
 * and creates the global object inside the caller's wrapper, runs setUp, the benchmarks and
 * tearDown there, then destroys the global object and removes the folder. NewBenchProject fills a
 * project with prepared SQL in one bulk transaction and then loads what was stored into the file.
 * EnsureBenchHome does the same start-up once, in a fixed folder it never removes, for programs
 * that use BENCHMARK_MAIN instead.
 */
#include "uBenchSupport.h"

#include "core/engine/uRegistration.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uMinSqlite3.h"
#include "core/storage/uTumbralFile.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

std::string Numbered(const char* prefix, int i)
{
    char buf[32];
    // Numbers are zero-padded to five digits but never cut, so ("K", 123456) gives "K123456".
    std::snprintf(buf, sizeof buf, "%s%05d", prefix, i);
    return buf;
}

double CpuSeconds()
{
    timespec ts{};
    // Counts the CPU time of the whole process, summed over all its threads.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double ResidentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        // The second field of statm is resident pages. If the file can't be opened or parsed, the
        // result is 0, and otherwise the page count is multiplied by the page size.
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

void NewBenchProject(TTumbralFile& f,
                     int keys,
                     int locks,
                     int linksPerKey,
                     const std::string& lockPinning,
                     bool markupInTexts)
{
    if (f.IsOpen())
        f.Close();
    f.NewFile(":memory:");
    f.BeginBulk();
    // The fixed seed gives the same cuts on every run.
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> cut(0, 9);
    auto q = f.Database().CreateQuery();
    q->SetSQL("insert into keys(key_id, key_number, key_description, key_profile, key_cuts, "
              "key_order, key_version) values(?,?,?,?,?,?,0)");
    q->Prepare();
    for (int i = 0; i < keys; ++i) {
        std::string cuts;
        for (int c = 0; c < 6; ++c)
            cuts += static_cast<char>('0' + cut(random));
        // Ids run from 1 to keys and orders from 0 to keys − 1, with version 0.
        q->GetParam(0).SetAsInteger(i + 1);
        q->GetParam(1).SetAsUTF8String(Numbered("K", i));
        q->GetParam(2).SetAsUTF8String(markupInTexts ? "Key \"" + std::to_string(i) + "\" & more"
                                                     : "Key " + std::to_string(i));
        q->GetParam(3).SetAsString("P1");
        q->GetParam(4).SetAsString(cuts);
        q->GetParam(5).SetAsInteger(i);
        q->Execute();
    }
    q->SetSQL("insert into locks(lock_id, lock_number, lock_description, lock_pinning, "
              "lock_order, lock_version) values(?,?,?,?,?,0)");
    q->Prepare();
    for (int i = 0; i < locks; ++i) {
        q->GetParam(0).SetAsInteger(i + 1);
        q->GetParam(1).SetAsUTF8String(Numbered("L", i));
        q->GetParam(2).SetAsUTF8String(markupInTexts ? "Door <" + std::to_string(i) + ">"
                                                     : "Door " + std::to_string(i));
        // An empty pinning is stored as NULL.
        if (lockPinning.empty())
            q->GetParam(3).SetNull();
        else
            q->GetParam(3).SetAsString(lockPinning);
        q->GetParam(4).SetAsInteger(i);
        q->Execute();
    }
    // With no locks the modulo below would divide by zero, so no links are written.
    if (locks > 0) {
        q->SetSQL(
            "insert or ignore into key_lock(key_id, lock_id, key_lock_version) values(?,?,0)");
        q->Prepare();
        for (int k = 0; k < keys; ++k) {
            for (int j = 0; j < linksPerKey; ++j) {
                q->GetParam(0).SetAsInteger(k + 1);
                // Key k goes to lock (7k + 523j) mod locks + 1. With 10,000 locks and 20 links,
                // 523 × 19 = 9937 stays under 10,000, so the locks differ. If two values of j meet
                // on the same lock, "insert or ignore" keeps only one link.
                q->GetParam(1).SetAsInteger((k * 7 + j * 523) % locks + 1);
                q->Execute();
            }
        }
    }
    q->Close();
    // The rows were written around the file's arrays, so LoadFile fills those arrays from the
    // database.
    f.EndBulk(true);
    // The arrays from what the statements stored.
    f.LoadFile();
}

namespace {

std::string MakeScratchHome()
{
    namespace fs = std::filesystem;
    // mkdtemp needs a writable, null-terminated buffer. It replaces the XXXXXX with unique
    // characters and creates the folder, and on failure the empty string makes the caller exit
    // with 1.
    std::string tmpl = (fs::temp_directory_path() / "tumbral-bench-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        return {};
    return buf.data();
}

} // namespace

int RunBenchmarks(int argc,
                  char** argv,
                  const std::function<void(const std::string& home)>& setUp,
                  const std::function<void()>& tearDown)
{
    // The wrapper only calls the body.
    return RunBenchmarksWrapped(
        argc, argv, [](const std::function<void()>& body) { body(); }, setUp, tearDown);
}

int RunBenchmarksWrapped(int argc,
                         char** argv,
                         const std::function<void(const std::function<void()>& body)>& around,
                         const std::function<void(const std::string& home)>& setUp,
                         const std::function<void()>& tearDown)
{
    benchmark::Initialize(&argc, argv);
    // Returns 1 on any flag the library doesn't know, before a folder is made.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const std::string home = MakeScratchHome();
    if (home.empty())
        return 1;
    // HOME is set before the global object is created, so the global database lands in the scratch
    // folder.
    setenv("HOME", home.c_str(), 1);
    int rc = 0;
    around([&] {
        RegisterBuiltIns();
        TGlobal::Create();
        // If setUp throws, the benchmarks are skipped, but tearDown, the close and Destroy still
        // run.
        try {
            if (setUp)
                setUp(home);
            benchmark::RunSpecifiedBenchmarks();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            rc = 1;
        }
        try {
            if (tearDown)
                tearDown();
            // Closes a project that a benchmark left open.
            if (Global().ProjectFile().IsOpen())
                Global().ProjectFile().Close();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            rc = 1;
        }
        TGlobal::Destroy();
    });
    benchmark::Shutdown();
    // TUMBRAL_BENCH_KEEP=1 keeps the files the run wrote, to look at.
    if (std::getenv("TUMBRAL_BENCH_KEEP")) {
        std::fprintf(stderr, "Files kept in %s\n", home.c_str());
    } else {
        std::error_code ec;
        // The error_code form means a failed removal never throws and leaves rc unchanged.
        std::filesystem::remove_all(home, ec);
    }
    return rc;
}

void EnsureBenchHome()
{
    // After the first call, later calls return at once. The folder is fixed, it is never removed,
    // and the global object is never destroyed here.
    static bool done = false;
    if (done)
        return;
    done = true;
    std::string home = (std::filesystem::temp_directory_path() / "tumbral-bench-home").string();
    std::filesystem::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    RegisterBuiltIns();
    TGlobal::Create();
}
