// The xls reader, over FreeXL. An xls sheet is at most 65,536 rows by 256 columns, so walking
// its used range cell by cell stays bounded.
#include "core/io/uWorkbook.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <freexl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Owns one FreeXL handle, closed by the destructor; copying is disabled so it cannot be closed
// twice.
class TXlsHandle
{
public:
    explicit TXlsHandle(const std::string& path)
    {
        if (freexl_open(path.c_str(), &m_handle) != FREEXL_OK) {
            // Any handle left behind by a failed open is closed before throwing.
            if (m_handle)
                freexl_close(m_handle);
            m_handle = nullptr;
            throw std::runtime_error("[ReadWorkbookXls] not an xls file");
        }
    }

    ~TXlsHandle()
    {
        if (m_handle)
            freexl_close(m_handle);
    }

    TXlsHandle(const TXlsHandle&) = delete;
    TXlsHandle& operator=(const TXlsHandle&) = delete;

    const void* Get() const { return m_handle; }

private:
    const void* m_handle = nullptr;
};

void Check(int rc)
{
    // Every FreeXL return code other than FREEXL_OK becomes a damaged-file error.
    if (rc != FREEXL_OK)
        throw std::runtime_error("[ReadWorkbookXls] damaged file");
}

} // namespace

// Reads every worksheet in this process, walking each sheet's dimensions row by row and column by
// column and keeping only cells with a value.
std::unique_ptr<TWorkbook> ReadWorkbookXls(const std::string& path)
{
    TXlsHandle xls(path);
    unsigned int password = 0, count = 0;
    Check(freexl_get_info(xls.Get(), FREEXL_BIFF_PASSWORD, &password));
    // A workbook FreeXL reports as protected is refused.
    if (password == FREEXL_BIFF_OBFUSCATED)
        throw std::runtime_error("[ReadWorkbookXls] protected file");
    Check(freexl_get_info(xls.Get(), FREEXL_BIFF_SHEET_COUNT, &count));
    auto book = std::make_unique<TWorkbook>();
    // FreeXL takes sheet indexes as unsigned short.
    for (unsigned short s = 0; s < count; ++s) {
        TWorksheet& sheet = book->Sheets.emplace_back();
        const char* name = nullptr;
        Check(freexl_get_worksheet_name(xls.Get(), s, &name));
        sheet.Name = name ? name : "";
        // Dimensions and cell reads apply to the active sheet, so it is selected first.
        Check(freexl_select_active_worksheet(xls.Get(), s));
        unsigned int rows = 0;
        unsigned short cols = 0;
        Check(freexl_worksheet_dimensions(xls.Get(), &rows, &cols));
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue value;
                Check(freexl_get_cell_value(xls.Get(), r, c, &value));
                RCell cell;
                cell.Row = static_cast<int32_t>(r);
                cell.Col = c;
                switch (value.type) {
                case FREEXL_CELL_INT:
                    cell.Type = TCellType::Number;
                    cell.Number = value.value.int_value;
                    cell.Text = ShortestNumberText(cell.Number);
                    break;
                case FREEXL_CELL_DOUBLE:
                    cell.Type = TCellType::Number;
                    cell.Number = value.value.double_value;
                    cell.Text = ShortestNumberText(cell.Number);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    cell.Type = TCellType::Text;
                    cell.Text = value.value.text_value ? value.value.text_value : "";
                    break;
                // FreeXL gives dates and times as text; a trailing midnight time is removed, so a
                // plain date reads the same as from the xlsx and ods readers.
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME: {
                    cell.Type = TCellType::DateTime;
                    cell.Text = value.value.text_value ? value.value.text_value : "";
                    const std::string midnight = " 00:00:00";
                    if (cell.Text.size() > midnight.size()
                        && cell.Text.compare(
                               cell.Text.size() - midnight.size(), midnight.size(), midnight)
                               == 0)
                        cell.Text.resize(cell.Text.size() - midnight.size());
                    break;
                }
                // Empty cells and any other kind are skipped and not added.
                default:
                    continue;
                }
                sheet.Add(std::move(cell));
            }
        }
        sheet.Finish();
    }
    return book;
}

