#pragma once

#include "core/io/uWorkbook.h"

#include <cstdint>
#include <string>
#include <vector>

class TTumbralFile;

// What a header line beside the matrix holds for its items. Keys use 0 to 3, locks 0 to 4.
enum class TSheetRole : int32_t
{
    NotUsed = 0,
    Number = 1,
    Description = 2,
    Quantity = 3,
    PartNumber = 4
};

// The phrase code of a role's caption.
std::string SheetRoleCaption(TSheetRole role);
// The roles a key or lock header line may take, in menu order.
std::vector<TSheetRole> SheetRoles(bool locks);
// "-", "number", "description", "quantity", "part": the command line's names.
std::string SheetRoleName(TSheetRole role);
bool ParseSheetRole(const std::string& name, bool locks, TSheetRole& role);

// The key-lock matrix of a sheet: its mark text and its corners (0-based, inclusive; -1 while
// unknown).
struct RSheetMatrix
{
    std::string Letter;
    int32_t FirstRow = -1;
    int32_t FirstCol = -1;
    int32_t LastRow = -1;
    int32_t LastCol = -1;
};

// The mark a matrix of this sheet uses: the first text cell of one character above the blank
// met walking from the bottom-right corner towards the top-left along the diagonal; empty when
// there is none.
std::string FindMatrixLetter(const TWorksheet& sheet);
// A text cell of one character equal to the letter.
bool IsMarkCell(const RCell* cell, const std::string& letter);
// Finds the letter (unless one is given) and the corners of the matrix. A sheet without a second
// row or column raises "ERROR_FailedToOpen", one without a mark
// "ERROR_FailedToEstablishMatrixLetter" (both with the file name).
RSheetMatrix
AnalyseSheet(const TWorksheet& sheet, const std::string& letter, const std::string& fileName);
// The matrix leaves room for header lines on both axes, spans two rows and two columns at least
// and has a letter: the wizard may go on to its field pages.
bool SheetMatrixUsable(const RSheetMatrix& matrix);

// The two axes of the matrix as the orientation lays them out. Not swapped, the keys run along
// the matrix columns and the locks along its rows.
class TSheetLayout
{
public:
    TSheetLayout(const TWorksheet& sheet, const RSheetMatrix& matrix, bool swapped);

    int ItemCount(bool locks) const;
    int HeaderLineCount(bool locks) const;
    // The sheet cell of an item's header line: a column left of the matrix for the axis along
    // the rows (line 0 = column A), a row above it for the axis along the columns (line 0 = the
    // row just above the matrix).
    void HeaderCell(bool locks, int item, int line, int32_t& row, int32_t& col) const;
    // The text of that cell, as the field pages show it.
    std::string HeaderText(bool locks, int item, int line) const;
    // The value of a role for an item: the texts of its header lines with that role, joined in
    // line order.
    std::string
    RoleValue(bool locks, int item, const std::vector<TSheetRole>& roles, TSheetRole role) const;
    // The matrix cell of a key item and a lock item.
    void MatrixCell(int keyItem, int lockItem, int32_t& row, int32_t& col) const;

    const TWorksheet& Sheet() const { return m_sheet; }

    const RSheetMatrix& Matrix() const { return m_matrix; }

    bool Swapped() const { return m_swapped; }

private:
    bool AlongRows(bool locks) const { return locks != m_swapped; }

    const TWorksheet& m_sheet;
    RSheetMatrix m_matrix;
    bool m_swapped;
};

// Replacement key numbers: 0 is "A", 21 "Z", 22 "BA" (base 22 over letters that cannot be taken
// for digits).
std::string SheetKeyNumber(int64_t counter);

struct RSheetImport
{
    int64_t PresetId = 0;
    bool Swapped = false;
    RSheetMatrix Matrix;
    std::vector<TSheetRole> KeyRoles;  // one per key header line; missing lines are not used
    std::vector<TSheetRole> LockRoles; // one per lock header line
};

// Builds a new project in the file from the sheet: the preset's system type, the locks, the keys,
// their links where the matrix is marked, and the quantities in the setting "JSON". Nothing is
// written while anything is wrong: "Unknown Preset ID" for a preset the global list lacks,
// "Error_SheetMatrixUnusable" for corners the wizard would not accept. Any failure leaves no
// project open.
void ImportSheet(const TWorksheet& sheet, const RSheetImport& options, TTumbralFile& file);
