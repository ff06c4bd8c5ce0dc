/*
 * Holds parsed worksheets as sorted, sparse cell lists and picks a workbook's reader from the
 * file's first bytes. It also gives the helpers the readers share: "A1" references, number and
 * serial-date text, and UTF-8 character counts. Readers call Add for each cell in any order and
 * then Finish once; Find relies on the order that Finish leaves.
 */
#include "core/io/uWorkbook.h"

#include "core/common/uTumbralException.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include <sys/stat.h>

const RCell* TWorksheet::Find(int32_t row, int32_t col) const
{
    // A binary search by row and then column. This is correct only after Finish has sorted the
    // cells.
    auto it =
        std::lower_bound(m_cells.begin(),
                         m_cells.end(),
                         std::make_pair(row, col),
                         [](const RCell& c, const std::pair<int32_t, int32_t>& at) {
                             return c.Row < at.first || (c.Row == at.first && c.Col < at.second);
                         });
    if (it == m_cells.end() || it->Row != row || it->Col != col)
        return nullptr;
    return &*it;
}

void TWorksheet::Add(RCell cell)
{
    // Cells outside the sheet, cells past the per-sheet count, and texts over the length limit are
    // refused as they arrive, before they are stored.
    if (cell.Row < 0 || cell.Col < 0 || cell.Row >= RWorkbookLimits::kMaxRows
        || cell.Col >= RWorkbookLimits::kMaxCols)
        throw std::runtime_error("[TWorksheet.Add] cell outside the sheet");
    if (m_cells.size() >= RWorkbookLimits::kMaxCellsPerSheet)
        throw std::runtime_error("[TWorksheet.Add] too many cells");
    if (Utf8Length(cell.Text) > RWorkbookLimits::kMaxCellText)
        throw std::runtime_error("[TWorksheet.Add] cell text too long");
    // The extents grow with every Add, including a cell that Finish later drops as a duplicate of
    // the same position.
    m_lastRow = std::max(m_lastRow, cell.Row);
    m_lastCol = std::max(m_lastCol, cell.Col);
    m_cells.push_back(std::move(cell));
}

void TWorksheet::Finish()
{
    // A cell written twice keeps its last value.
    std::stable_sort(m_cells.begin(), m_cells.end(), [](const RCell& a, const RCell& b) {
        return a.Row < b.Row || (a.Row == b.Row && a.Col < b.Col);
    });
    // stable_sort keeps the order in which duplicates were added. Run over reversed iterators,
    // unique keeps the first of each group seen from the end, which is the last one added, and
    // packs the survivors toward the vector's end. The prefix before last.base() is left over and
    // erased.
    auto last = std::unique(m_cells.rbegin(), m_cells.rend(), [](const RCell& a, const RCell& b) {
        return a.Row == b.Row && a.Col == b.Col;
    });
    m_cells.erase(m_cells.begin(), last.base());
    m_cells.shrink_to_fit();
}

namespace {

bool StartsWith(const std::string& bytes, const char* prefix, size_t n)
{
    return bytes.size() >= n && bytes.compare(0, n, prefix, n) == 0;
}

} // namespace

