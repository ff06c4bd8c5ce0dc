/*
 * Turns a worksheet holding a key-lock matrix into a new project. AnalyseSheet finds the mark
 * character (through FindMatrixLetter when none is given) and the bounding corners of all marked
 * cells. TSheetLayout maps each key or lock item and each header line to a sheet cell according to
 * the orientation. ImportSheet checks the preset and the corners, sets up an in-memory project,
 * lets BuildItems create all locks and then all keys from the header texts, links the key and lock
 * of each marked cell, and stores the quantities as JSON. The role helpers translate between
 * header-line roles, caption phrase codes and command-line names.
 */
#include "core/io/uSheetImport.h"

#include "core/common/TumbralTranslate.h"
#include "core/common/uTumbralException.h"
#include "core/engine/uSystemType.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"
#include "core/storage/uWizardStorage.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include <nlohmann/json.hpp>

// NotUsed, and any value outside the enum, falls through to the plain caption "Not Used".
std::string SheetRoleCaption(TSheetRole role)
{
    switch (role) {
    case TSheetRole::Number:
        return "colNumber";
    case TSheetRole::Description:
        return "colKeyDescription";
    case TSheetRole::Quantity:
        return "colQuantity";
    case TSheetRole::PartNumber:
        return "col_PartNumber";
    case TSheetRole::NotUsed:
        break;
    }
    return "Not Used";
}

// PartNumber is offered only for locks and comes before Quantity, so the lock menu has five
// entries and the key menu four, with NotUsed first in both.
std::vector<TSheetRole> SheetRoles(bool locks)
{
    std::vector<TSheetRole> roles = {
        TSheetRole::NotUsed, TSheetRole::Number, TSheetRole::Description};
    if (locks)
        roles.push_back(TSheetRole::PartNumber);
    roles.push_back(TSheetRole::Quantity);
    return roles;
}

std::string SheetRoleName(TSheetRole role)
{
    switch (role) {
    case TSheetRole::Number:
        return "number";
    case TSheetRole::Description:
        return "description";
    case TSheetRole::Quantity:
        return "quantity";
    case TSheetRole::PartNumber:
        return "part";
    case TSheetRole::NotUsed:
        break;
    }
    return "-";
}

// Only a role offered for that axis parses, so "part" fails for keys. On failure role is left
// untouched.
bool ParseSheetRole(const std::string& name, bool locks, TSheetRole& role)
{
    for (TSheetRole r : SheetRoles(locks))
        if (SheetRoleName(r) == name) {
            role = r;
            return true;
        }
    return false;
}

namespace {

// One code point above the blank: the only texts that can be a mark.
bool IsMarkText(const std::string& text)
{
    // Utf8Length counts code points, so a single multi-byte character passes. Its lead byte is
    // above 0x20, so the byte test after this line rejects only blanks, control characters and
    // DEL.
    if (text.empty() || Utf8Length(text) != 1)
        return false;
    return static_cast<unsigned char>(text[0]) > 0x20 && text[0] != 0x7F;
}

} // namespace

