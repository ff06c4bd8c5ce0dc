/*
 * Exports the project, or a job's key and lock lines with quantities, to an .xlsx workbook with
 * three sheets: general details, keys and locks. ExportSpreadsheet copies the rows into plain
 * records and has libxlsxwriter build the workbook in a private temporary file. It then reads that
 * file back and passes its bytes to WriteFileReplacing for the target path. TXlsxWriter owns the
 * workbook and its two shared formats, and each Write function fills one sheet through the Text
 * and Number helpers. ValidSheetName makes every translated sheet name acceptable and unique,
 * which workbook_add_worksheet requires.
 */
#include "core/io/uSheetExport.h"

#include "core/common/TumbralTranslate.h"
#include "core/common/uFileNames.h"
#include "core/common/uTumbralException.h"
#include "core/engine/uSystemType.h"
#include "core/io/uFileFormats.h"
#include "core/jobs/uTumbralJob.h"
#include "core/manufacturers/uSystemType_MCH_Condor.h"
#include "core/manufacturers/uSystemType_MCH_Matrix.h"
#include "core/storage/uTumbralFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include <unistd.h>
#include <xlsxwriter.h>

// Forbidden characters become underscores, apostrophes are stripped from both ends, an empty
// result becomes "Sheet", and the name is cut to 31 characters. A name already taken, compared
// after case folding, gets " (2)", " (3)" and so on, with the base shortened to keep the whole
// within 31. Example: "Keys" after "keys" becomes "Keys (2)".
std::string ValidSheetName(const std::string& name, std::set<std::string>& taken)
{
    std::string clean;
    for (char c : name)
        clean += std::strchr("[]:*?/\\", c) && c != '\0' ? '_' : c;
    while (!clean.empty() && clean.front() == '\'')
        clean.erase(clean.begin());
    while (!clean.empty() && clean.back() == '\'')
        clean.pop_back();
    if (clean.empty())
        clean = "Sheet";
    // At most 31 characters, cut at a character boundary.
    auto cut = [](const std::string& text, size_t chars) {
        // Counts characters by their non-continuation bytes and stops at the lead byte of
        // character chars+1, so a cut never splits a sequence. Example: chars 2 on "aéb" keeps
        // "aé", which is 3 bytes.
        size_t n = 0, i = 0;
        for (; i < text.size(); ++i) {
            if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
                if (n == chars)
                    break;
                ++n;
            }
        }
        return text.substr(0, i);
    };
    // Folds case byte by byte, so uniqueness ignores letter case.
    auto folded = [](std::string text) {
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    std::string result = cut(clean, 31);
    for (int i = 2; taken.count(folded(result)); ++i) {
        const std::string suffix = " (" + std::to_string(i) + ")";
        result = cut(clean, 31 - suffix.size()) + suffix;
    }
    taken.insert(folded(result));
    return result;
}

namespace {

// A key or lock with a quantity. The quantity column is written only for a job; project rows carry
// 0.
struct RKeyRow
{
    int32_t Quantity = 0;
    RKey Key;
};

struct RLockRow
{
    int32_t Quantity = 0;
    RLock Lock;
};

std::string WithoutCR(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '\r')
            out += c;
    return out;
}

// getline drops a trailing empty part: "1,2," gives two parts, and an empty text gives none.
std::vector<std::string> SplitAtCommas(const std::string& text)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, ','))
        parts.push_back(part);
    return parts;
}

// The workbook and its formats; the file is closed (and written) once.
class TXlsxWriter
{
public:
    // The workbook is kept wholly in memory (constant_memory off), so cells and row settings may
    // be written in any order. A null book means the path could not be used.
    explicit TXlsxWriter(const std::string& path)
    {
        lxw_workbook_options options = {};
        options.constant_memory = LXW_FALSE;
        m_book = workbook_new_opt(path.c_str(), &options);
        if (!m_book)
            throw std::runtime_error("workbook_new");
        Heading = workbook_add_format(m_book);
        format_set_bold(Heading);
        // Pinning charts use a fixed-width font with wrapping and top alignment, so their columns
        // line up in multi-line cells.
        Pinning = workbook_add_format(m_book);
        format_set_font_name(Pinning, "Courier New");
        format_set_font_size(Pinning, 10);
        format_set_text_wrap(Pinning);
        format_set_align(Pinning, LXW_ALIGN_VERTICAL_TOP);
    }

    // Closes the book only if Close was never called, as when a sheet write threw. A close error
    // there is ignored.
    ~TXlsxWriter()
    {
        if (m_book)
            workbook_close(m_book); // only after a failure: nothing more to report
    }

