// The exports of large projects: the XML file of 10,000 keys, 10,000 locks and 200,000 links, and
// the HTML page of 1,000 x 1,000 and 2,000 x 2,000 matrices (20 links per key), with codes.
#include "core/engine/uRegistration.h"
#include "core/io/uFileFormats.h"
#include "core/reports/uHTMLExport.h"
#include "core/reports/uXmlExport.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uMinSqlite3.h"
#include "core/storage/uTumbralFile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

constexpr int kLinksPerKey = 20;

std::string g_home;

std::string Numbered(const char* prefix, int i)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%05d", prefix, i);
    return buf;
}

// An open in-memory project of the size, built with direct SQL in one transaction.
void BuildProject(int keys, int locks)
{
    TTumbralFile& f = Global().ProjectFile();
    if (f.IsOpen())
        f.Close();
    f.NewFile(":memory:");
    f.BeginBulk();
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> cut(0, 9);
    auto q = f.Database().CreateQuery();
    q->SetSQL("insert into keys(key_id, key_number, key_description, key_profile, key_cuts, "
              "key_order, key_version) values(?,?,?,?,?,?,0)");
    q->Prepare();
    for (int i = 0; i < keys; ++i) {
        std::string cuts;
        for (int c = 0; c < 6; ++c)
            cuts += static_cast<char>('0' + cut(random));
        q->GetParam(0).SetAsInteger(i + 1);
        q->GetParam(1).SetAsUTF8String(Numbered("K", i));
        q->GetParam(2).SetAsUTF8String("Key \"" + std::to_string(i) + "\" & more");
        q->GetParam(3).SetAsString("P1");
        q->GetParam(4).SetAsString(cuts);
        q->GetParam(5).SetAsInteger(i);
        q->Execute();
    }
    q->SetSQL("insert into locks(lock_id, lock_number, lock_description, lock_order, "
              "lock_version) values(?,?,?,?,0)");
    q->Prepare();
    for (int i = 0; i < locks; ++i) {
        q->GetParam(0).SetAsInteger(i + 1);
        q->GetParam(1).SetAsUTF8String(Numbered("L", i));
        q->GetParam(2).SetAsUTF8String("Door <" + std::to_string(i) + ">");
        q->GetParam(3).SetAsInteger(i);
        q->Execute();
    }
    q->SetSQL("insert into key_lock(key_id, lock_id, key_lock_version) values(?,?,0)");
    q->Prepare();
    for (int k = 0; k < keys; ++k) {
        for (int j = 0; j < kLinksPerKey; ++j) {
            q->GetParam(0).SetAsInteger(k + 1);
            q->GetParam(1).SetAsInteger((k * 7 + j * 523) % locks + 1);
            q->Execute();
        }
    }
    q->Close();
    f.EndBulk(true);
    // The arrays from what the statements stored.
    f.LoadFile();
    f.SetInfo("SystemNotes", "First line\r\nSecond line");
}

void BM_ExportXml(benchmark::State& state)
{
    BuildProject(10000, 10000);
    TTumbralFile& f = Global().ProjectFile();
    const std::string path = g_home + "/large.xml";
    for (auto _ : state)
        TXmlExport(f).Export(path);
    if (f.KeyLockCount() != 200000 || std::filesystem::file_size(path) < 200000u * 20)
        state.SkipWithError("the project or the file is too small");
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    f.Close();
}

void BM_ExportHtml(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    BuildProject(size, size);
    TTumbralFile& f = Global().ProjectFile();
    const std::string path = g_home + "/large.html";
    for (auto _ : state) {
        THTMLExport html(f);
        html.IncludeCodes = true;
        html.Export(path);
    }
    if (std::filesystem::file_size(path) < static_cast<uintmax_t>(size) * size * 20)
        state.SkipWithError("the page is too small");
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    f.Close();
}

BENCHMARK(BM_ExportXml)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportHtml)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The global database and the files live in a scratch home, never in the user's.
    namespace fs = std::filesystem;
    std::string tmpl = (fs::temp_directory_path() / "tumbral-bench-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        return 1;
    g_home = buf.data();
    setenv("HOME", g_home.c_str(), 1);
    int rc = 0;
    RegisterBuiltIns();
    TGlobal::Create();
    try {
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        rc = 1;
    }
    TGlobal::Destroy();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(g_home, ec);
    return rc;
}