std::unique_ptr<TWorkbook> ReadWorkbook(const std::string& path)
{
    struct stat st = {};
    if (stat(path.c_str(), &st) != 0)
        throw TTumbralException("ERROR_FileNotFound", {path});
    try {
        // Anything other than a regular file, or a file larger than one part may be, is refused
        // before it is read.
        if (!S_ISREG(st.st_mode)
            || static_cast<uint64_t>(st.st_size) > RWorkbookLimits::kMaxPartSize)
            throw std::runtime_error("not a workbook file");
        std::ifstream in(path, std::ios::binary);
        char head[8] = {};
        in.read(head, sizeof head);
        const std::string magic(head, static_cast<size_t>(in.gcount()));
        // Files with this eight-byte signature go to the isolated xls reader. Other files must
        // start with "PK" and are read whole for the package reader.
        if (StartsWith(magic, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
            return ReadWorkbookXlsIsolated(path);
        if (!StartsWith(magic, "PK", 2))
            throw std::runtime_error("not a workbook file");
        in.seekg(0);
        std::string bytes(static_cast<size_t>(st.st_size), '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (static_cast<size_t>(in.gcount()) != bytes.size())
            throw std::runtime_error("short read");
        return ReadWorkbookPackage(bytes);
    } catch (const TTumbralException&) {
        throw;
    } catch (const std::exception&) {
        throw TTumbralException("ERROR_FailedToOpen", {path});
    }
}

std::string ColumnName(int32_t col)
{
    std::string name;
    // Letters are counted from 1, with no zero digit. Column 26 gives n = 27, which yields 'A' and
    // then 'A', so "AA". Column 0 gives "A".
    int64_t n = int64_t{col} + 1;
    while (n > 0) {
        const int64_t rest = (n - 1) % 26;
        name.insert(name.begin(), static_cast<char>('A' + rest));
        n = (n - 1) / 26;
    }
    return name;
}

std::string CellRef(int32_t row, int32_t col)
{
    return ColumnName(col) + std::to_string(int64_t{row} + 1);
}

bool ParseCellRef(const std::string& text, int32_t& row, int32_t& col)
{
    size_t i = 0, end = text.size();
    while (i < end && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    while (end > i && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    int64_t c = 0, r = 0;
    size_t letters = 0, digits = 0;
    for (; i < end && std::isalpha(static_cast<unsigned char>(text[i])); ++i, ++letters) {
        c = c * 26 + (std::toupper(static_cast<unsigned char>(text[i])) - 'A' + 1);
        // The check runs after each letter, so long runs stop early and cannot overflow. "aa10"
        // gives c = 27 and r = 10, so row 9 and column 26.
        if (c > RWorkbookLimits::kMaxCols)
            return false;
    }
    for (; i < end && std::isdigit(static_cast<unsigned char>(text[i])); ++i, ++digits) {
        r = r * 10 + (text[i] - '0');
        if (r > RWorkbookLimits::kMaxRows)
            return false;
    }
    // Letters must come first, then digits, and nothing may follow them. A row of 0 is refused
    // because rows count from 1.
    if (i != end || letters == 0 || digits == 0 || r == 0)
        return false;
    row = static_cast<int32_t>(r - 1);
    col = static_cast<int32_t>(c - 1);
    return true;
}

std::string ShortestNumberText(double value)
{
    if (!std::isfinite(value))
        return {};
    if (value == 0)
        return "0"; // also -0
    char buffer[64];
    // Without a format, to_chars gives the shortest text that reads back to the same value and may
    // use exponent form: 1e20 gives "1e+20".
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

namespace {

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d)
{
    // Shifts the count from 1970-01-01 to a March-based year, so the leap day falls last. Worked
    // through, z = 0 gives era 4, doe 135080, yoe 369, doy 306 and mp 10, which is 1970-01-01.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

} // namespace

std::string SerialDateText(double serial, bool date1904)
{
    // Values that are not finite, negative, or above 2958466 are shown as plain numbers instead of
    // dates.
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466)
        return ShortestNumberText(serial);
    int64_t days = static_cast<int64_t>(std::floor(serial));
    // The fraction of the day is rounded to whole seconds: 0.75 gives 64800, printed as 18:00:00.
    // A fraction that rounds to a full day moves to the next day at 00:00:00, which then prints as
    // a date only.
    int64_t seconds = std::llround((serial - static_cast<double>(days)) * 86400.0);
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    // The 1900 system counts a 29 February 1900 that never was: serials before it are one day
    // later than the epoch 1899-12-30 gives.
    if (!date1904 && days < 60)
        ++days;
    // Epochs as days since 1970-01-01: 1899-12-30 is -25569, 1904-01-01 is -24107.
    const int64_t unixDays = days + (date1904 ? -24107 : -25569);
    int64_t y;
    unsigned m, d;
    CivilFromDays(unixDays, y, m, d);
    char buffer[128];
    if (seconds == 0)
        std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02u", static_cast<long long>(y), m, d);
    else
        std::snprintf(buffer,
                      sizeof buffer,
                      "%04lld-%02u-%02u %02lld:%02lld:%02lld",
                      static_cast<long long>(y),
                      m,
                      d,
                      static_cast<long long>(seconds / 3600),
                      static_cast<long long>(seconds / 60 % 60),
                      static_cast<long long>(seconds % 60));
    return buffer;
}

size_t Utf8Length(const std::string& text)
{
    size_t n = 0;
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so a two-byte character
    // counts once.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}
