// A web order of 10,000 keys, 10,000 locks and 200,000 links made into a project, and the SSI
// key-machine file of a job of 10,000 key lines with 5 copies each.
#include "core/io/uSSIExport.h"
#include "core/io/uWebOrderImport.h"
#include "core/jobs/uTumbralJob.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uMinSqlite3.h"
#include "core/storage/uTumbralFile.h"
#include "support/uBenchSupport.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

constexpr int kKeys = 10000;
constexpr int kLocks = 10000;
constexpr int kLinksPerLock = 20;
constexpr int kCopies = 5;

std::string g_home;
std::string g_order;   // the web order
std::string g_project; // a Matrix project with one job of every key kCopies times

void WriteOrder()
{
    // Writes the order header: the preset, the client, one hardware part "P1", then the start of
    // the Keys array.
    std::string text = R"({"PresetId": "Inline_Generic", "ClientInfo": {"Name": "Bench"},)"
                       R"( "Hardware": [{"PartNumber": "P1", "Description": "Cylinder"}],)"
                       "\n\"Keys\": [";
    // Every element except the first is preceded by a comma. Each key has quantity 1.
    for (int i = 0; i < kKeys; ++i)
        text += std::string(i ? "," : "") + "{\"Number\": \"" + Numbered("K", i)
                + "\", \"Description\": \"Door " + std::to_string(i) + "\", \"Quantity\": 1}\n";
    text += "],\n\"Locks\": [";
    for (int i = 0; i < kLocks; ++i)
        text += std::string(i ? "," : "") + "{\"Number\": \"" + Numbered("L", i)
                + "\", \"PartNumber\": \"P1\"}\n";
    text += "],\n\"Links\": [";
    // Lock l is linked to keys (l + k × 499) mod 10,000 for k = 0 to 19, twenty distinct keys per
    // lock. The test `l || k` leaves out the comma only before the very first link.
    for (int l = 0; l < kLocks; ++l)
        for (int k = 0; k < kLinksPerLock; ++k)
            text += std::string(l || k ? "," : "") + "{\"KeyNumber\": \""
                    + Numbered("K", (l + k * 499) % kKeys) + "\", \"LockNumber\": \""
                    + Numbered("L", l) + "\"}\n";
    text += "]}";
    // Binary mode keeps each "\n" as a single byte.
    std::ofstream(g_order, std::ios::binary) << text;
}

void BuildJobProject()
{
    TTumbralFile& f = Global().ProjectFile();
    f.NewFile(":memory:");
    f.SelectSystemType("MCH_Matrix");
    f.SetInfo("SystemNumber", "S12");
    f.BeginBulk();
    auto q = f.Database().CreateQuery();
    // Keys go in through a prepared statement, all with the same cuts and version 1. LoadData
    // afterwards brings them into the file's arrays, and the job reads them from there through
    // KeysByOrder.
    q->SetSQL("insert into keys(key_id, key_number, key_description, key_cuts, key_order, "
              "key_version) values(?,?,?,?,?,1)");
    q->Prepare();
    for (int i = 0; i < kKeys; ++i) {
        q->GetParam(0).SetAsInteger(i + 1);
        q->GetParam(1).SetAsUTF8String(Numbered("K", i));
        q->GetParam(2).SetAsUTF8String("Door " + std::to_string(i));
        q->GetParam(3).SetAsString("1A24613");
        q->GetParam(4).SetAsInteger(i);
        q->Execute();
    }
    q->Close();
    f.EndBulk(true);
    f.LoadData();
    TTumbralJob job(f);
    job.CreateNew("Bench");
    std::vector<PKey> keys;
    // Appends the whole key order kCopies times, which gives 50,000 entries: K00000 to K09999,
    // repeated five times.
    for (int c = 0; c < kCopies; ++c)
        keys.insert(keys.end(), f.KeysByOrder().begin(), f.KeysByOrder().end());
    job.AddKeys(keys);
    f.SaveAS(g_project);
    f.Close();
}

void BM_ImportOrder(benchmark::State& state)
{
    for (auto _ : state) {
        // The checks read the global project file, which is where the import leaves its project.
        ImportWebOrder(g_order);
        state.PauseTiming();
        TTumbralFile& f = Global().ProjectFile();
        if (f.KeyCount() != kKeys || f.LockCount() != kLocks
            || f.KeyLockCount() != kLocks * kLinksPerLock)
            state.SkipWithError("the order was not imported whole");
        f.Close();
        state.ResumeTiming();
    }
}

void BM_SSIFile(benchmark::State& state)
{
    TTumbralFile& f = Global().ProjectFile();
    f.OpenFile(g_project);
    TTumbralJob job(f);
    // Loads the first job, which is the one BuildJobProject made.
    job.Load(f.Jobs().front().job_id);
    // The card is chosen once, outside the timed loop.
    const RSSISelection card = SelectSSICard(SSICardsOf(*f.GetSystemType()), "");
    const std::string out = g_home + "/keys.dat";
    // Each iteration rewrites the same file, and its size is reported afterwards.
    for (auto _ : state)
        WriteSSIFile(job, card, out);
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(out));
    f.Close();
}

BENCHMARK(BM_ImportOrder)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SSIFile)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, [](const std::string& home) {
        g_home = home;
        g_order = g_home + "/order.json";
        g_project = g_home + "/job.tmb";
        WriteOrder();
        BuildJobProject();
    });
}
