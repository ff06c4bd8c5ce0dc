// The job window opening a large job: 10,000 key lines and 10,000 lock lines (one copy each),
// loaded, filled (grids, pictures, instances, hardware totals) and shown. Runs offscreen.
#include "core/jobs/uTumbralJob.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uMinSqlite3.h"
#include "core/storage/uTumbralFile.h"
#include "support/uBenchSupportUi.h"
#include "ui/jobs/ufrmJob.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

// The id of the job Build made; every window in the timed loop loads this job.
int64_t g_job = 0;

TTumbralFile& File()
{
    return Global().ProjectFile();
}

void Exec(const std::string& sql)
{
    auto q = File().Database().CreateQuery();
    q->SetSQL(sql);
    q->Execute();
    q->Close();
}

// Makes n keys and n locks that all share one set of cuts and one pinning, marks them version 1 of
// release 1, and puts one of each into a new job.
void Build(int n)
{
    File().NewFile(":memory:");
    std::vector<std::string> keys, locks;
    for (int i = 0; i < n; ++i) {
        keys.push_back("K" + std::to_string(i));
        locks.push_back("L" + std::to_string(i));
    }
    File().InsertKeys(-1, keys);
    File().InsertLocks(-1, locks);
    Exec("update keys set key_cuts = '3.5.2.7.1.4', key_version = 1");
    Exec("update locks set lock_pinning = '3/52/8/1/4/6', lock_version = 1");
    Exec("insert into releases(release_id, release_date) values(1, '2024-03-05 10:00:00')");
    // Commit and then LoadData, so the records that KeysByOrder and LocksByOrder return carry the
    // SQL updates above.
    File().Commit();
    File().LoadData();
    TTumbralJob job(File());
    job.CreateNew("Large");
    job.AddKeys(File().KeysByOrder());
    job.AddLocks(File().LocksByOrder());
    g_job = job.JobId;
}

void BM_JobWindowOpen(benchmark::State& state)
{
    // The build is not timed; each timed round makes a new form, loads the job and shows it.
    Build(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TfrmJob form;
        form.Load(g_job);
        form.show();
        // Handles the events that show() queued, so the window's layout and painting fall inside
        // the timed round.
        QApplication::processEvents();
        benchmark::DoNotOptimize(form.Job().KeyCount());
    }
    // One line per key and one per lock: 10,000 lines for an argument of 5,000.
    state.counters["lines"] = 2 * state.range(0);
}

BENCHMARK(BM_JobWindowOpen)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunUiBenchmarks(argc, argv);
}