std::string FindMatrixLetter(const TWorksheet& sheet)
{
    const int32_t lastRow = sheet.LastRow(), lastCol = sheet.LastCol();
    if (lastRow < 0 || lastCol < 0)
        return {};
    // The candidates by column and by row, so the walk looks only at cells that could answer
    // instead of at every cell of a large empty sheet.
    std::unordered_map<int32_t, std::vector<int32_t>> rowsOfCol, colsOfRow;
    for (const RCell& c : sheet.Cells())
        if (c.Type == TCellType::Text && IsMarkText(c.Text)) {
            rowsOfCol[c.Col].push_back(c.Row);
            colsOfRow[c.Row].push_back(c.Col);
        }
    if (rowsOfCol.empty())
        return {};
    // Cells are sorted by row, then column: the column lists by row already, the row lists by
    // column already.
    const int32_t m = std::max(lastRow, lastCol);
    // The longer axis moves one cell per step and the shorter one a fraction, so both reach 0 at k
    // = m. With lastRow 10 and lastCol 4, k = 5 probes row 5 and column 4 - lround(2.0) = 2.
    const double rowStep = lastRow >= lastCol ? 1.0 : double(lastRow) / std::max(lastCol, 1);
    const double colStep = lastCol >= lastRow ? 1.0 : double(lastCol) / std::max(lastRow, 1);
    for (int32_t k = 0; k <= m; ++k) {
        const int32_t r = lastRow - static_cast<int32_t>(std::lround(k * rowStep));
        const int32_t c = lastCol - static_cast<int32_t>(std::lround(k * colStep));
        // Up column c from the last row to row r: the lowest candidate at or below r.
        auto col = rowsOfCol.find(c);
        // back() is the largest row with a candidate in column c. The column is tried before the
        // row, so at the same k a hit in the column wins.
        if (col != rowsOfCol.end() && col->second.back() >= r)
            return sheet.Find(col->second.back(), c)->Text;
        // Left along row r from the last column to column c.
        auto row = colsOfRow.find(r);
        if (row != colsOfRow.end() && row->second.back() >= c)
            return sheet.Find(r, row->second.back())->Text;
    }
    return {};
}

bool IsMarkCell(const RCell* cell, const std::string& letter)
{
    // An empty letter never matches, so a sheet whose letter is still unknown has no mark cells.
    return cell && cell->Type == TCellType::Text && !letter.empty() && cell->Text == letter
           && Utf8Length(cell->Text) == 1;
}

RSheetMatrix
AnalyseSheet(const TWorksheet& sheet, const std::string& letter, const std::string& fileName)
{
    // LastRow 0 means the sheet has only a first row. At least two rows and two columns are
    // required.
    if (sheet.LastRow() <= 0 || sheet.LastCol() <= 0)
        throw TTumbralException("ERROR_FailedToOpen", {fileName});
    RSheetMatrix matrix;
    matrix.Letter = letter.empty() ? FindMatrixLetter(sheet) : letter;
    if (matrix.Letter.empty())
        throw TTumbralException("ERROR_FailedToEstablishMatrixLetter", {fileName});
    for (const RCell& c : sheet.Cells()) {
        if (!IsMarkCell(&c, matrix.Letter))
            continue;
        // The first mark seeds all four corners. The corners then grow to cover every mark
        // anywhere in the sheet, including stray ones far from the grid.
        if (matrix.FirstRow < 0) {
            matrix.FirstRow = matrix.LastRow = c.Row;
            matrix.FirstCol = matrix.LastCol = c.Col;
        }
        matrix.FirstRow = std::min(matrix.FirstRow, c.Row);
        matrix.LastRow = std::max(matrix.LastRow, c.Row);
        matrix.FirstCol = std::min(matrix.FirstCol, c.Col);
        matrix.LastCol = std::max(matrix.LastCol, c.Col);
    }
    return matrix;
}

bool SheetMatrixUsable(const RSheetMatrix& m)
{
    // FirstCol and FirstRow of at least 1 leave one header line on each axis. For example, corners
    // (1,1)-(2,2) pass, while (0,1)-(3,3) fails.
    return m.FirstCol >= 1 && m.FirstRow >= 1 && m.LastCol > m.FirstCol && m.LastRow > m.FirstRow
           && !m.Letter.empty();
}

TSheetLayout::TSheetLayout(const TWorksheet& sheet, const RSheetMatrix& matrix, bool swapped)
    : m_sheet(sheet)
    , m_matrix(matrix)
    , m_swapped(swapped)
{}

int TSheetLayout::ItemCount(bool locks) const
{
    // Corners of -1 mean no matrix yet, so there are no items. With FirstRow 5 and LastRow 9 on
    // the axis along the rows, there are 5 items.
    if (m_matrix.FirstRow < 0 || m_matrix.FirstCol < 0)
        return 0;
    return AlongRows(locks) ? m_matrix.LastRow - m_matrix.FirstRow + 1
                            : m_matrix.LastCol - m_matrix.FirstCol + 1;
}

