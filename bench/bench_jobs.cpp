// Jobs on a project of 10,000 released keys: a new job with one copy of every key, loading that
// job, raising one of its lines from 0 to 1,000 copies, and writing its CSV.
#include "core/io/uDataReaderWriter.h"
#include "core/jobs/uJobExport.h"
#include "core/jobs/uTumbralJob.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uMinSqlite3.h"
#include "core/storage/uTumbralFile.h"
#include "support/uBenchSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

// Every check below compares against this count; job 1 in g_withJob holds kKeys - 1 of these keys.
constexpr int kKeys = 10000;
// The quantity the last key's line is raised to; BM_JobCsv exports the job with this raise
// applied.
constexpr int kRaised = 1000;

std::string g_project; // the released keys, no job
std::string g_withJob; // the same with job 1 holding one copy of every key but the last
// Set by main's callback; BM_JobCsv writes job.csv into this directory.
std::string g_home;

// Runs one statement with no parameters on the project database and closes the query afterwards.
void Exec(TTumbralFile& f, const std::string& sql)
{
    auto q = f.Database().CreateQuery();
    q->SetSQL(sql);
    q->Execute();
    q->Close();
}

// The keys are written with direct SQL and frozen in release 1, as a release leaves them.
void BuildFixtures()
{
    TTumbralFile& f = Global().ProjectFile();
    f.NewFile(":memory:");
    f.SetInfo("SystemNumber", "S12");
    f.BeginBulk();
    auto q = f.Database().CreateQuery();
    // Parameters 0 to 4 fill the five placeholders in order. For row i, key_id is i + 1 and
    // key_order is i, so the ids run from 1 to 10,000 and the orders from 0 to 9,999.
    q->SetSQL("insert into keys(key_id, key_number, key_description, key_cuts, key_order, "
              "key_version) values(?,?,?,?,?,1)");
    // Prepared once; the loop rebinds the five parameters and executes the query once per key.
    q->Prepare();
    for (int i = 0; i < kKeys; ++i) {
        q->GetParam(0).SetAsInteger(i + 1);
        q->GetParam(1).SetAsUTF8String(Numbered("K", i));
        q->GetParam(2).SetAsUTF8String("Door " + std::to_string(i));
        q->GetParam(3).SetAsString("123456");
        q->GetParam(4).SetAsInteger(i);
        q->Execute();
    }
    q->Close();
    // The release row that the keys' version 1 refers to.
    Exec(f, "insert into releases(release_id, release_date) values(1, '2024-03-05 10:00:00')");
    f.EndBulk(true);
    f.SaveAS(g_project);
    f.Close();

    // The job is built on the saved file after it is reopened, so it works from the keys as the
    // file loads them.
    f.OpenFile(g_project);
    TTumbralJob job(f);
    job.CreateNew("Bench");
    // The last key by order (end() - 1) stays out of the job: 9,999 of the 10,000 keys go in. That
    // leaves a line at 0 for BM_RaiseLineTo1000 to raise.
    std::vector<PKey> keys(f.KeysByOrder().begin(), f.KeysByOrder().end() - 1);
    job.AddKeys(keys);
    f.SaveAS(g_withJob);
    f.Close();
}

void BM_CreateNewAndAddKeys(benchmark::State& state)
{
    TTumbralFile& f = Global().ProjectFile();
    for (auto _ : state) {
        // Opening the file and taking the key list are not timed; only creating the job and adding
        // every key is.
        state.PauseTiming();
        f.OpenFile(g_project);
        std::vector<PKey> keys = f.KeysByOrder();
        state.ResumeTiming();
        TTumbralJob job(f);
        job.CreateNew("Bench");
        job.AddKeys(keys);
        state.PauseTiming();
        // One copy of every key means both the key count and the number of stamping lines must
        // equal kKeys.
        if (job.KeyCount() != kKeys || job.KeyStampingsByLine().size() != kKeys)
            state.SkipWithError("the job did not get every key");
        // Closing here means the next round reopens g_project with no job in it.
        f.Close();
        state.ResumeTiming();
    }
}

void BM_LoadJob(benchmark::State& state)
{
    TTumbralFile& f = Global().ProjectFile();
    f.OpenFile(g_withJob);
    // The file is opened once and the same job object reloads job 1 in every round; 9,999 keys are
    // expected.
    TTumbralJob job(f);
    for (auto _ : state) {
        job.Load(1);
        if (job.KeyCount() != kKeys - 1)
            state.SkipWithError("the job did not load");
    }
    f.Close();
}

void BM_RaiseLineTo1000(benchmark::State& state)
{
    TTumbralFile& f = Global().ProjectFile();
    for (auto _ : state) {
        state.PauseTiming();
        // Reopened in every round so that each raise starts from the fixture, where the last key
        // has no copies.
        f.OpenFile(g_withJob);
        // Order kKeys - 1 is the one key that was left out of job 1.
        const int64_t key = f.KeyByOrder(kKeys - 1)->key_id;
        state.ResumeTiming();
        // The first use loads the stamping cache of 9,999 instances: counted.
        f.SetKeyQuantity(1, key, kRaised);
        state.PauseTiming();
        if (f.GetKeyQuantity(1, key) != kRaised)
            state.SkipWithError("the line was not raised");
        f.Close();
        state.ResumeTiming();
    }
}

void BM_JobCsv(benchmark::State& state)
{
    TTumbralFile& f = Global().ProjectFile();
    f.OpenFile(g_withJob);
    // Raised once, before the load, so the exported job has 9,999 lines of one copy and one line
    // of 1,000 copies.
    f.SetKeyQuantity(1, f.KeyByOrder(kKeys - 1)->key_id, kRaised);
    TTumbralJob job(f);
    job.Load(1);
    const std::string csv = g_home + "/job.csv";
    for (auto _ : state)
        ExportJobCsv(job, false, TJobCsvLayout::Instances, csv);
    // A floor of 200,000 bytes, that is 20 bytes for each of 10,000 rows, to catch an export that
    // wrote almost nothing.
    if (std::filesystem::file_size(csv) < 10000u * 20u)
        state.SkipWithError("the CSV is too small");
    f.Close();
}

BENCHMARK(BM_CreateNewAndAddKeys)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadJob)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RaiseLineTo1000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_JobCsv)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, [](const std::string& home) {
        g_home = home;
        g_project = g_home + "/released.tmb";
        g_withJob = g_home + "/job.tmb";
        BuildFixtures();
    });
}
