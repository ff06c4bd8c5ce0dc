// The printed report of a coded system of 1,000 keys and 1,000 locks to a PDF at 1200 dpi:
// title page, keys, locks and hardware totals together, and the keying matrix on its own.
// Runs offscreen; the pages are counted.
#include "core/engine/uSystemType.h"
#include "core/reports/uPrintReport.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"
#include "support/uBenchSupportUi.h"
#include "ui/reports/uQtPrintDevice.h"

#include <QApplication>
#include <QPageSize>
#include <QPrinter>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

// Set by main's callback; every print overwrites report.pdf in this directory.
std::string g_dir;

TTumbralFile& File()
{
    return Global().ProjectFile();
}

// Keys with random cuts, each opening its own lock; every tenth key a master of its group of ten
// locks, key 0 the top master of all; the pinnings computed from that.
void Build(int n)
{
    // Only the key count is compared: an open project with n keys is reused as it stands.
    if (File().IsOpen() && File().KeyCount() == n)
        return;
    if (File().IsOpen())
        File().Close();
    File().NewFile(":memory:");
    File().SetInfo("SystemNumber", "B-1000");
    File().SetInfo("SystemName", "Benchmark tower");
    std::vector<std::string> keys, locks;
    for (int i = 0; i < n; ++i) {
        keys.push_back("K" + std::to_string(i));
        locks.push_back("L" + std::to_string(i));
    }
    File().BeginBulk();
    File().InsertKeys(-1, keys);
    File().InsertLocks(-1, locks);
    // The fixed seed gives the same cuts in every run; each of the six cuts is a digit from 1 to
    // 8.
    std::mt19937 random(42);
    std::uniform_int_distribution<int> cut(1, 8);
    for (int i = 0; i < n; ++i) {
        PKey key = File().KeyByOrder(i);
        for (int c = 0; c < 6; ++c)
            key->key_cuts += static_cast<char>('0' + cut(random));
        // Forty rooms per floor: key 85 becomes "Room 85, floor 2".
        key->key_description = "Room " + std::to_string(i) + ", floor " + std::to_string(i / 40);
        key->changed = true;
        PLock lock = File().LockByOrder(i);
        lock->lock_description = "Door " + std::to_string(i);
        lock->changed = true;
    }
    // The changed keys and locks are written before the links are added.
    File().SaveDirtyKeys();
    File().SaveDirtyLocks();
    for (int i = 0; i < n; ++i) {
        const int64_t lock = File().LockByOrder(i)->lock_id;
        File().AddKeyLock(File().KeyByOrder(i)->key_id, lock);
        // i / 10 * 10 rounds i down to a multiple of ten. For i = 37 that is 30, so key 30 also
        // opens lock 37. Keys at multiples of ten already open their own lock and skip this step.
        if (i / 10 * 10 != i)
            File().AddKeyLock(File().KeyByOrder(i / 10 * 10)->key_id, lock);
        // Key 0 opens locks 0 to 9 through its own group, so it is linked directly only from lock
        // 10 onward.
        if (i >= 10)
            File().AddKeyLock(File().KeyByOrder(0)->key_id, lock);
    }
    File().EndBulk(true);
    // The links are loaded after the bulk ends, so the pinnings are computed from the full set of
    // links.
    File().LoadKeyLocks();
    File().GetSystemType()->RecalculateAllPinnings();
}

// Prints the chosen sections of the open project as an A4 PDF. The page count that Print returns
// becomes the benchmark's counter.
int PrintPdf(const TPrintSections& sections)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setResolution(1200);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(g_dir + "/report.pdf"));
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setFullPage(true);
    TQtPrintDevice device(printer);
    TPrintReport report(File(), device);
    report.UseProject();
    report.Sections = sections;
    return report.Print();
}

void BM_PrintReport(benchmark::State& state)
{
    Build(static_cast<int>(state.range(0)));
    // SystemNotes and HardwareTotals are switched on over the other defaults of TPrintSections.
    TPrintSections s;
    s.SystemNotes = true;
    s.HardwareTotals = true;
    int pages = 0;
    for (auto _ : state)
        pages = PrintPdf(s);
    state.counters["pages"] = pages;
    state.counters["bytes"] =
        static_cast<double>(std::filesystem::file_size(g_dir + "/report.pdf"));
}

void BM_PrintKeyingMatrix(benchmark::State& state)
{
    Build(static_cast<int>(state.range(0)));
    TPrintSections s;
    // Title page, keys and locks are switched off, so only the keying matrix prints.
    s.TitlePage = s.Keys = s.Locks = false;
    s.KeyingMatrix = true;
    int pages = 0;
    for (auto _ : state)
        pages = PrintPdf(s);
    state.counters["pages"] = pages;
    state.counters["bytes"] =
        static_cast<double>(std::filesystem::file_size(g_dir + "/report.pdf"));
}

BENCHMARK(BM_PrintReport)->Arg(1000)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_PrintKeyingMatrix)->Arg(1000)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return RunUiBenchmarks(argc, argv, [](const std::string& home) { g_dir = home; });
}