namespace {

// The workbook as bytes for the pipe from the reading process: per sheet its name and cells.
void Put(std::string& out, const void* data, size_t size)
{
    out.append(static_cast<const char*>(data), size);
}

// Text is a 32-bit length followed by its raw bytes.
void PutText(std::string& out, const std::string& text)
{
    const uint32_t n = static_cast<uint32_t>(text.size());
    Put(out, &n, sizeof n);
    out += text;
}

// Layout: a 32-bit sheet count, then per sheet its name, a 64-bit cell count and per cell row,
// column, a one-byte type, the number and the text, all in host byte order and sizes; both ends
// are the same program split by fork, so the layout matches.
std::string Serialize(const TWorkbook& book)
{
    std::string out;
    const uint32_t sheets = static_cast<uint32_t>(book.Sheets.size());
    Put(out, &sheets, sizeof sheets);
    for (const TWorksheet& s : book.Sheets) {
        PutText(out, s.Name);
        const uint64_t cells = s.Cells().size();
        Put(out, &cells, sizeof cells);
        for (const RCell& c : s.Cells()) {
            Put(out, &c.Row, sizeof c.Row);
            Put(out, &c.Col, sizeof c.Col);
            const uint8_t type = static_cast<uint8_t>(c.Type);
            Put(out, &type, sizeof type);
            Put(out, &c.Number, sizeof c.Number);
            PutText(out, c.Text);
        }
    }
    return out;
}

// Reads the answer back in the order Serialize wrote it; it holds a reference, so the bytes must
// outlive it.
class TReader
{
public:
    explicit TReader(const std::string& bytes)
        : m_bytes(bytes)
    {}

    template <class T>
    T Get()
    {
        T value;
        // Comparing against the remaining bytes rather than adding to m_pos keeps the check from
        // overflowing, and m_pos never passes the end.
        if (m_bytes.size() - m_pos < sizeof value)
            throw std::runtime_error("[ReadWorkbookXls] short answer");
        std::memcpy(&value, m_bytes.data() + m_pos, sizeof value);
        m_pos += sizeof value;
        return value;
    }

    std::string Text()
    {
        const uint32_t n = Get<uint32_t>();
        if (m_bytes.size() - m_pos < n)
            throw std::runtime_error("[ReadWorkbookXls] short answer");
        std::string text = m_bytes.substr(m_pos, n);
        m_pos += n;
        return text;
    }

private:
    const std::string& m_bytes;
    size_t m_pos = 0;
};

std::unique_ptr<TWorkbook> Deserialize(const std::string& bytes)
{
    TReader in(bytes);
    auto book = std::make_unique<TWorkbook>();
    const uint32_t sheets = in.Get<uint32_t>();
    for (uint32_t i = 0; i < sheets; ++i) {
        TWorksheet& sheet = book->Sheets.emplace_back();
        sheet.Name = in.Text();
        const uint64_t cells = in.Get<uint64_t>();
        for (uint64_t k = 0; k < cells; ++k) {
            RCell c;
            c.Row = in.Get<int32_t>();
            c.Col = in.Get<int32_t>();
            const uint8_t type = in.Get<uint8_t>();
            // Type bytes above Error are refused before the cast, so the enum only takes values
            // the writer could produce.
            if (type > static_cast<uint8_t>(TCellType::Error))
                throw std::runtime_error("[ReadWorkbookXls] bad answer");
            c.Type = static_cast<TCellType>(type);
            c.Number = in.Get<double>();
            c.Text = in.Text();
            sheet.Add(std::move(c)); // the limits hold again on this side
        }
        sheet.Finish();
    }
    return book;
}

} // namespace

// Runs ReadWorkbookXls in a forked child and gets its result through a pipe, so a crash inside
// FreeXL ends only the child and the caller sees an exception.
std::unique_ptr<TWorkbook> ReadWorkbookXlsIsolated(const std::string& path)
{
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("[ReadWorkbookXls] no pipe");
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        throw std::runtime_error("[ReadWorkbookXls] no process");
    }
    if (pid == 0) {
        // The reading process: whatever a damaged file does to the library stays here.
        close(fds[0]);
        int rc = 1;
        try {
            const std::string bytes = Serialize(*ReadWorkbookXls(path));
            size_t done = 0;
            while (done < bytes.size()) {
                const ssize_t n = write(fds[1], bytes.data() + done, bytes.size() - done);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                done += static_cast<size_t>(n);
            }
            // Exit code 0 only when the whole answer went through; a thrown exception leaves rc at
            // 1.
            rc = done == bytes.size() ? 0 : 1;
        } catch (...) {
        }
        close(fds[1]);
        // _exit leaves without running exit handlers or flushing stdio buffers copied from the
        // parent.
        _exit(rc);
    }
    // The parent must close its write end, or read would never see end of file.
    close(fds[1]);
    std::string bytes;
    char buffer[65536];
    bool tooLarge = false;
    while (true) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // The answer is capped at 2 GiB; past that reading stops and the file is refused.
        if (bytes.size() + static_cast<size_t>(n) > (size_t{1} << 31)) {
            tooLarge = true;
            break;
        }
        bytes.append(buffer, static_cast<size_t>(n));
    }
    // Closing the read end before waiting makes a child still writing fail on the pipe and exit,
    // so waitpid cannot hang after an early stop.
    close(fds[0]);
    int status = 0;
    // The wait is retried when a signal interrupts it.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Success needs a normal exit with status 0; a child killed by a signal fails here.
    if (tooLarge || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("[ReadWorkbookXls] the file could not be read");
    return Deserialize(bytes);
}
