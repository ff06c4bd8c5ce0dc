#pragma once

#include <cstdint>
#include <memory>
#include <string>

class TMinQuery;
class TTumbralFile;

// The rows a wizard writes straight into a new project's tables, behind the in-memory arrays:
// keys, locks and key-lock links with ids the wizard chose. The statements are prepared once and
// run inside the caller's transaction; the caller reloads the project afterwards.
class TWizardRowWriter
{
public:
    explicit TWizardRowWriter(TTumbralFile& file);
    ~TWizardRowWriter();
    TWizardRowWriter(const TWizardRowWriter&) = delete;
    TWizardRowWriter& operator=(const TWizardRowWriter&) = delete;

    // A key or lock of version 0 (new).
    void InsertKey(int64_t id, const std::string& number, int64_t order);
    void InsertLock(int64_t id, const std::string& number, int64_t order);
    void InsertKeyLock(int64_t keyId, int64_t lockId);

private:
    std::unique_ptr<TMinQuery> m_insertKey;
    std::unique_ptr<TMinQuery> m_insertLock;
    std::unique_ptr<TMinQuery> m_insertLink;
};
