#pragma once

#include <iosfwd>
#include <string>

class TDRW_Text;
class TFileFormat;
class TTumbralFile;

// The three CSV exports of a project.
enum class TCsvExportKind
{
    Keys,     // number, description, cuts per key
    KeySets,  // number, description, part number, pin chart, part description per lock
    KeyMatrix // no header; lock descriptions and numbers, then one row per key with "X" marks
};

// The phrase code naming the export ("Keys", "KeySets", "KeyMatrix") and the command line's
// word for it ("keys", "keysets", "matrix").
const char* CsvExportPhrase(TCsvExportKind kind);
const char* CsvExportWord(TCsvExportKind kind);
// The kind of a command line word; false for an unknown word.
bool CsvExportKindOfWord(const std::string& word, TCsvExportKind& kind);

// The file name offered, without its extension: the system number and name joined with "-"
// (or the one that is set; the phrase "Export" when neither is), " - " and the export's
// phrase, made safe for a file name.
std::string CsvExportFileName(TTumbralFile& file, TCsvExportKind kind);

// Writes the export into the writer (every field quoted, CR LF line ends, UTF-8).
void WriteCsvExport(TTumbralFile& file, TCsvExportKind kind, TDRW_Text& out);
// The same into a file, written beside it and renamed into place; never onto the open project.
void ExportCsv(TTumbralFile& file, TCsvExportKind kind, const std::string& path);

// The CSV format of the format registry: its dialog, types and extension; writing takes the
// kind from the switches "keysets" or "matrix" (the keys without either).
const TFileFormat& CsvFileFormat();
