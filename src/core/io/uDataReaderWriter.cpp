#include "core/io/uDataReaderWriter.h"

#include "core/common/uFileNames.h"
#include "core/common/uTumbralException.h"
#include "core/io/uTextFile.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <sstream>
#include <stdexcept>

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
    m_stream->clear();
    m_stream->seekg(0);
    m_stream->seekp(0);
}

void TDataReaderWriter::ClearValues()
{
    for (auto& column : m_columns)
        column.value = std::monostate{};
}

void TDataReaderWriter::SetColumnCount(int count)
{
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
    if (m_ownStream)
        return m_ownStream->str();
    m_stream->clear();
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
    if (!protectedPath.empty() && IsSameFile(path, protectedPath))
        throw TTumbralException("Error_WriteOntoOpenProject", {path});
    if (!m_ownStream) {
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
        m_ownStream->str(std::move(bytes));
        throw;
    }
    m_ownStream->str(std::move(bytes));
}

void TDataReaderWriter::LoadFromFile(const std::string& path)
{
    if (!m_ownStream)
        throw std::logic_error("[TDataReaderWriter.LoadFromFile] The stream is the caller's");
    std::string bytes = ReadFileBytes(path);
    m_ownStream->str(std::move(bytes));
    Reset();
}

void TDRW_Text::Reset()
{
    TDataReaderWriter::Reset();
    HeaderPending = true;
    m_records.clear();
    m_parsed = false;
    m_nextRecord = 0;
}

std::string TDRW_Text::FormatRecord(const std::vector<std::string>& fields) const
{
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += Separator;
        line += Quote;
        for (char c : fields[i]) {
            if (c == Quote)
                line += Quote;
            line += c;
        }
        line += Quote;
    }
    return line;
}

std::vector<std::vector<std::string>> TDRW_Text::ParseRecords(const std::string& text) const
{
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> fields;
    std::string field;
    bool fieldStart = true;
    bool recordStarted = false;
    int line = 1;
    const size_t n = text.size();
    size_t i = 0;
    auto endRecord = [&]() {
        if (recordStarted) {
            fields.push_back(std::move(field));
            records.push_back(std::move(fields));
        }
        fields.clear();
        field.clear();
        fieldStart = true;
        recordStarted = false;
    };
    while (i < n) {
        const char c = text[i];
        if (fieldStart && c == Quote) {
            const int openedOn = line;
            ++i;
            while (true) {
                if (i >= n)
                    throw TTumbralException("Error_CSVUnclosedQuote", {std::to_string(openedOn)});
                const char q = text[i];
                if (q == Quote) {
                    if (i + 1 < n && text[i + 1] == Quote) {
                        field += Quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                // Line breaks inside the quotes belong to the field, as they stand.
                if (q == '\n' || (q == '\r' && (i + 1 >= n || text[i + 1] != '\n')))
                    ++line;
                field += q;
                ++i;
            }
            fieldStart = false;
            recordStarted = true;
        } else if (c == Separator) {
            fields.push_back(std::move(field));
            field.clear();
            fieldStart = true;
            recordStarted = true;
            ++i;
        } else if (c == '\r' || c == '\n') {
            endRecord();
            ++line;
            i += (c == '\r' && i + 1 < n && text[i + 1] == '\n') ? 2 : 1;
        } else {
            // Also what follows a closing quote before the separator, and a quote that does
            // not open a field: taken as it stands.
            field += c;
            fieldStart = false;
            recordStarted = true;
            ++i;
        }
    }
    endRecord();
    return records;
}

bool TDRW_Text::ReadHeader()
{
    if (!HeaderPending)
        return ColumnCount() > 0;
    if (!m_parsed) {
        std::string bytes((std::istreambuf_iterator<char>(Stream())),
                          std::istreambuf_iterator<char>());
        Stream().clear();
        m_records = ParseRecords(TextAsUtf8(bytes));
        m_parsed = true;
        m_nextRecord = 0;
    }
    HeaderPending = false;
    m_columns.clear();
    if (HeaderLineWanted) {
        if (!m_records.empty()) {
            for (auto& name : m_records.front())
                m_columns.push_back({std::move(name), std::string()});
            m_nextRecord = 1;
        }
    } else {
        size_t count = 0;
        for (const auto& record : m_records)
            count = std::max(count, record.size());
        SetColumnCount(static_cast<int>(count));
        for (auto& column : m_columns)
            column.value = std::string();
    }
    return ColumnCount() > 0;
}

bool TDRW_Text::ReadRow()
{
    if (HeaderPending)
        ReadHeader();
    if (m_nextRecord >= m_records.size()) {
        ClearValues();
        return false;
    }
    std::vector<std::string>& record = m_records[m_nextRecord++];
    for (size_t c = 0; c < m_columns.size(); ++c)
        m_columns[c].value = c < record.size() ? std::move(record[c]) : std::string();
    record.clear();
    record.shrink_to_fit();
    return true;
}

void TDRW_Text::WriteLine(const std::string& line)
{
    std::iostream& stream = Stream();
    stream.clear();
    stream.seekp(0, std::ios::end);
    stream.write(line.data(), static_cast<std::streamsize>(line.size()));
    stream.write(LineEnd.data(), static_cast<std::streamsize>(LineEnd.size()));
    if (!stream)
        throw std::runtime_error("[TDRW_Text.WriteRow] Write failed");
}

void TDRW_Text::WriteHeader()
{
    if (!HeaderPending)
        return;
    HeaderPending = false;
    if (!HeaderLineWanted)
        return;
    std::vector<std::string> names;
    names.reserve(m_columns.size());
    for (const auto& column : m_columns)
        names.push_back(column.name);
    WriteLine(FormatRecord(names));
}

void TDRW_Text::WriteRow(bool clearValues)
{
    WriteHeader();
    std::vector<std::string> fields;
    fields.reserve(m_columns.size());
    for (const auto& column : m_columns)
        fields.push_back(DataValueText(column.value));
    WriteLine(FormatRecord(fields));
    if (clearValues)
        ClearValues();
}