int TSheetLayout::HeaderLineCount(bool locks) const
{
    // The axis along the rows uses the columns left of the matrix as header lines, and the other
    // axis the rows above it. FirstCol 3 gives lines in columns 0, 1 and 2.
    return std::max(0, AlongRows(locks) ? m_matrix.FirstCol : m_matrix.FirstRow);
}

void TSheetLayout::HeaderCell(bool locks, int item, int line, int32_t& row, int32_t& col) const
{
    if (AlongRows(locks)) {
        row = m_matrix.FirstRow + item;
        col = line;
    } else {
        row = m_matrix.FirstRow - 1 - line;
        col = m_matrix.FirstCol + item;
    }
}

std::string TSheetLayout::HeaderText(bool locks, int item, int line) const
{
    int32_t row, col;
    HeaderCell(locks, item, line, row, col);
    const RCell* cell = m_sheet.Find(row, col);
    return cell ? cell->Text : std::string();
}

std::string TSheetLayout::RoleValue(bool locks,
                                    int item,
                                    const std::vector<TSheetRole>& roles,
                                    TSheetRole role) const
{
    std::string value;
    // Header lines beyond the role list are not read, and roles beyond the header lines are
    // ignored. Several lines with the same role are concatenated without a separator.
    const int lines = std::min<int>(HeaderLineCount(locks), static_cast<int>(roles.size()));
    for (int line = 0; line < lines; ++line)
        if (roles[static_cast<size_t>(line)] == role)
            value += HeaderText(locks, item, line);
    return value;
}

void TSheetLayout::MatrixCell(int keyItem, int lockItem, int32_t& row, int32_t& col) const
{
    // Not swapped, the lock picks the row and the key the column; swapped, the reverse. This
    // matches AlongRows.
    row = m_matrix.FirstRow + (m_swapped ? keyItem : lockItem);
    col = m_matrix.FirstCol + (m_swapped ? lockItem : keyItem);
}

std::string SheetKeyNumber(int64_t counter)
{
    static const char kDigits[] = "ABCDEFGHJKMNPRSTUVWXYZ";
    std::string number;
    do {
        // Digits are prepended, most significant first. For 23: 23 % 22 = 1 gives 'B', and then 1
        // gives 'B' again, so the result is "BB". The do-while makes 0 yield "A" rather than an
        // empty string.
        number.insert(number.begin(), kDigits[counter % 22]);
        counter /= 22;
    } while (counter > 0);
    return number;
}

