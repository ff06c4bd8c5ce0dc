// Coding and phantom-check figures of a composite system (a pin row and a dimple row) beside the
// generic in-line type at the same sizes, in simple-wizard-shaped systems (one top key, M
// masters, K change keys per master, each change key with its own lock). The figures to read
// are the CPU times: other programs may share the machine.
#include "core/common/uClock.h"
#include "core/engine/composite/uSystemType_Custom.h"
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

// Runs once per process. HOME is pointed at a scratch folder in the temp directory before the
// built-ins are registered and the global object is created.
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

// Process CPU time sums every thread of this process and leaves out time spent by other programs.
double CpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Builds 1 top key, M masters and M*K change keys, each change key with its own lock. For M=16 and
// K=64 that is 1041 keys and 1024 locks. Each lock opens to its change key, its master and the top
// key.
void AddSimpleSystem(TTumbralFile& f, int masters, int changeKeys)
{
    f.BeginBulk();
    f.SetBatchMode(true);
    // k and l are reused records; only their numbers change before each insert.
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
            const std::string n = std::to_string(m) + "-" + std::to_string(c);
            l.lock_number = "L" + n;
            PLock lock = f.InsertLock(l);
            k.key_number = "C" + n;
            PKey key = f.InsertKey(k);
            for (PKey owner : {key, ms[static_cast<size_t>(m)], top})
                f.AddKeyLock(owner->key_id, lock->lock_id);
        }
    }
    f.SetBatchMode(false);
    f.EndBulk(true);
}

// Pins: the "Generic Inline" preset's rules; dimples: four symbols.
TSystemType_Composite& NewComposite(int masters, int changeKeys, int pins, int dimples)
{
    Setup();
    // The fixed seed makes every run generate from the same random sequence.
    GlobalClock().Seed(7);
    // Both builders reuse the single global project file, so each benchmark replaces the previous
    // project.
    TTumbralFile& f = Global().ProjectFile();
    CreateCustomProject(f,
                        {{"TAxis_Inline", "Pins", std::to_string(pins), {}},
                         {"TAxis_Dimple", "Dimples", std::to_string(dimples), {}}});
    auto& t = dynamic_cast<TSystemType_Composite&>(*f.GetSystemType());
    // ChamberCount follows the requested pin count.
    t.ApplySetting("axis_Pins",
                   "CutSymbols=0123456789,DeepestFirstCut=7,MinCutDiff=2,MinPinSize=2,"
                   "MaxAdjCutDiff=6,MaxAlikeCuts=3,ChamberCount="
                       + std::to_string(pins));
    t.ApplySetting("Dimples.CutSymbols", "1234");
    // The master key is made valid before the keys and links are added.
    t.EnsureValidMasterKey();
    AddSimpleSystem(f, masters, changeKeys);
    return t;
}

TSystemType_GenericInline& NewInline(int masters, int changeKeys, int pins)
{
    Setup();
    GlobalClock().Seed(7);
    TTumbralFile& f = Global().ProjectFile();
    f.NewFile(":memory:");
    auto& t = *static_cast<TSystemType_GenericInline*>(f.GetSystemType());
    t.ApplyPreset(-9999); // Generic Inline
    t.SetNumberPins(pins);
    // SettingsChanged runs after the pin count is set, before the master key is checked.
    t.SettingsChanged();
    t.EnsureValidMasterKey();
    AddSimpleSystem(f, masters, changeKeys);
    return t;
}

// Keys come from the global project file. The system type argument is not read.
void Report(benchmark::State& state, TSystemType& t, double cpu, int phantoms)
{
    state.counters["keys"] = Global().ProjectFile().KeyCount();
    state.counters["cpu_s"] = cpu;
    state.counters["phantoms"] = phantoms;
    (void)t;
}

void BM_CompositeGenerate(benchmark::State& state)
{
    // Arguments are masters, change keys per master, pins and dimples.
    auto& t = NewComposite(static_cast<int>(state.range(0)),
                           static_cast<int>(state.range(1)),
                           static_cast<int>(state.range(2)),
                           static_cast<int>(state.range(3)));
    double cpu = 0;
    for (auto _ : state) {
        double t0 = CpuSeconds();
        try {
            t.Generate();
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
        // With one iteration, cpu holds that single run's CPU time.
        cpu = CpuSeconds() - t0;
    }
    // The candidate count is read after generation, next to the phantom count found afterwards.
    state.counters["candidates"] = static_cast<double>(t.CandidatesTried);
    Report(state, t, cpu, t.FindKeysWithPhantoms());
}

void BM_InlineGenerate(benchmark::State& state)
{
    auto& t = NewInline(static_cast<int>(state.range(0)),
                        static_cast<int>(state.range(1)),
                        static_cast<int>(state.range(2)));
    double cpu = 0;
    for (auto _ : state) {
        double t0 = CpuSeconds();
        t.Generate();
        cpu = CpuSeconds() - t0;
    }
    state.counters["candidates"] = static_cast<double>(t.CandidatesTried);
    Report(state, t, cpu, t.FindKeysWithPhantoms());
}

// The phantom check through the opening index (cached), and as its definition reads: every key
// against every lock, the lock's shear lines computed each time.
void BM_CompositeCheck(benchmark::State& state)
{
    auto& t = NewComposite(static_cast<int>(state.range(0)),
                           static_cast<int>(state.range(1)),
                           static_cast<int>(state.range(2)),
                           static_cast<int>(state.range(3)));
    // Codes are generated once, outside the timed loop, so only the phantom check is measured.
    t.Generate();
    // A fifth argument of 1 selects the literal check; 0 selects the cached one.
    const bool literal = state.range(4) != 0;
    int found = 0;
    double cpu = 0;
    for (auto _ : state) {
        double t0 = CpuSeconds();
        found = literal ? t.FindKeysWithPhantomsLiteral() : t.FindKeysWithPhantoms();
        cpu = CpuSeconds() - t0;
    }
    Report(state, t, cpu, found);
}

} // namespace

// The larger case, 32 masters with 256 change keys each, has 1+32+8192 = 8225 keys.
BENCHMARK(BM_CompositeGenerate)
    ->Args({16, 64, 6, 2})
    ->Args({32, 256, 8, 2})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
// Uses the same masters, change keys and pin counts as the composite runs, without dimples.
BENCHMARK(BM_InlineGenerate)
    ->Args({16, 64, 6})
    ->Args({32, 256, 8})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
// The literal check runs only at the smaller size; the larger size is measured with the cached
// check alone.
BENCHMARK(BM_CompositeCheck)
    ->Args({16, 64, 6, 2, 0})
    ->Args({16, 64, 6, 2, 1})
    ->Args({32, 256, 8, 2, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_MAIN();
