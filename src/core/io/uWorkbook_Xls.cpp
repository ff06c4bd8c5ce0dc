// The xls reader, over FreeXL. An xls sheet is at most 65,536 rows by 256 columns, so walking
// its used range cell by cell stays bounded.
#include "core/io/uWorkbook.h"

#include <stdexcept>

#include <freexl.h>

namespace {

class TXlsHandle
{
public:
    explicit TXlsHandle(const std::string& path)
    {
        if (freexl_open(path.c_str(), &m_handle) != FREEXL_OK) {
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
    if (rc != FREEXL_OK)
        throw std::runtime_error("[ReadWorkbookXls] damaged file");
}

} // namespace

std::unique_ptr<TWorkbook> ReadWorkbookXls(const std::string& path)
{
    TXlsHandle xls(path);
    unsigned int password = 0, count = 0;
    Check(freexl_get_info(xls.Get(), FREEXL_BIFF_PASSWORD, &password));
    if (password == FREEXL_BIFF_OBFUSCATED)
        throw std::runtime_error("[ReadWorkbookXls] protected file");
    Check(freexl_get_info(xls.Get(), FREEXL_BIFF_SHEET_COUNT, &count));
    auto book = std::make_unique<TWorkbook>();
    for (unsigned short s = 0; s < count; ++s) {
        TWorksheet& sheet = book->Sheets.emplace_back();
        const char* name = nullptr;
        Check(freexl_get_worksheet_name(xls.Get(), s, &name));
        sheet.Name = name ? name : "";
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
