// Coding and phantom-check figures of the manufacturers' in-line types on simple-wizard-shaped
// systems (one top key, M masters, K change keys per master, each with its own lock), beside the
// generic in-line type at the same size. The figures to read are the CPU times (*_cpu_s).
#include "core/common/uClock.h"
#include "core/engine/uRegistration.h"
#include "core/engine/uSystemType_GenericInline.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

namespace {

const char* const kTypes[] = {
    "Inline_Generic", "MCH_Matrix", "MCH_Condor", "MotturaC28", "Abus_Vitess", "Inline_7x7"};

double CpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

TSystemType_GenericInline& NewSystem(const std::string& identifier, int masters, int changeKeys)
{
    static bool done = false;
    if (!done) {
        done = true;
        std::string home = (std::filesystem::temp_directory_path() / "tumbral-bench-home").string();
        std::filesystem::create_directories(home);
        setenv("HOME", home.c_str(), 1);
        RegisterBuiltIns();
        TGlobal::Create();
    }
    GlobalClock().Seed(7);
    TTumbralFile& f = Global().ProjectFile();
    f.NewFile(":memory:");
    f.SelectSystemType(identifier);
    auto& t = *static_cast<TSystemType_GenericInline*>(f.GetSystemType());
    auto presets = Global().ListPresets(identifier);
    t.ApplyPreset(presets.front().Id);
    t.EnsureValidMasterKey();
    f.BeginBulk();
    RKey k;
    k.key_number = "T";
    PKey top = f.InsertKey(k);
    RLock l;
    for (int m = 0; m < masters; ++m) {
        k.key_number = "M" + std::to_string(m);
        PKey master = f.InsertKey(k);
        for (int c = 0; c < changeKeys; ++c) {
            k.key_number = "C" + std::to_string(m) + "-" + std::to_string(c);
            l.lock_number = "L" + std::to_string(m) + "-" + std::to_string(c);
            PKey key = f.InsertKey(k);
            PLock lock = f.InsertLock(l);
            f.AddKeyLock(key->key_id, lock->lock_id);
            f.AddKeyLock(master->key_id, lock->lock_id);
            f.AddKeyLock(top->key_id, lock->lock_id);
        }
    }
    f.EndBulk(true);
    return t;
}

// Arguments: the type (index into kTypes), masters, change keys per master.
void BM_MakesCodeAndCheck(benchmark::State& state)
{
    const char* id = kTypes[state.range(0)];
    state.SetLabel(id);
    auto& t = NewSystem(id, static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    double code = 0, check = 0;
    int found = 0;
    for (auto _ : state) {
        double t0 = CpuSeconds();
        try {
            t.Generate();
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
        double t1 = CpuSeconds();
        found = t.FindKeysWithPhantoms();
        code = t1 - t0;
        check = CpuSeconds() - t1;
    }
    state.counters["keys"] = Global().ProjectFile().KeyCount();
    state.counters["phantoms"] = found;
    state.counters["code_cpu_s"] = code;
    state.counters["check_cpu_s"] = check;
}

} // namespace

BENCHMARK(BM_MakesCodeAndCheck)
    ->ArgsProduct({{0, 1, 2, 3}, {4}, {16}})
    ->Args({1, 4, 32})
    ->Args({1, 8, 16})
    ->Args({2, 8, 16})
    ->Args({2, 8, 32})
    ->Args({3, 8, 32})
    ->Args({3, 16, 32})
    ->Args({0, 16, 32})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
// The sizes to find the largest system each family codes (run one at a time, with a time limit:
// a size a family cannot code tries every strategy first).
BENCHMARK(BM_MakesCodeAndCheck)
    ->Name("BM_MakesSizes")
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {4, 8, 16, 32}, {16, 32, 64}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_MAIN();
