// Interchangeable-core systems beside generic in-line ones of the same shape and rules: a
// simple-wizard system (16 masters of 64 change keys, 7 chambers) coded, and its cached phantom
// check, in the same run. The control lines add two shear lines per control chamber and nothing
// per candidate, so the two should be close. Read the CPU column.
#include "core/common/uClock.h"
#include "core/engine/ic/uSystemType_GenericIC.h"
#include "core/engine/uNumbering.h"
#include "core/engine/uPresets.h"
#include "core/engine/uSettingsText.h"
#include "core/engine/uWizards.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"
#include "support/uBenchSupport.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

namespace {

int64_t ICPreset()
{
    for (const RPreset& p : BuiltInPresets())
        if (p.Identifier == "Inline_GenericIC")
            return p.Id;
    return 0;
}

// A simple-wizard system under the interchangeable-core preset's rules: of that type (ic) or
// of the generic in-line type with the same in-line settings.
TSystemType_GenericInline& NewSystem(bool ic, int masters, int changeKeys)
{
    EnsureBenchHome();
    GlobalClock().Seed(7);
    TTumbralFile& f = Global().ProjectFile();
    f.NewFile(":memory:");
    f.SelectSystemType("Inline_GenericIC");
    auto* core = static_cast<TSystemType_GenericIC*>(f.GetSystemType());
    core->ApplyPreset(ICPreset());
    core->EnsureValidMasterKey();
    if (!ic) {
        RPreset rules = core->GetPresetRecord();
        std::string master = core->MasterKey;
        f.SelectSystemType("Inline_Generic");
        auto* t = static_cast<TSystemType_GenericInline*>(f.GetSystemType());
        TSettingsText data(rules.Data);
        for (const auto& [name, value] : data.Items())
            if (TSettingInfo info; t->FindSetting(name, info))
                t->ApplySetting(name, value);
        t->ApplySetting("MasterKey", master);
    }
    auto numbering = CreateWizardNumbering();
    BuildSimpleWizard(f, *numbering, masters, changeKeys);
    return *static_cast<TSystemType_GenericInline*>(f.GetSystemType());
}

void BM_Generate(benchmark::State& state)
{
    auto& t = NewSystem(state.range(0) != 0, 16, 64);
    for (auto _ : state)
        t.Generate();
    state.counters["keys"] = Global().ProjectFile().KeyCount();
    state.counters["candidates"] = static_cast<double>(t.CandidatesTried);
}

void BM_PhantomCheck(benchmark::State& state)
{
    auto& t = NewSystem(state.range(0) != 0, 16, 64);
    t.Generate();
    int found = 0;
    for (auto _ : state)
        found = t.FindKeysWithPhantoms();
    state.counters["phantoms"] = found;
}

} // namespace

// Argument: 0 generic in-line, 1 interchangeable core.
BENCHMARK(BM_Generate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PhantomCheck)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
