// Workbooks at 10,000 keys and 10,000 locks: the import of an xlsx matrix of 10,000 x 10,000
// cells holding 200,000 marks (written by the bench itself), and the workbook export of the
// project that import makes. The import reports the filled cells it kept and the peak memory of
// the process, which follows the marks, not the area of the matrix.
#include "core/io/uSheetExport.h"
#include "core/io/uSheetImport.h"
#include "core/io/uWorkbook.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"
#include "support/uBenchSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

namespace {

constexpr int kKeys = 10000;
constexpr int kLocks = 10000;
constexpr int kMarksPerLock = 20;

std::string g_dir;
std::string g_book;

// Keys along the columns (numbers in row 1), locks along the rows (numbers in column A).
void WriteMatrix()
{
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(g_book.c_str(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Matrix");
    char text[32];
    for (int k = 0; k < kKeys; ++k) {
        std::snprintf(text, sizeof text, "K%05d", k + 1);
        worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(k + 1), text, nullptr);
    }
    std::mt19937 random(2026);
    std::uniform_int_distribution<int> column(1, kKeys);
    for (int l = 0; l < kLocks; ++l) {
        const auto row = static_cast<lxw_row_t>(l + 1);
        std::snprintf(text, sizeof text, "L%05d", l + 1);
        worksheet_write_string(sheet, row, 0, text, nullptr);
        std::set<int> marks;
        while (marks.size() < kMarksPerLock)
            marks.insert(column(random));
        for (int c : marks)
            worksheet_write_string(sheet, row, static_cast<lxw_col_t>(c), "X", nullptr);
    }
    if (workbook_close(book) != LXW_NO_ERROR)
        std::abort();
}

long PeakKilobytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

void Import()
{
    auto book = ReadWorkbook(g_book);
    const TWorksheet& sheet = book->Sheets.back();
    RSheetImport options;
    options.PresetId = Global().PresetItems().at(0).second;
    options.Matrix = AnalyseSheet(sheet, "", g_book);
    options.KeyRoles = {TSheetRole::Number};
    options.LockRoles = {TSheetRole::Number};
    ImportSheet(sheet, options, Global().ProjectFile());
}

void BM_ImportXlsxMatrix(benchmark::State& state)
{
    for (auto _ : state) {
        Import();
        state.PauseTiming();
        if (Global().ProjectFile().KeyLockCount() != kLocks * kMarksPerLock)
            state.SkipWithError("links missing");
        Global().ProjectFile().Close();
        state.ResumeTiming();
    }
    state.counters["links"] = kLocks * kMarksPerLock;
    state.counters["peak_MiB"] = static_cast<double>(PeakKilobytes()) / 1024.0;
}

void BM_ExportWorkbook(benchmark::State& state)
{
    Import();
    const std::string out = g_dir + "/export.xlsx";
    for (auto _ : state)
        ExportSpreadsheet(Global().ProjectFile(), nullptr, out);
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(out));
    Global().ProjectFile().Close();
}

BENCHMARK(BM_ImportXlsxMatrix)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ExportWorkbook)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, [](const std::string& home) {
        g_dir = home;
        g_book = g_dir + "/matrix.xlsx";
        WriteMatrix();
    });
}
