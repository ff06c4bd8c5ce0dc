// The Keys page on large projects: listing every key (the page's filter with an empty text, as
// after an insert), searching (a text many keys contain, one key's number, a description word),
// and repainting the grid at its top and in the middle, for 1,000 and 10,000 keys: the repaint
// must not grow with the number of keys. Runs offscreen.
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"
#include "support/uBenchSupportUi.h"
#include "ui/workspace/uKeysGrid.h"
#include "ui/workspace/ufrmProject.h"
#include "ui/workspace/upgKeys.h"

#include <QApplication>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

std::unique_ptr<TfrmProject> g_window;
std::unique_ptr<QImage> g_image;
int g_keys = 0;

TTumbralFile& File()
{
    return Global().ProjectFile();
}

TKeysGrid& Grid()
{
    return *g_window->KeysPage()->KeysGrid();
}

// A project of n keys with cuts and descriptions, shown on the Keys page (made once per size).
void Build(int n)
{
    if (g_keys == n)
        return;
    g_window.reset();
    File().Close();
    File().NewFile(":memory:");
    std::vector<std::string> numbers;
    for (int i = 0; i < n; ++i)
        numbers.push_back("K" + std::to_string(i));
    File().InsertKeys(-1, numbers);
    File().BeginBulk();
    for (int i = 0; i < n; ++i) {
        PKey key = File().KeyByOrder(i);
        key->key_cuts = std::to_string(100000 + (i * 7919) % 900000);
        key->key_description = i % 10 == 0 ? "Office floor " + std::to_string(i / 10) : "Room";
        key->changed = true;
    }
    File().SaveDirtyKeys();
    File().EndBulk(true);

    g_window = std::make_unique<TfrmProject>();
    g_window->resize(1400, 900);
    g_window->show();
    QApplication::processEvents();
    g_window->ShowPage(TfrmProject::tsKeys);
    QApplication::processEvents();
    g_image = std::make_unique<QImage>(Grid().viewport()->size(), QImage::Format_ARGB32);
    g_keys = n;
}

// Rendering into an image runs the whole paint, exposed window or not.
void Paint()
{
    Grid().viewport()->render(g_image.get());
}

// Every listed key, then the first row selected with its picture drawn, then painted.
void BM_KeysPageListAll(benchmark::State& state)
{
    Build(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Grid().SetFilter("");
        Paint();
    }
    state.counters["rows"] = Grid().RowCount() - 1;
}

void BM_KeysPageSearch(benchmark::State& state, const char* text)
{
    Build(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Grid().SetFilter(text);
        Paint();
    }
    state.counters["rows"] = Grid().RowCount() - 1;
    Grid().SetFilter("");
}

void BM_KeysPageRepaintTop(benchmark::State& state)
{
    Build(static_cast<int>(state.range(0)));
    Grid().SetTopRow(1);
    for (auto _ : state)
        Paint();
}

void BM_KeysPageRepaintMiddle(benchmark::State& state)
{
    Build(static_cast<int>(state.range(0)));
    Grid().SetTopRow(g_keys / 2);
    for (auto _ : state)
        Paint();
    Grid().SetTopRow(1);
}

BENCHMARK(BM_KeysPageListAll)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeysPageSearch, many, "7")
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeysPageSearch, one, "K4711")
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeysPageSearch, description, "office")
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeysPageRepaintTop)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeysPageRepaintMiddle)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunUiBenchmarks(argc, argv, {}, [] { g_window.reset(); });
}
