// The delimited-text (CSV) reader of imports: records, quotes, line ends and the text's
// encoding, as a file from another program gives them. Each input is read with a comma and a
// header line, with a semicolon and without one, and with a tab.
#include "FuzzSupport.h"
#include "core/common/uTumbralException.h"
#include "core/io/uDataReaderWriter.h"
#include "core/io/uTextFile.h"

#include <sstream>

namespace {

void ReadAs(const std::string& bytes, const std::string& text, char separator, bool header)
{
    TDRW_Text csv;
    csv.Separator = separator;
    csv.HeaderLineWanted = header;
    std::vector<std::vector<std::string>> records;
    try {
        records = csv.ParseRecords(text);
    } catch (const TTumbralException&) {
        return; // a quote that never closes
    }
    // Written as the program writes and read again, the records are the same.
    std::string written;
    for (const auto& record : records)
        written += csv.FormatRecord(record) + csv.LineEnd;
    FUZZ_CHECK(csv.ParseRecords(written) == records, "records changed on their way through");

    // The same bytes through the stream reader, as an import reads them.
    std::stringstream stream(bytes);
    TDRW_Text reader(&stream);
    reader.Separator = separator;
    reader.HeaderLineWanted = header;
    try {
        if (!reader.ReadHeader())
            return;
        size_t rows = 0;
        while (reader.ReadRow()) {
            for (int i = 0; i < reader.ColumnCount(); ++i)
                (void)reader.ValueText(i);
            ++rows;
        }
        FUZZ_CHECK(rows + (header ? 1 : 0) == records.size(), "rows and records differ");
    } catch (const TTumbralException&) {
        FuzzFail("the stream reader refused what ParseRecords read");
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
    // Whatever the bytes, the text is UTF-8; UTF-8 stays as it is, but for its byte order mark.
    const std::string text = TextAsUtf8(bytes);
    FUZZ_CHECK(IsValidUtf8(text), "TextAsUtf8 gave no UTF-8");
    if (IsValidUtf8(bytes) && bytes.rfind("\xEF\xBB\xBF", 0) != 0)
        FUZZ_CHECK(text == bytes, "UTF-8 text changed");
    ReadAs(bytes, text, ',', true);
    ReadAs(bytes, text, ';', false);
    ReadAs(bytes, text, '\t', true);
    return 0;
}