namespace {

bool HasRole(const std::vector<TSheetRole>& roles, int lines, TSheetRole role)
{
    // Only the first lines roles count, as in RoleValue, so a role set for a header line the sheet
    // lacks is not seen.
    for (int i = 0; i < lines && i < static_cast<int>(roles.size()); ++i)
        if (roles[static_cast<size_t>(i)] == role)
            return true;
    return false;
}

int64_t QuantityValue(const std::string& text)
{
    // Blanks and tabs around the number are dropped. Anything else, an empty text or a value
    // outside the 32-bit range gives 0: " 12 " is 12, while "12a" and "3000000000" are 0.
    size_t b = text.find_first_not_of(" \t");
    size_t e = text.find_last_not_of(" \t");
    if (b == std::string::npos)
        return 0;
    const char* first = text.data() + b;
    const char* last = text.data() + e + 1;
    int64_t value = 0;
    auto r = std::from_chars(first, last, value);
    if (r.ec != std::errc() || r.ptr != last || value < INT32_MIN || value > INT32_MAX)
        return 0;
    return value;
}

// An item as created: its database id, the number it finally got and its parsed quantity, kept for
// linking and for the JSON list.
struct RCreated
{
    int64_t Id = 0;
    std::string Number;
    int64_t Quantity = 0;
};

// Builds the items of one axis; the index of each created item, -1 for a skipped one.
std::vector<int> BuildItems(const TSheetLayout& layout,
                            bool locks,
                            const std::vector<TSheetRole>& roles,
                            TTumbralFile& file,
                            std::vector<RCreated>& created)
{
    const int items = layout.ItemCount(locks);
    const int lines = layout.HeaderLineCount(locks);
    const bool hasPart = locks && HasRole(roles, lines, TSheetRole::PartNumber);
    std::vector<int> index(static_cast<size_t>(items), -1);
    std::unordered_set<std::string> used;
    // Generated lock numbers start at "1" and key numbers at "A". Both skip numbers already used
    // on this axis.
    int64_t counter = locks ? 1 : 0;
    auto nextNumber = [&] {
        while (true) {
            std::string n = locks ? std::to_string(counter) : SheetKeyNumber(counter);
            ++counter;
            if (!used.count(n))
                return n;
        }
    };
    for (int item = 0; item < items; ++item) {
        std::string number = layout.RoleValue(locks, item, roles, TSheetRole::Number);
        const std::string description =
            layout.RoleValue(locks, item, roles, TSheetRole::Description);
        // An item with neither a number nor a description is skipped and keeps index -1, so marks
        // in its row or column create no links.
        if (number.empty() && description.empty())
            continue;
        // A missing or repeated number is replaced by the next free generated one, keeping numbers
        // unique on the axis. For example, a second lock numbered "1" becomes "2" when "1" is
        // already used.
        if (number.empty() || used.count(number))
            number = nextNumber();
        used.insert(number);
        RCreated c;
        c.Number = number;
        c.Quantity = QuantityValue(layout.RoleValue(locks, item, roles, TSheetRole::Quantity));
        if (locks) {
            RLock lock;
            lock.lock_number = number;
            lock.lock_description = description;
            // Taking the current count puts each new item after those already inserted, so sheet
            // order becomes the project order.
            lock.lock_order = file.LockCount();
            const std::string part =
                hasPart ? layout.RoleValue(locks, item, roles, TSheetRole::PartNumber) : "";
            if (!part.empty()) {
                // A part number the file rejects stops the whole import. The error reports the
                // cell of the first PartNumber header line and the translated problem text.
                const std::string problem = TTumbralFile::HardwareTextProblem(
                    TTumbralFile::THardwareField::PartNumber, part);
                if (!problem.empty()) {
                    int32_t row = 0, col = 0;
                    for (int line = 0; line < lines; ++line)
                        if (roles[static_cast<size_t>(line)] == TSheetRole::PartNumber) {
                            layout.HeaderCell(locks, item, line, row, col);
                            break;
                        }
                    throw TTumbralException(
                        "Error_SheetCell",
                        {CellRef(row, col), TumbralFormat(Translate(problem), {part})});
                }
                // Hardware is shared by part number: an existing entry is reused, and otherwise
                // one is added with an empty second text.
                PHardware hardware = file.FindHardwareByPartNumber(part);
                if (!hardware)
                    hardware = file.AddHardware(part, "");
                lock.hardware_id = hardware->hardware_id;
            }
            c.Id = file.InsertLock(lock)->lock_id;
        } else {
            RKey key;
            key.key_number = number;
            key.key_description = description;
            key.key_order = file.KeyCount();
            c.Id = file.InsertKey(key)->key_id;
        }
        // The index points into created, not at the database id.
        index[static_cast<size_t>(item)] = static_cast<int>(created.size());
        created.push_back(std::move(c));
    }
    return index;
}

// Quantities are written only when the axis has a Quantity header line; otherwise each entry
// carries just its number.
nlohmann::json QuantityList(const std::vector<RCreated>& created, bool withQuantity)
{
    nlohmann::json list = nlohmann::json::array();
    for (const RCreated& c : created) {
        nlohmann::json item = {{"Number", c.Number}};
        if (withQuantity)
            item["Quantity"] = c.Quantity;
        list.push_back(std::move(item));
    }
    return list;
}

} // namespace

