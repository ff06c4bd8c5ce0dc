// Releases of a large project (10,000 keys, 10,000 locks, 200,000 links): making the first
// release, rolling back to it with the reload, the differences of a release against the project
// now, and the release window listing its 10,000 keys.
#include "core/shell/uGlobal.h"
#include "core/storage/uMinSqlite3.h"
#include "core/storage/uTumbralFile.h"
#include "support/uBenchSupportUi.h"
#include "ui/storage/ufrmRelease.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QTableView>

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

std::string g_new, g_released;

// Two files: the project with nothing released, and the same after its first release with a
// few changes since (so the roll-back has work of both kinds).
void BuildFixtures()
{
    TTumbralFile& f = Global().ProjectFile();
    // Every lock gets the pinning "1.2.3.4.5.6".
    NewBenchProject(f, kKeys, kLocks, kLinksPerKey, "1.2.3.4.5.6");
    f.SaveAS(g_new);
    f.Close();
    f.OpenFile(g_new);
    f.Save();
    f.CreateRelease("first");
    // Changes 100 locks after the release, at orders 0, 50 and so on up to 4950. Each one is
    // unlocked before its description is updated. BM_ReleaseDiff expects exactly these 100
    // differences.
    for (int i = 0; i < 100; ++i) {
        PLock l = f.LockByOrder(i * 50);
        f.UnlockLock(l);
        l->lock_description = "changed";
        f.UpdateLock(*l);
    }
    f.SaveAS(g_released);
    f.Close();
}

void BM_CreateRelease(benchmark::State& state)
{
    TTumbralFile& f = Global().ProjectFile();
    // Opening is paused in each round so that only CreateRelease is timed. Each round reopens
    // g_new, so it starts from a project with no release.
    for (auto _ : state) {
        state.PauseTiming();
        f.OpenFile(g_new);
        state.ResumeTiming();
        f.CreateRelease("bench");
        state.PauseTiming();
        // After the first release the current release is 1 and the first key carries version 1.
        if (f.CurrentRelease() != 1 || f.KeyAt(0)->key_version != 1)
            state.SkipWithError("no release made");
        f.Close();
        state.ResumeTiming();
    }
}

void BM_RollBackToRelease(benchmark::State& state)
{
    TTumbralFile& f = Global().ProjectFile();
    for (auto _ : state) {
        state.PauseTiming();
        f.OpenFile(g_released);
        state.ResumeTiming();
        // Afterwards the current release has to read 0, and links have to remain.
        f.RollBackToRelease(1);
        state.PauseTiming();
        if (f.CurrentRelease() != 0 || f.KeyLockCount() == 0)
            state.SkipWithError("not rolled back");
        f.Close();
        state.ResumeTiming();
    }
}

void BM_ReleaseDiff(benchmark::State& state)
{
    TTumbralFile& f = Global().ProjectFile();
    f.OpenFile(g_released);
    for (auto _ : state) {
        // Compares release 1 with the project as it stands now (0). The 100 locks changed in
        // BuildFixtures should give exactly 100 entries.
        auto changes = f.ReleaseDiff(1, 0);
        if (changes.size() != 100)
            state.SkipWithError("unexpected differences");
        benchmark::DoNotOptimize(changes);
    }
    f.Close();
}

void BM_ReleaseWindowListing(benchmark::State& state)
{
    TTumbralFile& f = Global().ProjectFile();
    f.OpenFile(g_released);
    for (auto _ : state) {
        // Each round builds a new form, so the listing fills its model from nothing. processEvents
        // lets the form show and fill before its row count is read.
        TfrmRelease form;
        form.SetRelease(1);
        form.show();
        QApplication::processEvents();
        if (form.grdKeys->model()->rowCount() != kKeys)
            state.SkipWithError("the keys were not listed");
        state.PauseTiming();
        // Closing the form is left out of the timed work.
        form.close();
        state.ResumeTiming();
    }
    f.Close();
}

BENCHMARK(BM_CreateRelease)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RollBackToRelease)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReleaseDiff)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReleaseWindowListing)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return RunUiBenchmarks(argc, argv, [](const std::string& home) {
        g_new = home + "/large.tmb";
        g_released = home + "/released.tmb";
        BuildFixtures();
    });
}
