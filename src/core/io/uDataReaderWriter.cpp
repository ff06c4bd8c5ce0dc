/*
 * Implements the table reader/writer: the base class keeps the columns and the stream (a caller's,
 * or a string stream of its own), and TDRW_Text turns them into delimited text. Writing formats
 * each row into a reused line buffer and appends it at the stream's end, with the header line
 * going out once before the first row. Reading takes the whole stream into memory once, decodes it
 * to UTF-8, makes one checking pass with NextRecord and then hands out records through the same
 * cursor (m_pos, m_line). Reset returns both sides to the start, so the same object can then read
 * what it wrote.
 */
#include "core/io/uDataReaderWriter.h"

#include "core/common/uFileNames.h"
#include "core/common/uTumbralException.h"
#include "core/io/uTextFile.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <sstream>
#include <stdexcept>

// Tries each alternative of the variant in turn; an empty value (monostate) falls through to empty
// text. For example 2.5 gives "2.5" and 1e20 gives "100000000000000000000".
std::string DataValueText(const TDataValue& value)
{
    if (const auto* text = std::get_if<std::string>(&value))
        return *text;
    if (const auto* number = std::get_if<int64_t>(&value))
        return std::to_string(*number);
    if (const auto* real = std::get_if<double>(&value)) {
        // Fixed notation, never an exponent; to_chars ignores the locale.
        char buffer[400];
        const auto result =
            std::to_chars(buffer, buffer + sizeof buffer, *real, std::chars_format::fixed);
        return std::string(buffer, result.ptr);
    }
    return {};
}

TDataReaderWriter::TDataReaderWriter(std::iostream* stream)
    : m_stream(stream)
{
    // Without a caller's stream the writer reads and writes a string stream held by m_ownStream,
    // which Contents, SaveToFile and LoadFromFile then use directly.
    if (!m_stream) {
        m_ownStream =
            std::make_unique<std::stringstream>(std::ios::in | std::ios::out | std::ios::binary);
        m_stream = m_ownStream.get();
    }
}

TDataReaderWriter::~TDataReaderWriter() = default;

void TDataReaderWriter::Reset()
{
    m_columns.clear();
    // The state is cleared before the seeks because an error or end-of-file state left by earlier
    // reading would make them fail.
    m_stream->clear();
    m_stream->seekg(0);
    m_stream->seekp(0);
}

void TDataReaderWriter::ClearValues()
{
    // The columns and their names stay; only the values become empty (monostate), which WriteRow
    // writes as an empty quoted field.
    for (auto& column : m_columns)
        column.value = std::monostate{};
}

void TDataReaderWriter::SetColumnCount(int count)
{
    // A negative count is treated as zero.
    m_columns.resize(count > 0 ? static_cast<size_t>(count) : 0);
}

RDataColumn* TDataReaderWriter::GetColumn(int i)
{
    if (i < 0 || i >= ColumnCount())
        return nullptr;
    return &m_columns[static_cast<size_t>(i)];
}

void TDataReaderWriter::SetName(int i, const std::string& name)
{
    if (i < 0 || i >= ColumnCount())
        throw std::out_of_range("[TDataReaderWriter.SetName] Column index out of range");
    m_columns[static_cast<size_t>(i)].name = name;
}

void TDataReaderWriter::SetValue(int i, TDataValue value)
{
    if (i < 0 || i >= ColumnCount())
        throw std::out_of_range("[TDataReaderWriter.SetValue] Column index out of range");
    m_columns[static_cast<size_t>(i)].value = std::move(value);
}

std::string TDataReaderWriter::ValueText(int i) const
{
    if (i < 0 || i >= ColumnCount())
        throw std::out_of_range("[TDataReaderWriter.ValueText] Column index out of range");
    return DataValueText(m_columns[static_cast<size_t>(i)].value);
}

std::string TDataReaderWriter::Contents()
{
    // The own stream hands out its buffer directly; a caller's stream is read from its start, and
    // its read position is restored afterwards while its write position is left alone.
    if (m_ownStream)
        return m_ownStream->str();
    m_stream->clear();
    // tellg reports failure on a stream in an error state, so the state is cleared before the
    // position is taken, and cleared again after reading to the end.
    const auto position = m_stream->tellg();
    m_stream->seekg(0);
    std::string bytes((std::istreambuf_iterator<char>(*m_stream)),
                      std::istreambuf_iterator<char>());
    m_stream->clear();
    m_stream->seekg(position);
    return bytes;
}

