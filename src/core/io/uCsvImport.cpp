/*
 * Turns comma-separated text into a table of named columns and records, then feeds chosen columns
 * of that table into a project as keys or as locks. The table is read through TDRW_Text. The key
 * import hands its rows to TImportKeys, which does the writing. The lock import validates every
 * record first, then inserts all locks inside one import transaction.
 */
#include "core/io/uCsvImport.h"

#include "core/common/uTumbralException.h"
#include "core/io/uDataReaderWriter.h"
#include "core/io/uImportKeys.h"
#include "core/io/uTextFile.h"
#include "core/storage/uRecordTraits.h"
#include "core/storage/uTumbralFile.h"

#include <istream>
#include <set>

namespace {

std::string Field(const std::vector<std::string>& record, int column)
{
    // A negative or past-the-end column reads as empty, so an unset column (-1) or a short record
    // gives empty fields instead of failing.
    if (column < 0 || static_cast<size_t>(column) >= record.size())
        return {};
    return record[static_cast<size_t>(column)];
}

} // namespace

int TCsvTable::FindColumn(const std::string& name) const
{
    // Linear scan; when names repeat, the first column with that name wins.
    for (size_t i = 0; i < Columns.size(); ++i)
        if (Columns[i] == name)
            return static_cast<int>(i);
    return -1;
}

TCsvTable ParseCsvTable(const std::string& bytes, bool fieldNamesOnFirstLine)
{
    TDRW_Text reader;
    // The bytes are copied into the reader's stream, so text in memory and files go through the
    // same parser.
    reader.Stream().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    reader.HeaderLineWanted = fieldNamesOnFirstLine;
    TCsvTable table;
    // Text without a first line gives a table with neither columns nor records.
    if (!reader.ReadHeader())
        return table;
    const int count = reader.ColumnCount();
    for (int i = 0; i < count; ++i)
        table.Columns.push_back(fieldNamesOnFirstLine ? reader.GetColumn(i)->name
                                                      : std::to_string(i + 1));
    while (reader.ReadRow()) {
        std::vector<std::string> record;
        record.reserve(static_cast<size_t>(count));
        // Every record gets exactly as many values as there are columns.
        for (int i = 0; i < count; ++i)
            record.push_back(reader.ValueText(i));
        table.Records.push_back(std::move(record));
    }
    return table;
}

TCsvTable ReadCsvTable(const std::string& path, bool fieldNamesOnFirstLine)
{
    return ParseCsvTable(ReadFileBytes(path), fieldNamesOnFirstLine);
}

void ImportCsvKeys(TTumbralFile& file,
                   const TCsvTable& table,
                   const RCsvKeyColumns& columns,
                   bool createLocks)
{
    // Without a number column nothing is read and nothing is written.
    if (columns.Number < 0)
        return;
    TImportKeys import(file);
    import.Rows.reserve(table.Records.size());
    for (const auto& record : table.Records) {
        RImportRow& row = import.Rows.emplace_back();
        row.KeyNumber = Field(record, columns.Number);
        row.Description = Field(record, columns.Description);
        row.Cuts = Field(record, columns.Cuts);
        row.ParentKeyNumber = Field(record, columns.Parent);
    }
    // createLocks selects the import that also builds the hierarchy and the locks; otherwise only
    // keys are added.
    if (createLocks)
        import.ImportKeysAndLocks();
    else
        import.ImportKeys();
}

void ImportCsvLocks(TTumbralFile& file,
                    const TCsvTable& table,
                    int numberColumn,
                    int descriptionColumn)
{
    if (numberColumn < 0)
        return;
    file.CheckOpen();
    // Every record is checked before the transaction starts: 'seen' catches a number repeated
    // within the table, and FindLockByNumber catches one already in the project.
    std::set<std::string> seen;
    for (const auto& record : table.Records) {
        const std::string number = Field(record, numberColumn);
        if (number.empty())
            throw TTumbralException("Error_LockNumberRequired");
        if (HasControlCharacters(number))
            throw TTumbralException("Error_LockNumberControlChars", {VisibleControls(number)});
        if (!seen.insert(number).second || file.FindLockByNumber(number))
            throw TTumbralException("Error_LockNumberInUse", {number});
    }
    RunImportTransaction(file, false, [&] {
        for (const auto& record : table.Records) {
            RLock lock;
            lock.lock_number = Field(record, numberColumn);
            lock.lock_description = Field(record, descriptionColumn);
            // The order is the lock count at the moment of insertion, which places the new locks
            // after the existing ones, in table order.
            lock.lock_order = file.LockCount();
            file.InsertLock(lock);
        }
    });
}