    TXlsxWriter(const TXlsxWriter&) = delete;
    TXlsxWriter& operator=(const TXlsxWriter&) = delete;

    lxw_worksheet* AddSheet(const std::string& name)
    {
        lxw_worksheet* sheet = workbook_add_worksheet(m_book, name.c_str());
        // The library returns null for a name it rejects or one already in use.
        if (!sheet)
            throw std::runtime_error("workbook_add_worksheet");
        return sheet;
    }

    // Clears m_book before closing so the destructor does not close the same book again. The close
    // result goes to the caller.
    lxw_error Close()
    {
        lxw_workbook* book = m_book;
        m_book = nullptr;
        return workbook_close(book);
    }

    lxw_format* Heading = nullptr;
    lxw_format* Pinning = nullptr;

private:
    lxw_workbook* m_book = nullptr;
};

void Text(
    lxw_worksheet* sheet, int row, int col, const std::string& text, lxw_format* format = nullptr)
{
    // Skips empty plain text so no empty cells are created; an empty text with a format is still
    // written.
    if (text.empty() && !format)
        return;
    worksheet_write_string(
        sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col), text.c_str(), format);
}

void Number(lxw_worksheet* sheet, int row, int col, double value)
{
    worksheet_write_number(
        sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col), value, nullptr);
}

// Writes two sections, system details and customer information. Each is a heading merged across
// both columns followed by label and value rows, with one empty row between the sections.
void WriteGeneral(TTumbralFile& file, TXlsxWriter& book, lxw_worksheet* sheet)
{
    TSystemType* type = file.GetSystemType();
    int row = 0;
    auto heading = [&](const char* code) {
        worksheet_merge_range(sheet,
                              static_cast<lxw_row_t>(row),
                              0,
                              static_cast<lxw_row_t>(row),
                              1,
                              Translate(code).c_str(),
                              book.Heading);
        ++row;
    };
    auto line = [&](const char* code, const std::string& value) {
        Text(sheet, row, 0, Translate(code));
        Text(sheet, row, 1, value);
        ++row;
    };
    heading("gbSystemDetails.Caption");
    line("lblSystemNumber.Caption", file.GetInfo("SystemNumber"));
    line("lblSystemName.Caption", file.GetInfo("SystemName"));
    // The master key row is always written, empty without a system type; the control code row only
    // when the type has a control key.
    line("Print.TopMasterKeyCode", type ? type->DisplayOrder(type->MasterKey) : "");
    if (type && type->HasControlKey())
        line("lblICControlCode.Caption", type->DisplayOrder(type->GetControlKey()));
    const std::string blank = file.GetInfo("BlankPartCode");
    // The blank part line appears only when a code is set. With a description it reads "(code)
    // description", otherwise the code alone.
    if (!blank.empty()) {
        const std::string description = file.GetInfo("BlankDescription");
        line("Print.BlankPartNumber",
             description.empty() ? blank : "(" + blank + ") " + description);
    }
    ++row;
    heading("gbCustomerInformation.Caption");
    line("lblCustomerName.Caption", file.GetInfo("CustomerName"));
    line("lblEmail.Caption", file.GetInfo("CustomerEmail"));
    line("lblPhoneNumber.Caption", file.GetInfo("PhoneNumber"));
    line("lblContactPerson.Caption", file.GetInfo("ContactPerson"));
    worksheet_set_column(sheet, 0, 0, 24, nullptr);
    worksheet_set_column(sheet, 1, 1, 40, nullptr);
}

void WriteKeys(TTumbralFile& file,
               bool job,
               const std::vector<RKeyRow>& keys,
               TXlsxWriter& book,
               lxw_worksheet* sheet)
{
    TSystemType* type = file.GetSystemType();
    // The casts match subclasses too. The side-cut column is added only for a type that is both
    // Matrix and Condor, and these extra headers are not bold.
    const bool matrix = dynamic_cast<TSystemType_MCH_Matrix*>(type) != nullptr;
    const bool condor = dynamic_cast<TSystemType_MCH_Condor*>(type) != nullptr;
    int col = 0;
    // For a job, column 0 holds the quantity and every other column shifts right by one; first
    // marks the key number column.
    if (job)
        Text(sheet, 0, col++, Translate("colQuantity"), book.Heading);
    const int first = col;
    Text(sheet, 0, col++, Translate("colKeyNumber"), book.Heading);
    Text(sheet, 0, col++, Translate("colKeyDescription"), book.Heading);
    Text(sheet, 0, col++, Translate("colKeyCuts"), book.Heading);
    if (matrix) {
        Text(sheet, 0, col++, Translate("Dimple"));
        Text(sheet, 0, col++, Translate("Snake"));
        if (condor)
            Text(sheet, 0, col++, Translate("Side Cuts"));
    }
    int row = 1;
    for (const RKeyRow& k : keys) {
        if (job)
            Number(sheet, row, 0, k.Quantity);
        Text(sheet, row, first, k.Key.key_number);
        Text(sheet, row, first + 1, k.Key.key_description);
        Text(sheet, row, first + 2, type ? type->DisplayOrder(k.Key.key_cuts) : k.Key.key_cuts);
        if (matrix && type) {
            int c = first + 3;
            // One cell per comma part of the display text, starting after the cuts column. A text
            // with more parts than headers fills columns past them.
            for (const std::string& part : SplitAtCommas(type->KeyCutsDisplayText(k.Key.key_cuts)))
                Text(sheet, row, c++, part);
        }
        ++row;
    }
    worksheet_set_column(
        sheet, static_cast<lxw_col_t>(first), static_cast<lxw_col_t>(first + 2), 18, nullptr);
}

