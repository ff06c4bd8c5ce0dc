#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TTumbralFile;

// One key of an import: what the file gives, and what the import made of it.
struct RImportRow
{
    std::string KeyNumber;
    std::string Description;
    std::string ParentKeyNumber;
    std::string Profile;
    std::string Cuts; // the key cuts text; not empty marks cuts given from outside
    RImportRow* Parent = nullptr;
    std::vector<RImportRow*> Children;
    int64_t KeyId = 0;
    bool HasLock = false; // ids may be 0, so the lock's presence is kept apart
    int64_t LockId = 0;
};

// The key of the first row also operates the lock of the second row.
struct RImportLink
{
    std::string KeyNumber;
    std::string LockRowNumber;
};

// Brings keys (and the locks of a key hierarchy) into the open project. Every import is all or
// nothing: the numbers are checked before anything is written, and the writes run in one
// transaction that any failure rolls back, leaving the project as it was.
class TImportKeys
{
public:
    explicit TImportKeys(TTumbralFile& file);

    std::vector<RImportRow> Rows;
    std::vector<RImportLink> Links;

    // Adds one key per row in row order after the project's keys; a row with cuts gets version
    // -1 (cuts given from outside, which the generator keeps). "Error_KeyNumberRequired" for an
    // empty number, "Error_KeyNumberInUse" for one repeated or already in the project.
    void ImportKeys();

    // Adds the keys as ImportKeys does, links each row to the row its parent number names, adds
    // a lock (the row's number and description) for every row without children, and assigns to
    // each such lock its own key and every key up the parent chain, plus the extra links. Lock
    // numbers already in the project raise "Error_LockNumberInUse". Finishes by recalculating
    // every lock's pinning.
    void ImportKeysAndLocks();

private:
    // The rows sorted by key number (byte-wise); the numbers must be unique.
    void BuildIndex();
    RImportRow* FindRow(const std::string& number) const;
    void CheckKeyNumbers();
    void LinkParents();
    void AddKey(RImportRow& row);

    TTumbralFile& m_file;
    std::vector<RImportRow*> m_index;
};

// Runs the writes of an import in one transaction of the project file with the indexes
// suspended. On success the indexes are rebuilt before the pinnings are recalculated (when
// asked for); on failure the transaction is rolled back and the project's tables are read
// again, so the project is as it was, and the error goes on.
void RunImportTransaction(TTumbralFile& file,
                          bool withPinnings,
                          const std::function<void()>& write);
