// Recreating a large released project under another system type: 10,000 keys, 10,000 locks and
// 200,000 links with cuts, pinnings, a release and a job, wiped and reloaded in one go. The
// figure to read is the real time of one recreate (it should stay under 3 s).
#include "core/manufacturers/uRecreateAs.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uMinSqlite3.h"
#include "core/storage/uTumbralFile.h"
#include "support/uBenchSupport.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

namespace {

constexpr int kKeys = 10000;
constexpr int kLocks = 10000;
// Each lock gets this many links, so the check after a recreate expects 10,000 × 20 = 200,000
// key_lock rows.
constexpr int kKeysPerLock = 20;

// Runs one statement on the project's database directly, outside the file's arrays, with a new
// query made and closed on each call.
void Exec(TTumbralFile& f, const std::string& sql)
{
    auto q = f.Database().CreateQuery();
    q->SetSQL(sql);
    q->Execute();
    q->Close();
}

// The project as a released system would leave it, saved to a file.
std::string MakeProject()
{
    const std::string path =
        (std::filesystem::temp_directory_path() / "tumbral-bench-recreate.tmb").string();
    // Clears a file left in the temporary folder by an earlier run, so SaveAS writes a new one.
    std::filesystem::remove(path);
    TTumbralFile& f = Global().ProjectFile();
    f.NewFile(":memory:");
    f.BeginBulk();
    f.SetBatchMode(true);
    std::vector<int64_t> keys, locks;
    RKey k;
    k.key_cuts = "123456";
    for (int i = 0; i < kKeys; ++i) {
        k.key_number = "K" + std::to_string(i);
        k.key_order = i;
        keys.push_back(f.InsertKey(k)->key_id);
    }
    RLock l;
    l.lock_pinning = "1/2/3/4/5/6";
    for (int i = 0; i < kLocks; ++i) {
        l.lock_number = "L" + std::to_string(i);
        l.lock_order = i;
        locks.push_back(f.InsertLock(l)->lock_id);
    }
    // Lock i gets keys (i + t × 499) mod 10,000 for t = 0 to 19, so lock 0 gets keys 0, 499, 998
    // up to 9481. Since 19 × 499 is under 10,000, the twenty keys of a lock are distinct and no
    // link is repeated.
    for (int i = 0; i < kLocks; ++i)
        for (int t = 0; t < kKeysPerLock; ++t)
            f.AddKeyLock(keys[static_cast<size_t>((i + t * 499) % kKeys)],
                         locks[static_cast<size_t>(i)]);
    f.SetBatchMode(false);
    f.EndBulk(true);
    // These statements run after EndBulk. They make release 1, mark every key, lock and link as
    // version 1 and copy the keys into rel_keys with was_deleted 0, so the saved file carries a
    // release.
    Exec(f, "insert into releases(release_id, release_date) values(1, '2024-03-05 10:00:00')");
    Exec(f, "update keys set key_version = 1");
    Exec(f, "update locks set lock_version = 1");
    Exec(f, "update key_lock set key_lock_version = 1");
    Exec(f,
         "insert into rel_keys (key_id, key_number, key_description, key_profile, key_cuts,"
         " key_order, key_version, was_deleted) select key_id, key_number, key_description,"
         " key_profile, key_cuts, key_order, key_version, 0 from keys");
    Exec(f, "insert into jobs(job_id, title) values(1, 'J')");
    f.SaveAS(path);
    f.Close();
    return path;
}

void BM_Recreate(benchmark::State& state)
{
    EnsureBenchHome();
    const std::string path = MakeProject();
    // Uses the id of the first item listed for "Inline_Generic", so that list needs at least one
    // item.
    const int64_t preset = Global().PresetItems("Inline_Generic").front().second;
    TTumbralFile& f = Global().ProjectFile();
    for (auto _ : state) {
        state.PauseTiming();
        f.OpenFile(path);
        state.ResumeTiming();
        RecreateProject(f, preset);
        state.PauseTiming();
        // A recreate has to keep all 200,000 links and leave no current release, which reads as 0.
        if (f.KeyLockCount() != kLocks * kKeysPerLock || f.CurrentRelease() != 0)
            state.SkipWithError("recreate lost links or kept the release");
        f.Close();
        state.ResumeTiming();
    }
    std::filesystem::remove(path);
}

} // namespace

// UseRealTime reports the wall-clock time of a recreate rather than its CPU time.
BENCHMARK(BM_Recreate)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

BENCHMARK_MAIN();
