// Repainting the key matrix of a large system (2,000 keys by 2,000 cylinders, each cylinder
// opened by its own key, its group's master and the top key): a full repaint of the viewport, a
// scroll step, a repaint at the middle, and for comparison the system type asked for every
// visible cell without the grid's cache. Runs offscreen.
#include "core/engine/uSystemType.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"
#include "support/uBenchSupportUi.h"
#include "ui/workspace/uKeyMatrix.h"
#include "ui/workspace/ufrmProject.h"
#include "ui/workspace/upgKeyMatrix.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

constexpr int kSize = 2000;

std::unique_ptr<TfrmProject> g_window;
std::unique_ptr<QImage> g_image;

TTumbralFile& File()
{
    return Global().ProjectFile();
}

TKeyMatrix& Grid()
{
    return *g_window->KeyMatrixPage()->Grid();
}

void BuildFixture()
{
    File().NewFile(":memory:");
    std::vector<std::string> keys, locks;
    for (int i = 0; i < kSize; ++i) {
        keys.push_back("K" + std::to_string(i));
        locks.push_back("L" + std::to_string(i));
    }
    File().InsertKeys(-1, keys);
    File().InsertLocks(-1, locks);
    File().BeginBulk();
    for (int i = 0; i < kSize; ++i) {
        const int64_t lock = File().LockByOrder(i)->lock_id;
        File().AddKeyLock(File().KeyByOrder(i)->key_id, lock);
        const int master = i / 50 * 50 + 1;
        File().AddKeyLock(File().KeyByOrder(master)->key_id, lock);
        File().AddKeyLock(File().KeyByOrder(0)->key_id, lock);
    }
    File().EndBulk(true);
    for (int i = 0; i < kSize; ++i)
        File().KeyByOrder(i)->key_cuts = std::to_string(100000 + (i * 7919) % 900000);

    g_window = std::make_unique<TfrmProject>();
    g_window->resize(1900, 1000);
    g_window->show();
    QApplication::processEvents();
    g_window->ShowPage(TfrmProject::tsKeyMatrix);
    QApplication::processEvents();
    g_image = std::make_unique<QImage>(Grid().viewport()->size(), QImage::Format_ARGB32);
}

// Rendering into an image runs the whole paint, exposed window or not.
void Paint()
{
    Grid().viewport()->render(g_image.get());
}

int VisibleCells()
{
    const int step = Grid().CellSize() + 1;
    return (Grid().viewport()->width() / step) * (Grid().viewport()->height() / step);
}

void BM_MatrixFullRepaint(benchmark::State& state)
{
    Grid().ScrollTo(1, 1);
    for (auto _ : state)
        Paint();
    state.counters["cells"] = VisibleCells();
}

void BM_MatrixScrollStep(benchmark::State& state)
{
    Grid().ScrollTo(1, 1);
    QScrollBar* bar = Grid().verticalScrollBar();
    for (auto _ : state) {
        bar->setValue(bar->value() + 1 < bar->maximum() ? bar->value() + 1 : 0);
        Paint();
    }
}

void BM_MatrixRepaintAtTheMiddle(benchmark::State& state)
{
    Grid().ScrollTo(kSize / 2, kSize / 2);
    for (auto _ : state)
        Paint();
}

// What each paint would cost if every visible cell asked the type, shear lines worked out anew.
void BM_KeyOpensLockPerVisibleCellUncached(benchmark::State& state)
{
    TSystemType* type = File().GetSystemType();
    const int step = Grid().CellSize() + 1;
    const int cols = Grid().viewport()->width() / step;
    const int rows = Grid().viewport()->height() / step;
    for (auto _ : state) {
        int opens = 0;
        for (int c = kSize / 2; c < kSize / 2 + cols; ++c)
            for (int r = kSize / 2; r < kSize / 2 + rows; ++r)
                opens += type->KeyOpensLock(Grid().KeyAt(c, r), Grid().LockAt(c, r)) ? 1 : 0;
        benchmark::DoNotOptimize(opens);
    }
    state.counters["cells"] = cols * rows;
}

BENCHMARK(BM_MatrixFullRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatrixScrollStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatrixRepaintAtTheMiddle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyOpensLockPerVisibleCellUncached)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunUiBenchmarks(
        argc, argv, [](const std::string&) { BuildFixture(); }, [] { g_window.reset(); });
}
