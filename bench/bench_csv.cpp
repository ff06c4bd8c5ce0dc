// CSV at size: importing 10,000 keys of a four-level tree with their locks and links, and the
// three exports of a project of 10,000 keys, 10,000 locks and 200,000 links.
#include "core/io/uCsvExport.h"
#include "core/io/uCsvImport.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uMinSqlite3.h"
#include "core/storage/uTumbralFile.h"
#include "support/uBenchSupport.h"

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

std::string g_home;
std::string g_file;

// One top key, 9 masters, 90 sub-masters and 9,900 change keys below them: 10,000 rows with a
// parent column, 9,900 locks and 39,600 links to make.
std::string TreeCsv()
{
    std::string csv = "Number,Description,Parent,Cuts\r\n\"T\",\"Top\",,\r\n";
    int row = 1;
    for (int m = 0; m < 9; ++m)
        csv += Numbered("M", m) + ",Master,T,\r\n", ++row;
    for (int s = 0; s < 90; ++s)
        csv += Numbered("S", s) + ",\"Sub, master\"," + Numbered("M", s / 10) + ",\r\n", ++row;
    for (int c = 0; row < kKeys; ++c, ++row)
        csv += Numbered("C", c) + ",Door," + Numbered("S", c % 90) + ",135246\r\n";
    return csv;
}

void BM_ImportTreeWithLocks(benchmark::State& state)
{
    TTumbralFile& f = Global().ProjectFile();
    const std::string csv = TreeCsv();
    for (auto _ : state) {
        state.PauseTiming();
        f.NewFile(":memory:");
        state.ResumeTiming();
        const TCsvTable table = ParseCsvTable(csv, true);
        RCsvKeyColumns columns;
        columns.Number = 0;
        columns.Description = 1;
        columns.Parent = 2;
        columns.Cuts = 3;
        ImportCsvKeys(f, table, columns, true);
        state.PauseTiming();
        if (f.KeyCount() != kKeys || f.LockCount() != 9900 || f.KeyLockCount() != 39600)
            state.SkipWithError("the tree did not come in whole");
        f.Close();
        state.ResumeTiming();
    }
}

// The large project, built with direct SQL and then saved by the program once.
void BuildFixture()
{
    TTumbralFile& f = Global().ProjectFile();
    NewBenchProject(f, kKeys, kLocks, kLinksPerKey);
    f.AddHardware("P-30", "Cylinder 30/30");
    f.SaveAS(g_file);
    f.Close();
}

void BM_Export(benchmark::State& state, TCsvExportKind kind)
{
    TTumbralFile& f = Global().ProjectFile();
    f.OpenFile(g_file);
    const std::string out = g_home + "/export.csv";
    for (auto _ : state)
        ExportCsv(f, kind, out);
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(out)) / 1e6;
    f.Close();
}

BENCHMARK(BM_ImportTreeWithLocks)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Export, Keys, TCsvExportKind::Keys)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_Export, KeySets, TCsvExportKind::KeySets)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_Export, KeyMatrix, TCsvExportKind::KeyMatrix)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, [](const std::string& home) {
        g_home = home;
        g_file = g_home + "/large.tmb";
        BuildFixture();
    });
}
