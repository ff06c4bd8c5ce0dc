// A large project (10,000 keys, 10,000 locks, 200,000 links): opening it, inserting 1,000 keys
// in the middle of the order, and looking a key up by number.
#include "core/engine/uRegistration.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uMinSqlite3.h"
#include "core/storage/uTumbralFile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

constexpr int kKeys = 10000;
constexpr int kLocks = 10000;
constexpr int kLinksPerKey = 20;
constexpr int kInserted = 1000;

std::string g_file;

std::string Numbered(const char* prefix, int i)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%05d", prefix, i);
    return buf;
}

// Builds the file with direct SQL in one transaction, then lets the program open and save it
// once, so that the stored pinnings are in step with the keys as in any file it wrote.
void BuildFixture()
{
    TTumbralFile& f = Global().ProjectFile();
    f.NewFile(":memory:");
    f.BeginBulk();
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> cut(0, 9);
    auto q = f.Database().CreateQuery();
    q->SetSQL("insert into keys(key_id, key_number, key_description, key_profile, key_cuts, "
              "key_order, key_version) values(?,?,?,?,?,?,0)");
    q->Prepare();
    for (int i = 0; i < kKeys; ++i) {
        std::string cuts;
        for (int c = 0; c < 6; ++c)
            cuts += static_cast<char>('0' + cut(random));
        q->GetParam(0).SetAsInteger(i + 1);
        q->GetParam(1).SetAsUTF8String(Numbered("K", i));
        q->GetParam(2).SetAsUTF8String("Key " + std::to_string(i));
        q->GetParam(3).SetAsString("P1");
        q->GetParam(4).SetAsString(cuts);
        q->GetParam(5).SetAsInteger(i);
        q->Execute();
    }
    q->SetSQL("insert into locks(lock_id, lock_number, lock_description, lock_order, "
              "lock_version) values(?,?,?,?,0)");
    q->Prepare();
    for (int i = 0; i < kLocks; ++i) {
        q->GetParam(0).SetAsInteger(i + 1);
        q->GetParam(1).SetAsUTF8String(Numbered("L", i));
        q->GetParam(2).SetAsUTF8String("Door " + std::to_string(i));
        q->GetParam(3).SetAsInteger(i);
        q->Execute();
    }
    q->SetSQL("insert into key_lock(key_id, lock_id, key_lock_version) values(?,?,0)");
    q->Prepare();
    for (int k = 0; k < kKeys; ++k) {
        for (int j = 0; j < kLinksPerKey; ++j) {
            q->GetParam(0).SetAsInteger(k + 1);
            q->GetParam(1).SetAsInteger((k * 7 + j * 523) % kLocks + 1);
            q->Execute();
        }
    }
    q->Close();
    f.EndBulk(true);
    f.SaveAS(g_file);
    f.Close();
    f.OpenFile(g_file);
    f.Save();
    f.Close();
}

void BM_OpenFile(benchmark::State& state)
{
    TTumbralFile& f = Global().ProjectFile();
    for (auto _ : state) {
        f.OpenFile(g_file);
        state.PauseTiming();
        if (f.KeyCount() != kKeys || f.KeyLockCount() != kKeys * kLinksPerKey)
            state.SkipWithError("the fixture did not load");
        f.Close();
        state.ResumeTiming();
    }
}

void BM_InsertKeysInTheMiddle(benchmark::State& state)
{
    TTumbralFile& f = Global().ProjectFile();
    std::vector<std::string> numbers;
    for (int i = 0; i < kInserted; ++i)
        numbers.push_back(Numbered("N", i));
    for (auto _ : state) {
        state.PauseTiming();
        f.OpenFile(g_file);
        state.ResumeTiming();
        f.InsertKeys(kKeys / 2, numbers);
        state.PauseTiming();
        if (f.KeyCount() != kKeys + kInserted
            || f.KeyByOrder(kKeys / 2 + 1)->key_number != "N00000")
            state.SkipWithError("the keys were not inserted");
        f.Close();
        state.ResumeTiming();
    }
}

void BM_FindKeyByNumber(benchmark::State& state)
{
    TTumbralFile& f = Global().ProjectFile();
    f.OpenFile(g_file);
    std::vector<std::string> numbers;
    for (int i = 0; i < kKeys; i += 97)
        numbers.push_back(Numbered("K", i));
    size_t i = 0;
    for (auto _ : state) {
        PKey key = f.FindKeyByNumber(numbers[i]);
        benchmark::DoNotOptimize(key);
        if (++i == numbers.size())
            i = 0;
    }
    f.Close();
}

BENCHMARK(BM_OpenFile)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_InsertKeysInTheMiddle)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FindKeyByNumber);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The global database and the fixture live in a scratch home, never in the user's.
    namespace fs = std::filesystem;
    std::string tmpl = (fs::temp_directory_path() / "tumbral-bench-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        return 1;
    std::string home = buf.data();
    setenv("HOME", home.c_str(), 1);
    g_file = home + "/large.tmb";
    int rc = 0;
    RegisterBuiltIns();
    TGlobal::Create();
    try {
        BuildFixture();
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        rc = 1;
    }
    TGlobal::Destroy();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(home, ec);
    return rc;
}
