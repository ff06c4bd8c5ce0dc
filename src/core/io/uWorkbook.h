#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What a workbook cell holds, as the readers tell it apart.
enum class TCellType : uint8_t
{
    Empty,
    Text,
    Number,
    DateTime,
    Boolean,
    Error
};

// One filled cell of a sheet; rows and columns count from 0.
struct RCell
{
    int32_t Row = 0;
    int32_t Col = 0;
    TCellType Type = TCellType::Empty;
    // Text cells: the text; numbers: the shortest form that reads back to the same value;
    // dates: "yyyy-mm-dd" with " hh:nn:ss" when there is a time; booleans "T" or "F".
    std::string Text;
    double Number = 0;
};

// One worksheet: only its filled cells, sorted by row and then column, so memory follows the
// cells a sheet holds and never its extent.
class TWorksheet
{
public:
    std::string Name;

    const std::vector<RCell>& Cells() const { return m_cells; }

    // The cell at (row, col), or null when it is empty.
    const RCell* Find(int32_t row, int32_t col) const;

    // The greatest row and column index of a filled cell; -1 for an empty sheet.
    int32_t LastRow() const { return m_lastRow; }

    int32_t LastCol() const { return m_lastCol; }

    // Readers add cells in any order and call Finish once.
    void Add(RCell cell);
    void Finish();

private:
    std::vector<RCell> m_cells;
    int32_t m_lastRow = -1;
    int32_t m_lastCol = -1;
};

// A workbook read into memory: its worksheets in workbook order.
struct TWorkbook
{
    std::vector<TWorksheet> Sheets;
};

// The limits every reader holds a file to; a file past any of them is refused as damaged.
struct RWorkbookLimits
{
    static constexpr uint64_t kMaxPartSize = 256ull << 20;  // one unpacked part of a package
    static constexpr size_t kMaxCellText = 32767;           // characters of one cell
    static constexpr int32_t kMaxRows = 1048576;            // rows of a sheet
    static constexpr int32_t kMaxCols = 16384;              // columns of a sheet
    static constexpr uint64_t kMaxCellsPerSheet = 10000000; // filled cells of a sheet
};

// Reads an xlsx, ods or xls workbook (told apart by content, not by name). A file that does not
// exist raises "ERROR_FileNotFound"; any other failure (damaged, truncated, hostile, of another
// kind) raises "ERROR_FailedToOpen" with the file name.
std::unique_ptr<TWorkbook> ReadWorkbook(const std::string& path);

// The same over the bytes of a file, for the readers of packages (xlsx, ods); a plain
// std::runtime_error tells what failed. The fuzz targets feed it directly.
std::unique_ptr<TWorkbook> ReadWorkbookPackage(const std::string& bytes);
// The xls reader over a file, in this process.
std::unique_ptr<TWorkbook> ReadWorkbookXls(const std::string& path);
// The same in a process of its own: FreeXL has been seen writing outside its buffers on damaged
// files, so a hostile xls may at worst end that process, and its answer is checked again here.
std::unique_ptr<TWorkbook> ReadWorkbookXlsIsolated(const std::string& path);

// "A1" references: column letters and the row from 1. ParseCellRef accepts lower case and
// surrounding blanks and returns false for anything else (also past the sheet limits).
std::string CellRef(int32_t row, int32_t col);
std::string ColumnName(int32_t col);
bool ParseCellRef(const std::string& text, int32_t& row, int32_t& col);

// The number as a cell shows it: the shortest decimal that reads back to the same double.
std::string ShortestNumberText(double value);
// A spreadsheet serial date (days since the workbook's epoch, the fraction the time of day) as
// "yyyy-mm-dd", with " hh:nn:ss" when there is a time.
std::string SerialDateText(double serial, bool date1904);

// The number of characters (code points) of a UTF-8 text.
size_t Utf8Length(const std::string& text);
