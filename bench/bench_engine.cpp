// Coding and phantom-check figures of simple-wizard-shaped systems (one top key, M masters,
// K change keys per master, each change key with its own lock).
#include "core/common/uClock.h"
#include "core/engine/uRegistration.h"
#include "core/engine/uSystemType_GenericInline.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

namespace {

void Setup()
{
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

TSystemType_GenericInline& NewSystem(int masters, int changeKeys, int pins)
{
    Setup();
    GlobalClock().Seed(7);
    TTumbralFile& f = Global().ProjectFile();
    f.NewFile(":memory:");
    auto& t = *static_cast<TSystemType_GenericInline*>(f.GetSystemType());
    t.ApplyPreset(-9999); // Generic Inline
    // Larger systems need more chambers to have codes enough under these rules.
    t.SetNumberPins(pins);
    t.SettingsChanged();
    t.EnsureValidMasterKey();
    f.BeginBulk();
    f.SetBatchMode(true);
    RKey k;
    k.key_number = "T";
    PKey top = f.InsertKey(k);
    std::vector<PKey> ms;
    for (int m = 0; m < masters; ++m) {
        k.key_number = "M" + std::to_string(m);
        ms.push_back(f.InsertKey(k));
    }
    RLock l;
    for (int m = 0; m < masters; ++m) {
        for (int c = 0; c < changeKeys; ++c) {
            k.key_number = "C" + std::to_string(m) + "-" + std::to_string(c);
            l.lock_number = "L" + std::to_string(m) + "-" + std::to_string(c);
            PKey key = f.InsertKey(k);
            PLock lock = f.InsertLock(l);
            f.AddKeyLock(key->key_id, lock->lock_id);
            f.AddKeyLock(ms[m]->key_id, lock->lock_id);
            f.AddKeyLock(top->key_id, lock->lock_id);
        }
    }
    f.SetBatchMode(false);
    f.EndBulk(true);
    return t;
}

void BM_Generate(benchmark::State& state)
{
    auto& t = NewSystem(static_cast<int>(state.range(0)),
                        static_cast<int>(state.range(1)),
                        static_cast<int>(state.range(2)));
    for (auto _ : state)
        t.Generate();
    state.counters["keys"] = Global().ProjectFile().KeyCount();
    state.counters["candidates"] = static_cast<double>(t.CandidatesTried);
}

void BM_PhantomCheck(benchmark::State& state)
{
    auto& t = NewSystem(static_cast<int>(state.range(0)),
                        static_cast<int>(state.range(1)),
                        static_cast<int>(state.range(2)));
    t.Generate();
    int found = 0;
    for (auto _ : state)
        found = t.FindKeysWithPhantoms();
    state.counters["phantoms"] = found;
}

// The check as its definition reads: for every key, every lock's shear lines recomputed.
void BM_PhantomCheckLiteral(benchmark::State& state)
{
    auto& t = NewSystem(static_cast<int>(state.range(0)),
                        static_cast<int>(state.range(1)),
                        static_cast<int>(state.range(2)));
    t.Generate();
    int found = 0;
    for (auto _ : state)
        found = t.TSystemType::FindKeysWithPhantoms();
    state.counters["phantoms"] = found;
}

} // namespace

BENCHMARK(BM_Generate)
    ->Args({4, 16, 6})
    ->Args({16, 64, 6})
    ->Args({32, 256, 8})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_PhantomCheck)
    ->Args({4, 16, 6})
    ->Args({16, 64, 6})
    ->Args({32, 256, 8})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhantomCheckLiteral)
    ->Args({4, 16, 6})
    ->Args({16, 64, 6})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_MAIN();