void ImportSheet(const TWorksheet& sheet, const RSheetImport& options, TTumbralFile& file)
{
    RPreset preset;
    // Preset id 0 is refused before any lookup.
    if (options.PresetId == 0 || !Global().GetPreset(options.PresetId, preset))
        throw TTumbralException("Unknown Preset ID", {std::to_string(options.PresetId)});
    // Corners at or beyond the workbook limits are refused before the file is touched.
    if (!SheetMatrixUsable(options.Matrix) || options.Matrix.LastRow >= RWorkbookLimits::kMaxRows
        || options.Matrix.LastCol >= RWorkbookLimits::kMaxCols)
        throw TTumbralException("Error_SheetMatrixUnusable");
    const TSheetLayout layout(sheet, options.Matrix, options.Swapped);

    // From here on any failure closes the file through the outer catch, so no half-built project
    // stays open.
    file.NewFile(":memory:");
    try {
        file.SelectSystemType(preset.Identifier);
        TSystemType* type = file.GetSystemType();
        if (!type)
            throw TTumbralException("Unknown Preset ID", {std::to_string(options.PresetId)});
        type->ApplyPreset(options.PresetId);
        type->EnsureValidMasterKey();
        file.FlushPendingSaves();

        file.BeginBulk();
        try {
            // Locks are built before keys, so locks receive their ids and orders first. Batch mode
            // is switched off both on success and in the catch.
            file.SetBatchMode(true);
            std::vector<RCreated> locks, keys;
            const std::vector<int> lockIndex =
                BuildItems(layout, true, options.LockRoles, file, locks);
            const std::vector<int> keyIndex =
                BuildItems(layout, false, options.KeyRoles, file, keys);
            file.SetBatchMode(false);

            // The links come from the marked cells, so the walk follows the marks and not the
            // area of the matrix.
            {
                TWizardRowWriter rows(file);
                const RSheetMatrix& m = options.Matrix;
                for (const RCell& c : sheet.Cells()) {
                    if (c.Row < m.FirstRow || c.Row > m.LastRow || c.Col < m.FirstCol
                        || c.Col > m.LastCol || !IsMarkCell(&c, m.Letter))
                        continue;
                    // Offsets inside the matrix become key and lock items by orientation, as in
                    // TSheetLayout::MatrixCell.
                    const int rowItem = c.Row - m.FirstRow, colItem = c.Col - m.FirstCol;
                    const int keyItem = options.Swapped ? rowItem : colItem;
                    const int lockItem = options.Swapped ? colItem : rowItem;
                    const int k = keyIndex[static_cast<size_t>(keyItem)];
                    const int l = lockIndex[static_cast<size_t>(lockItem)];
                    // A mark whose key or lock was skipped links nothing.
                    if (k >= 0 && l >= 0)
                        rows.InsertKeyLock(keys[static_cast<size_t>(k)].Id,
                                           locks[static_cast<size_t>(l)].Id);
                }
            }

            const int keyLines = layout.HeaderLineCount(false),
                      lockLines = layout.HeaderLineCount(true);
            nlohmann::json json;
            json["Keys"] =
                QuantityList(keys, HasRole(options.KeyRoles, keyLines, TSheetRole::Quantity));
            json["Locks"] =
                QuantityList(locks, HasRole(options.LockRoles, lockLines, TSheetRole::Quantity));
            // For example, keys without a Quantity line produce {"Keys":[{"Number":"A"}],...}.
            file.SetInfo("JSON", json.dump());
        } catch (...) {
            file.SetBatchMode(false);
            // The bulk is ended with false and the exception passes on to the outer handler, which
            // closes the file.
            file.EndBulk(false);
            throw;
        }
        file.EndBulk(true);
        // Links are loaded only after the bulk is committed, followed by the modified flag and the
        // control state.
        file.LoadKeyLocks();
        file.SetModified();
        type->UpdateControlsEnabled();
    } catch (...) {
        file.Close();
        throw;
    }
}
