// The workbook readers (xlsx and ods packages, xls) and the matrix analysis over what they read,
// as a file from another program or a hostile one gives them: every refusal is an error, never
// a crash, and whatever is read keeps the sheet's limits.
#include "FuzzSupport.h"
#include "core/common/uTumbralException.h"
#include "core/io/uSheetImport.h"
#include "core/io/uWorkbook.h"

#include <fstream>
#include <stdexcept>

namespace {

void Check(const TWorkbook& book)
{
    for (const TWorksheet& sheet : book.Sheets) {
        const RCell* previous = nullptr;
        for (const RCell& c : sheet.Cells()) {
            FUZZ_CHECK(c.Row >= 0 && c.Row < RWorkbookLimits::kMaxRows, "row outside the sheet");
            FUZZ_CHECK(c.Col >= 0 && c.Col < RWorkbookLimits::kMaxCols, "column outside the sheet");
            FUZZ_CHECK(Utf8Length(c.Text) <= RWorkbookLimits::kMaxCellText, "cell text too long");
            FUZZ_CHECK(!previous || previous->Row < c.Row
                           || (previous->Row == c.Row && previous->Col < c.Col),
                       "cells out of order");
            FUZZ_CHECK(sheet.Find(c.Row, c.Col) == &c, "a cell not found again");
            previous = &c;
        }
        try {
            const RSheetMatrix m = AnalyseSheet(sheet, "", "fuzz");
            if (SheetMatrixUsable(m)) {
                const TSheetLayout layout(sheet, m, false);
                FUZZ_CHECK(layout.ItemCount(false) > 1 && layout.ItemCount(true) > 1, "no items");
            }
        } catch (const TTumbralException&) {
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes = InputText(data, size);
    std::unique_ptr<TWorkbook> book;
    try {
        if (bytes.rfind(std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8), 0) == 0) {
            const std::string path = FuzzDir() + "/input.xls";
            std::ofstream(path, std::ios::binary) << bytes;
            book = ReadWorkbookXlsIsolated(path);
        } else {
            book = ReadWorkbookPackage(bytes);
        }
    } catch (const std::runtime_error&) {
        return 0;
    }
    Check(*book);
    return 0;
}
