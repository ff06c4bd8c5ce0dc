// A large project (10,000 keys, 10,000 locks, 200,000 links): opening it, inserting 1,000 keys
// in the middle of the order, and looking a key up by number.
#include "core/shell/uGlobal.h"
#include "core/storage/uMinSqlite3.h"
#include "core/storage/uTumbralFile.h"
#include "support/uBenchSupport.h"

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

// Builds the file with direct SQL in one transaction, then lets the program open and save it
// once, so that the stored pinnings are in step with the keys as in any file it wrote.
void BuildFixture()
{
    TTumbralFile& f = Global().ProjectFile();
    NewBenchProject(f, kKeys, kLocks, kLinksPerKey);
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
    return RunBenchmarks(argc, argv, [](const std::string& home) {
        g_file = home + "/large.tmb";
        BuildFixture();
    });
}
