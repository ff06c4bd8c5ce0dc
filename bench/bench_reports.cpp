// The exports of large projects: the XML file of 10,000 keys, 10,000 locks and 200,000 links, and
// the HTML page of 1,000 x 1,000 and 2,000 x 2,000 matrices (20 links per key), with codes.
#include "core/io/uFileFormats.h"
#include "core/reports/uHTMLExport.h"
#include "core/reports/uXmlExport.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uMinSqlite3.h"
#include "core/storage/uTumbralFile.h"
#include "support/uBenchSupport.h"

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

// An open in-memory project of the size, with texts the writers must escape.
void BuildProject(int keys, int locks)
{
    TTumbralFile& f = Global().ProjectFile();
    // Passes an empty pinning, so locks get none, and sets markupInTexts, so descriptions hold
    // quotes, ampersands and angle brackets.
    NewBenchProject(f, keys, locks, kLinksPerKey, {}, true);
    f.SetInfo("SystemNotes", "First line\r\nSecond line");
}

void BM_ExportXml(benchmark::State& state)
{
    BuildProject(10000, 10000);
    TTumbralFile& f = Global().ProjectFile();
    const std::string path = g_home + "/large.xml";
    // Each iteration writes the whole file again to the same path.
    for (auto _ : state)
        TXmlExport(f).Export(path);
    // With 10,000 keys × 20 links, the file has to reach at least 20 bytes per link, which is
    // 4,000,000 bytes.
    if (f.KeyLockCount() != 200000 || std::filesystem::file_size(path) < 200000u * 20)
        state.SkipWithError("the project or the file is too small");
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    f.Close();
}

void BM_ExportHtml(benchmark::State& state)
{
    // The matrix side comes from Arg, either 1000 or 2000, and is used for both keys and locks.
    const int size = static_cast<int>(state.range(0));
    BuildProject(size, size);
    TTumbralFile& f = Global().ProjectFile();
    const std::string path = g_home + "/large.html";
    for (auto _ : state) {
        THTMLExport html(f);
        html.IncludeCodes = true;
        html.Export(path);
    }
    // The page has to reach at least 20 bytes per cell. At 1000 that is 1000 × 1000 × 20 =
    // 20,000,000 bytes.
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
    return RunBenchmarks(argc, argv, [](const std::string& home) { g_home = home; });
}