void TDataReaderWriter::SaveToFile(const std::string& path, const std::string& protectedPath)
{
    // This is checked before anything is written, so refusing the open project leaves every file
    // unchanged.
    if (!protectedPath.empty() && IsSameFile(path, protectedPath))
        throw TTumbralException("Error_WriteOntoOpenProject", {path});
    if (!m_ownStream) {
        // A caller's stream has no buffer to move out, so its contents are copied.
        WriteFileReplacing(path, Contents());
        return;
    }
    // Large exports (a key matrix) are written without a second copy of the text: the buffer
    // is moved out of the stream and back in afterwards. Every write seeks to the end first,
    // so the reset positions do no harm.
    std::string bytes = std::move(*m_ownStream).str();
    try {
        WriteFileReplacing(path, bytes);
    } catch (...) {
        // The text is put back on failure too, so the writer still holds it after the exception.
        m_ownStream->str(std::move(bytes));
        throw;
    }
    m_ownStream->str(std::move(bytes));
}

void TDataReaderWriter::LoadFromFile(const std::string& path)
{
    if (!m_ownStream)
        throw std::logic_error("[TDataReaderWriter.LoadFromFile] The stream is the caller's");
    // The bytes are read before the stream is touched, so a failed read leaves the old contents in
    // place.
    std::string bytes = ReadFileBytes(path);
    m_ownStream->str(std::move(bytes));
    // Reset is virtual, so a TDRW_Text also forgets its decoded text and expects a header again.
    Reset();
}

void TDRW_Text::Reset()
{
    TDataReaderWriter::Reset();
    HeaderPending = true;
    m_text.clear();
    m_loaded = false;
    m_pos = 0;
    m_line = 1;
}

void TDRW_Text::AppendQuoted(std::string& line, std::string_view value) const
{
    // Every quote inside is doubled. With Quote '"', the value a"b becomes "a""b": the piece up to
    // and including each quote is appended, then one more quote.
    line += Quote;
    for (size_t start = 0;;) {
        const size_t q = value.find(Quote, start);
        if (q == std::string_view::npos) {
            line.append(value.substr(start));
            break;
        }
        line.append(value.substr(start, q + 1 - start));
        line += Quote;
        start = q + 1;
    }
    line += Quote;
}

std::string TDRW_Text::FormatRecord(const std::vector<std::string>& fields) const
{
    // An empty list gives an empty line.
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += Separator;
        AppendQuoted(line, fields[i]);
    }
    return line;
}

bool TDRW_Text::NextRecord(std::vector<std::string>* fields, size_t& count)
{
    const std::string& s = m_text;
    const size_t n = s.size();
    // Wholly empty lines are no records.
    while (m_pos < n && (s[m_pos] == '\r' || s[m_pos] == '\n')) {
        // CR LF counts as one line end, so m_line stays right for CR LF, LF and lone CR.
        if (s[m_pos] == '\r' && m_pos + 1 < n && s[m_pos + 1] == '\n')
            ++m_pos;
        ++m_pos;
        ++m_line;
    }
    if (m_pos >= n)
        return false;
    count = 0;
    if (fields)
        fields->clear();
    // Each pass reads one field. count grows even when fields is null, which is how ReadHeader's
    // checking pass measures records. A separator right before the line end adds one empty field,
    // so "a," has two fields.
    while (true) {
        std::string* out = nullptr;
        if (fields)
            out = &fields->emplace_back();
        ++count;
        size_t i = m_pos;
        // Trace for the line "a""b"x,c: the quoted part yields a, the doubled quote adds ", and
        // the next quote closes after b. The unquoted scan then appends x, giving a"bx, and the
        // comma moves on to field c.
        if (i < n && s[i] == Quote) {
            // The line where the field opened is kept for the error message, since m_line may
            // advance inside the quotes.
            const int openedOn = m_line;
            ++i;
            while (true) {
                const size_t q = s.find(Quote, i);
                if (q == std::string::npos)
                    throw TTumbralException("Error_CSVUnclosedQuote", {std::to_string(openedOn)});
                // Line breaks inside the quotes belong to the field, as they stand.
                for (size_t j = i; j < q; ++j) {
                    // A lone CR or an LF counts as a line, but the CR of a CR LF pair does not, so
                    // the pair counts once. s[j + 1] stays in range because j < q and s[q] is the
                    // quote.
                    if (s[j] == '\n' || (s[j] == '\r' && s[j + 1] != '\n'))
                        ++m_line;
                }
                if (out)
                    out->append(s, i, q - i);
                if (q + 1 < n && s[q + 1] == Quote) {
                    if (out)
                        *out += Quote;
                    i = q + 2;
                    continue;
                }
                i = q + 1;
                break;
            }
        }
        // An unquoted field, or what follows a closing quote, up to the separator or the line
        // end; a quote in it is an ordinary character.
        size_t e = i;
        while (e < n && s[e] != Separator && s[e] != '\r' && s[e] != '\n')
            ++e;
        if (out)
            out->append(s, i, e - i);
        if (e < n && s[e] == Separator) {
            m_pos = e + 1;
            continue;
        }
        // At a line end the record is complete, and CR LF is skipped as one. At the text's end
        // m_pos becomes n, so the next call returns false.
        if (e < n) {
            e += (s[e] == '\r' && e + 1 < n && s[e + 1] == '\n') ? 2 : 1;
            ++m_line;
        }
        m_pos = e;
        return true;
    }
}

