// Releases of a large project (10,000 keys, 10,000 locks, 200,000 links): making the first
// release, rolling back to it with the reload, the differences of a release against the project
// now, and the release window listing its 10,000 keys.
#include "core/engine/uRegistration.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uMinSqlite3.h"
#include "core/storage/uTumbralFile.h"
#include "ui/common/uQtPlatform.h"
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

std::string Numbered(const char* prefix, int i)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%05d", prefix, i);
    return buf;
}

// Two files: the project with nothing released, and the same after its first release with a
// few changes since (so the roll-back has work of both kinds).
void BuildFixtures()
{
    TTumbralFile& f = Global().ProjectFile();
    f.NewFile(":memory:");
    f.BeginBulk();
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> cut(0, 9);
    auto q = f.Database().CreateQuery();
    q->SetSQL("insert into keys(key_id, key_number, key_description, key_profile, key_cuts, "
              "key_order, key_version) values(?,?,?,?,?,?,0)");
    q->Prepare();
    for (int i = 0; i < kKeys; ++i) {
        std::string cuts;
        for (int c = 0; c < 6; ++c)
            cuts += static_cast<char>('0' + cut(random));
        q->GetParam(0).SetAsInteger(i + 1);
        q->GetParam(1).SetAsUTF8String(Numbered("K", i));
        q->GetParam(2).SetAsUTF8String("Key " + std::to_string(i));
        q->GetParam(3).SetAsString("P1");
        q->GetParam(4).SetAsString(cuts);
        q->GetParam(5).SetAsInteger(i);
        q->Execute();
    }
    q->SetSQL("insert into locks(lock_id, lock_number, lock_description, lock_pinning, "
              "lock_order, lock_version) values(?,?,?,'1.2.3.4.5.6',?,0)");
    q->Prepare();
    for (int i = 0; i < kLocks; ++i) {
        q->GetParam(0).SetAsInteger(i + 1);
        q->GetParam(1).SetAsUTF8String(Numbered("L", i));
        q->GetParam(2).SetAsUTF8String("Door " + std::to_string(i));
        q->GetParam(3).SetAsInteger(i);
        q->Execute();
    }
    q->SetSQL("insert or ignore into key_lock(key_id, lock_id, key_lock_version) values(?,?,0)");
    q->Prepare();
    for (int k = 0; k < kKeys; ++k) {
        for (int j = 0; j < kLinksPerKey; ++j) {
            q->GetParam(0).SetAsInteger(k + 1);
            q->GetParam(1).SetAsInteger((k * 7 + j * 523) % kLocks + 1);
            q->Execute();
        }
    }
    q->Close();
    f.EndBulk(true);
    f.SaveAS(g_new);
    f.Close();
    f.OpenFile(g_new);
    f.Save();
    f.CreateRelease("first");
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
    for (auto _ : state) {
        state.PauseTiming();
        f.OpenFile(g_new);
        state.ResumeTiming();
        f.CreateRelease("bench");
        state.PauseTiming();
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
        TfrmRelease form;
        form.SetRelease(1);
        form.show();
        QApplication::processEvents();
        if (form.grdKeys->model()->rowCount() != kKeys)
            state.SkipWithError("the keys were not listed");
        state.PauseTiming();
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
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    namespace fs = std::filesystem;
    std::string tmpl = (fs::temp_directory_path() / "tumbral-bench-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        return 1;
    std::string home = buf.data();
    setenv("HOME", home.c_str(), 1);
    g_new = home + "/large.tmb";
    g_released = home + "/released.tmb";
    QApplication app(argc, argv);
    int rc = 0;
    RegisterBuiltIns();
    TGlobal::Create();
    InstallQtPlatform();
    try {
        BuildFixtures();
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        rc = 1;
    }
    TGlobal::Destroy();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(home, ec);
    return rc;
}