void WriteLocks(TTumbralFile& file,
                bool job,
                const std::vector<RLockRow>& locks,
                TXlsxWriter& book,
                lxw_worksheet* sheet)
{
    TSystemType* type = file.GetSystemType();
    int col = 0;
    if (job)
        Text(sheet, 0, col++, Translate("colQuantity"), book.Heading);
    const int first = col;
    Text(sheet, 0, col++, Translate("colLockNumber"), book.Heading);
    Text(sheet, 0, col++, Translate("colLockDescription"), book.Heading);
    Text(sheet, 0, col++, Translate("col_PartNumber"), book.Heading);
    Text(sheet, 0, col++, Translate("colPinning"), book.Heading);
    int row = 1;
    size_t widest = 10;
    for (const RLockRow& l : locks) {
        if (job)
            Number(sheet, row, 0, l.Quantity);
        Text(sheet, row, first, l.Lock.lock_number);
        Text(sheet, row, first + 1, l.Lock.lock_description);
        // The part number goes in the third column and the part description in the fifth, right of
        // the pinning; that fifth column has no header.
        if (PHardware hardware = file.GetLockHardware(&l.Lock)) {
            Text(sheet, row, first + 2, hardware->part_number);
            Text(sheet, row, first + 4, hardware->part_description);
        }
        // Line feeds only: the writer would keep a carriage return as the text "_x000D_".
        std::string chart = type ? WithoutCR(type->PinningChartText(&l.Lock)) : std::string();
        // Trailing line feeds are dropped so the row height counts only visible lines.
        while (!chart.empty() && chart.back() == '\n')
            chart.pop_back();
        if (!chart.empty()) {
            Text(sheet, row, first + 3, chart, book.Pinning);
            // Example: a 3-line chart sets the row height to 12.75 × 3 + 2 = 40.25 points.
            const int lines = static_cast<int>(std::count(chart.begin(), chart.end(), '\n')) + 1;
            worksheet_set_row(sheet, static_cast<lxw_row_t>(row), 12.75 * lines + 2, nullptr);
            std::istringstream in(chart);
            // widest counts bytes, not characters, of the longest chart line.
            for (std::string line; std::getline(in, line);)
                widest = std::max(widest, line.size());
        }
        ++row;
    }
    worksheet_set_column(
        sheet, static_cast<lxw_col_t>(first), static_cast<lxw_col_t>(first + 2), 16, nullptr);
    // The pinning column is the widest line plus 2, so at least 12 because widest starts at 10,
    // and at most 120.
    worksheet_set_column(sheet,
                         static_cast<lxw_col_t>(first + 3),
                         static_cast<lxw_col_t>(first + 3),
                         static_cast<double>(std::min<size_t>(widest + 2, 120)),
                         nullptr);
}

// Reads the file as bytes. A stream left failed other than at end of file, such as one that did
// not open, raises.
std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    if (!in.good() && !in.eof())
        throw std::runtime_error("read");
    return std::move(out).str();
}

} // namespace

