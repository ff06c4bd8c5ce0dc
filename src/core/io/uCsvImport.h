#pragma once

#include <string>
#include <vector>

class TTumbralFile;

// A comma-separated file as the import dialogs show it: the column names and the records,
// each record as long as there are columns.
struct TCsvTable
{
    std::vector<std::string> Columns;
    std::vector<std::vector<std::string>> Records;

    // The column of that name (or, without names, of that number "1", "2", ...); -1 when none.
    int FindColumn(const std::string& name) const;
};

// Reads the file (see TDRW_Text for the rules). With names on the first line that line gives
// the columns; otherwise they are named "1", "2", ... and every line is a record. Raises "File
// Not Found" / "Failed to open file" with the name, or "Error_CSVUnclosedQuote".
TCsvTable ReadCsvTable(const std::string& path, bool fieldNamesOnFirstLine);
// The same from text already in memory (bytes as a file holds them).
TCsvTable ParseCsvTable(const std::string& bytes, bool fieldNamesOnFirstLine);

// The columns a key import takes its fields from; -1 for none.
struct RCsvKeyColumns
{
    int Number = -1;
    int Description = -1;
    int Cuts = -1;
    int Parent = -1;
};

// The key import: one key per record in file order, after the project's keys. With createLocks
// the parent column builds the hierarchy and every lowest-level key gets its lock, operated by
// it and every key above it. All or nothing (see TImportKeys). Does nothing without a number
// column.
void ImportCsvKeys(TTumbralFile& file,
                   const TCsvTable& table,
                   const RCsvKeyColumns& columns,
                   bool createLocks);

// The lock import: one lock per record in file order, after the project's locks, without
// hardware. "Error_LockNumberRequired" / "Error_LockNumberInUse" before anything is written;
// all or nothing. Does nothing without a number column.
void ImportCsvLocks(TTumbralFile& file,
                    const TCsvTable& table,
                    int numberColumn,
                    int descriptionColumn);
