// Coding and phantom-check figures of simple-wizard-shaped systems (one top key, M masters,
// K change keys per master, each change key with its own lock) and of a denser shape (several
// change keys per lock). Other programs may share the machine, so the figures to read are the
// CPU times (the "CPU" column and the *_cpu_s counters).
#include "core/common/uClock.h"
#include "core/engine/uSystemType_GenericInline.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"
#include "support/uBenchSupport.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// A record number: the prefix, then the numbers joined by "-".
std::string Number(const char* prefix, int a, int b = -1)
{
    std::string text(prefix);
    text += std::to_string(a);
    if (b >= 0) {
        text += '-';
        text += std::to_string(b);
    }
    return text;
}

TSystemType_GenericInline& NewSystem(int masters, int changeKeys, int pins, int keysPerLock = 1)
{
    EnsureBenchHome();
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
        k.key_number = Number("M", m);
        ms.push_back(f.InsertKey(k));
    }
    RLock l;
    // changeKeys locks per master; each lock with keysPerLock change keys of its own.
    for (int m = 0; m < masters; ++m) {
        for (int c = 0; c < changeKeys; ++c) {
            l.lock_number = Number("L", m, c);
            PLock lock = f.InsertLock(l);
            for (int d = 0; d < keysPerLock; ++d) {
                k.key_number = Number("C", m, c);
                if (keysPerLock > 1) {
                    k.key_number += '.';
                    k.key_number += std::to_string(d);
                }
                PKey key = f.InsertKey(k);
                f.AddKeyLock(key->key_id, lock->lock_id);
            }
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

// Code, then check the whole system for phantoms: the figures of a large system. Arguments:
// masters, locks per master, chambers, change keys per lock, and 1 for the reference method
// (every check pair by pair, every combination made), which gives the same cuts.
void BM_CodeAndCheck(benchmark::State& state)
{
    double before = ResidentBytes();
    auto& t = NewSystem(static_cast<int>(state.range(0)),
                        static_cast<int>(state.range(1)),
                        static_cast<int>(state.range(2)),
                        static_cast<int>(state.range(3)));
    double built = ResidentBytes();
    const bool reference = state.range(4) != 0;
    t.PairwiseCheck = reference;
    t.SkipInvalidCombinations = !reference;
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
        double t2 = CpuSeconds();
        code = t1 - t0;
        check = t2 - t1;
    }
    TTumbralFile& f = Global().ProjectFile();
    state.counters["keys"] = f.KeyCount();
    state.counters["locks"] = f.LockCount();
    state.counters["candidates"] = static_cast<double>(t.CandidatesTried);
    state.counters["phantoms"] = found;
    // A digest of every key's cuts: the same for both methods.
    uint32_t digest = 2166136261u;
    for (PKey k : f.KeysById())
        for (char ch : k->key_cuts + "/")
            digest = (digest ^ static_cast<uint8_t>(ch)) * 16777619u;
    state.counters["cuts_digest"] = digest % 100000;
    state.counters["code_cpu_s"] = code;
    state.counters["check_cpu_s"] = check;
    // The project in memory (records, indexes, in-memory database) per key, and the process.
    state.counters["project_bytes_per_key"] = (built - before) / f.KeyCount();
    state.counters["process_bytes_per_key"] = ResidentBytes() / f.KeyCount();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_bytes_per_key"] =
        static_cast<double>(usage.ru_maxrss) * 1024.0 / f.KeyCount();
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
BENCHMARK(BM_PhantomCheck)->Args({100, 500, 10})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CodeAndCheck)
    ->Args({50, 200, 10, 1, 0})
    ->Args({100, 400, 10, 1, 0})
    ->Args({100, 1000, 10, 1, 0})
    ->Args({10, 100, 10, 10, 0})
    ->Args({50, 200, 10, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_PhantomCheckLiteral)
    ->Args({4, 16, 6})
    ->Args({16, 64, 6})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_MAIN();
