#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// A column's value: empty, text (UTF-8) or a number.
using TDataValue = std::variant<std::monostate, std::string, int64_t, double>;

// The value as written: empty text for an empty value, text unchanged, numbers in plain
// decimal form with "." whatever the locale (the shortest form that reads back the same).
std::string DataValueText(const TDataValue& value);

struct RDataColumn
{
    std::string name;
    TDataValue value;
};

// A column-oriented table reader and writer: the caller declares the columns, sets their
// names, fills the values of the current row and writes it (or reads rows into the values).
// It works on a stream given at creation (not owned); without one it makes an in-memory
// stream of its own.
class TDataReaderWriter
{
public:
    explicit TDataReaderWriter(std::iostream* stream = nullptr);
    virtual ~TDataReaderWriter();
    TDataReaderWriter(const TDataReaderWriter&) = delete;
    TDataReaderWriter& operator=(const TDataReaderWriter&) = delete;

    // No columns, the stream back at its start.
    virtual void Reset();
    // Reads the column names (or, without a header line, the column count); false when the
    // stream holds no record at all.
    virtual bool ReadHeader() = 0;
    // Reads the next record into the values; false after the last one.
    virtual bool ReadRow() = 0;
    virtual void WriteHeader() = 0;
    // Writes the values as a row at the end of the stream; with clearValues every value is
    // empty afterwards, so that columns not filled for the next row are written empty.
    virtual void WriteRow(bool clearValues) = 0;
    virtual void ClearValues();

    // New columns get an empty name and value; columns beyond count are dropped.
    void SetColumnCount(int count);

    int ColumnCount() const { return static_cast<int>(m_columns.size()); }

    // Column i, null outside 0 ... ColumnCount() - 1.
    RDataColumn* GetColumn(int i);

    // Shorthands for GetColumn(i)->name and ->value; an index outside the columns raises
    // std::out_of_range.
    void SetName(int i, const std::string& name);
    void SetValue(int i, TDataValue value);
    // The value of column i as text (DataValueText).
    std::string ValueText(int i) const;

    std::iostream& Stream() { return *m_stream; }

    // Everything the stream holds.
    std::string Contents();
    // Writes Contents() to the file beside it and renames it into place, so a failure leaves
    // no half file and an earlier file unchanged. A non-empty protectedPath names a file that
    // must not be replaced (the open project): writing onto it raises TTumbralException
    // "Error_WriteOntoOpenProject". Write errors raise std::system_error naming the file.
    void SaveToFile(const std::string& path, const std::string& protectedPath = {});
    // Makes the file's bytes the content of the writer's own stream and resets it for reading.
    // Raises TTumbralException "File Not Found" or "Failed to open file"; a writer on a
    // caller's stream raises std::logic_error.
    void LoadFromFile(const std::string& path);

protected:
    std::vector<RDataColumn> m_columns;

private:
    std::unique_ptr<std::stringstream> m_ownStream;
    std::iostream* m_stream;
};

// The delimited-text form (CSV). Writing quotes every field, doubles the quote characters
// inside, joins the fields with the separator and ends the line with the line end; the text
// is UTF-8 without a byte order mark. Reading follows RFC 4180: quoted fields may hold
// separators, doubled quotes and line breaks; records end at CR LF, LF or CR; wholly empty
// lines are skipped; a quote that does not open a field is an ordinary character. A leading
// byte order mark is dropped and text that is not UTF-8 is read as Windows-1252.
class TDRW_Text : public TDataReaderWriter
{
public:
    using TDataReaderWriter::TDataReaderWriter;

    bool HeaderPending = true;
    // Cleared by callers that want no header line: the header is then neither written nor
    // read, and reading makes as many columns as the longest record has fields.
    bool HeaderLineWanted = true;
    char Separator = ',';
    char Quote = '"';
    std::string LineEnd = "\r\n";

    // Also sets the header pending again and forgets what was read.
    void Reset() override;
    // With a header line, the first record gives the columns and their names; later records
    // with fewer fields read the missing ones as empty, extra fields are ignored. A quote
    // that never closes raises TTumbralException "Error_CSVUnclosedQuote" naming the line
    // where the field began.
    bool ReadHeader() override;
    bool ReadRow() override;
    // Writes the header line once, before the first row (nothing when no header line is
    // wanted or it was written already).
    void WriteHeader() override;
    void WriteRow(bool clearValues) override;

    // One record as a line (without the line end), every field quoted.
    std::string FormatRecord(const std::vector<std::string>& fields) const;
    // Writes a record made of FormatRecord pieces joined by the separator, as WriteRow writes a
    // row (the header first): for very wide tables whose cells repeat (a key matrix), where
    // formatting each value again would cost more than the writing.
    void WriteFormattedRecord(std::string_view record);
    // Splits UTF-8 text into records; a quote that never closes raises as ReadHeader.
    std::vector<std::vector<std::string>> ParseRecords(const std::string& text) const;

private:
    void AppendQuoted(std::string& line, std::string_view value) const;
    void WriteLine();
    // Reads the next record from m_text into fields (when given) and counts its fields;
    // false at the end of the text.
    bool NextRecord(std::vector<std::string>* fields, size_t& count);

    // The text being read (decoded as a whole), where the next record starts and its line.
    std::string m_text;
    bool m_loaded = false;
    size_t m_pos = 0;
    int m_line = 1;
    std::vector<std::string> m_fields;
    // The row being written, kept to reuse its buffer.
    std::string m_lineBuffer;
};