std::vector<std::vector<std::string>> TDRW_Text::ParseRecords(const std::string& text) const
{
    // A separate reader with copied text and settings, so parsing leaves this object's cursor and
    // columns untouched.
    TDRW_Text reader;
    reader.Separator = Separator;
    reader.Quote = Quote;
    reader.m_text = text;
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> fields;
    size_t count = 0;
    while (reader.NextRecord(&fields, count))
        records.push_back(std::move(fields));
    return records;
}

bool TDRW_Text::ReadHeader()
{
    // After the first call it only reports whether there are columns; the stream is read once.
    if (!HeaderPending)
        return ColumnCount() > 0;
    if (!m_loaded) {
        // Everything from the stream's current position to its end is taken at once.
        std::string bytes((std::istreambuf_iterator<char>(Stream())),
                          std::istreambuf_iterator<char>());
        Stream().clear();
        // A UTF-8 byte order mark is dropped; compare also handles text shorter than three bytes.
        if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
            bytes.erase(0, 3);
        // Text that fails UTF-8 validation is decoded as Windows-1252.
        m_text = IsValidUtf8(bytes) ? std::move(bytes) : Windows1252ToUtf8(bytes);
        m_loaded = true;
    }
    // One pass over everything first: a quote that never closes is found before any row is
    // read, and without a header line the longest record gives the column count.
    m_pos = 0;
    m_line = 1;
    size_t count = 0;
    size_t longest = 0;
    while (NextRecord(nullptr, count))
        longest = std::max(longest, count);
    // The cursor goes back to the start so the header or the first row is read by the same
    // routine.
    m_pos = 0;
    m_line = 1;

    HeaderPending = false;
    m_columns.clear();
    if (HeaderLineWanted) {
        // The header record's fields become the column names, each with an empty text value; an
        // empty stream leaves no columns, and the call returns false.
        if (NextRecord(&m_fields, count)) {
            for (auto& name : m_fields)
                m_columns.push_back({std::move(name), std::string()});
        }
    } else {
        // Example: records of 2, 5 and 3 fields make 5 columns, each holding empty text.
        SetColumnCount(static_cast<int>(longest));
        for (auto& column : m_columns)
            column.value = std::string();
    }
    return ColumnCount() > 0;
}

bool TDRW_Text::ReadRow()
{
    if (HeaderPending)
        ReadHeader();
    size_t count = 0;
    // After the last record every value is set to empty (monostate).
    if (!NextRecord(&m_fields, count)) {
        ClearValues();
        return false;
    }
    // Only as many fields as there are columns are taken: with 3 columns, a 5-field record loses
    // its last two, and a 1-field record gets empty text in the second and third columns.
    for (size_t c = 0; c < m_columns.size(); ++c) {
        if (c < count)
            m_columns[c].value = std::move(m_fields[c]);
        else
            m_columns[c].value = std::string();
    }
    return true;
}

void TDRW_Text::WriteLine()
{
    m_lineBuffer += LineEnd;
    std::iostream& stream = Stream();
    stream.clear();
    // Every write goes to the stream's end, whatever reading did to the positions; the state is
    // cleared first so an earlier end-of-file state does not block the seek.
    stream.seekp(0, std::ios::end);
    stream.write(m_lineBuffer.data(), static_cast<std::streamsize>(m_lineBuffer.size()));
    if (!stream)
        throw std::runtime_error("[TDRW_Text.WriteRow] Write failed");
}

void TDRW_Text::WriteHeader()
{
    // HeaderPending is cleared even when no header line is wanted, so the check passes only once
    // and Reset is needed before a header can be written again.
    if (!HeaderPending)
        return;
    HeaderPending = false;
    if (!HeaderLineWanted)
        return;
    m_lineBuffer.clear();
    for (size_t c = 0; c < m_columns.size(); ++c) {
        if (c > 0)
            m_lineBuffer += Separator;
        AppendQuoted(m_lineBuffer, m_columns[c].name);
    }
    WriteLine();
}

void TDRW_Text::WriteFormattedRecord(std::string_view record)
{
    WriteHeader();
    // The record is written as given, without quoting, so it must already be made of FormatRecord
    // output.
    m_lineBuffer.assign(record);
    WriteLine();
}

void TDRW_Text::WriteRow(bool clearValues)
{
    WriteHeader();
    m_lineBuffer.clear();
    for (size_t c = 0; c < m_columns.size(); ++c) {
        if (c > 0)
            m_lineBuffer += Separator;
        const TDataValue& value = m_columns[c].value;
        // Text is quoted straight from the column; other values go through DataValueText, and an
        // empty value gives the empty quoted field "".
        if (const auto* text = std::get_if<std::string>(&value))
            AppendQuoted(m_lineBuffer, *text);
        else
            AppendQuoted(m_lineBuffer, DataValueText(value));
    }
    WriteLine();
    if (clearValues)
        ClearValues();
}