void ExportSpreadsheet(TTumbralFile& file, const TTumbralJob* job, const std::string& path)
{
    file.CheckOpen();
    if (file.HasRealFile() && IsSameFile(path, file.FileName()))
        throw TTumbralException("Error_WriteOntoOpenProject", {path});
    if (!IsFileNameToWrite(path))
        throw TTumbralException("Error_CannotWriteFile", {path, Translate("Error_NotAFileName")});
    // Pending saves are written before the settings and rows below are read.
    file.FlushPendingSaves();

    std::vector<RKeyRow> keys;
    std::vector<RLockRow> locks;
    // Job lines are copied into the project record types so one writer serves both; fields not
    // copied keep their defaults.
    if (job) {
        for (const RJobKey* line : job->KeysByOrder()) {
            RKeyRow k;
            k.Quantity = line->quantity;
            k.Key.key_id = line->key_id;
            k.Key.key_number = line->key_number;
            k.Key.key_description = line->key_description;
            k.Key.key_profile = line->key_profile;
            k.Key.key_cuts = line->key_cuts;
            keys.push_back(std::move(k));
        }
        for (const RJobLock* line : job->LocksByOrder()) {
            RLockRow l;
            l.Quantity = line->quantity;
            l.Lock.lock_id = line->lock_id;
            l.Lock.lock_number = line->lock_number;
            l.Lock.lock_description = line->lock_description;
            l.Lock.lock_profile = line->lock_profile;
            l.Lock.lock_pinning = line->lock_pinning;
            l.Lock.hardware_id = line->hardware_id;
            locks.push_back(std::move(l));
        }
    } else {
        for (PKey key : file.KeysByOrder())
            keys.push_back({0, *key});
        for (PLock lock : file.LocksByOrder())
            locks.push_back({0, *lock});
    }

    // The writer wants a file name; its work goes to a private file first and reaches the
    // target in one rename.
    std::string temp = (std::filesystem::temp_directory_path() / "tumbral-xlsx-XXXXXX").string();
    // mkstemp creates the file and replaces the X's in temp with its unique name. The descriptor
    // is closed at once because the writer opens the file by name.
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        throw TTumbralException("Error_WorkbookWrite", {path, std::strerror(errno)});
    close(fd);
    try {
        // book is destroyed before any handler below runs, so a workbook left open by an exception
        // is closed before the temporary file is removed.
        TXlsxWriter book(temp);
        std::set<std::string> taken;
        // One taken set serves all three names, so translations that coincide still get distinct
        // sheet names.
        lxw_worksheet* general = book.AddSheet(ValidSheetName(Translate("Print.General"), taken));
        lxw_worksheet* keySheet = book.AddSheet(ValidSheetName(Translate("Print.Keys"), taken));
        lxw_worksheet* lockSheet = book.AddSheet(ValidSheetName(Translate("Print.Locks"), taken));
        WriteGeneral(file, book, general);
        WriteKeys(file, job != nullptr, keys, book, keySheet);
        WriteLocks(file, job != nullptr, locks, book, lockSheet);
        // The workbook file is complete only after Close, and its error is checked before the
        // bytes are copied to the target.
        const lxw_error rc = book.Close();
        if (rc != LXW_NO_ERROR)
            throw TTumbralException("Error_WorkbookWrite", {path, lxw_strerror(rc)});
        WriteFileReplacing(path, ReadWhole(temp));
    } catch (const std::system_error& e) {
        std::filesystem::remove(temp);
        throw TTumbralException("Error_WorkbookWrite", {path, e.code().message()});
    } catch (const TTumbralException&) {
        std::filesystem::remove(temp);
        throw;
    } catch (const std::exception& e) {
        std::filesystem::remove(temp);
        throw TTumbralException("Error_WorkbookWrite", {path, e.what()});
    }
    std::filesystem::remove(temp);
}

namespace {

// The spreadsheet entry for the export commands. It can write, which it does by exporting to a
// temporary file and copying the bytes into the stream.
class TSpreadsheetFormat : public TFileFormat
{
public:
    std::string Name() const override { return "Spreadsheet"; }

    std::string ActionName() const override { return "actExportSpreadsheet"; }

    std::string DialogName() const override { return "dlgSave"; }

    std::vector<RFileFilter> Filters() const override
    {
        return {{"Spreadsheet", "*.xlsx"}, {"Any", "*"}};
    }

    std::string DefaultExtension() const override { return "xlsx"; }

    bool CanWrite() const override { return true; }

    // The format options are not used, and the project is exported without a job, so no quantity
    // columns appear.
    void Write(TTumbralFile& file, std::ostream& out, const RFormatOptions&) const override
    {
        std::string temp =
            (std::filesystem::temp_directory_path() / "tumbral-sheet-XXXXXX").string();
        const int fd = mkstemp(temp.data());
        if (fd < 0)
            throw TTumbralException("Error_WorkbookWrite", {temp, std::strerror(errno)});
        close(fd);
        try {
            ExportSpreadsheet(file, nullptr, temp);
            out << ReadWhole(temp);
        } catch (...) {
            std::filesystem::remove(temp);
            throw;
        }
        std::filesystem::remove(temp);
    }
};

} // namespace

const TFileFormat& SpreadsheetFileFormat()
{
    // Built once, on the first call, and shared by every caller.
    static const TSpreadsheetFormat format;
    return format;
}
