/*
 * Prepares three insert statements on the project database when a writer is built, then binds and
 * runs one of them per call to add a key, a lock or a key-lock link with ids the caller chose.
 * Each of the three statements writes version 0. The file is checked as open before any statement
 * is prepared. Each call rebinds only the statement's own parameters, so the writer can be reused
 * for many rows.
 */
#include "core/storage/uWizardStorage.h"

#include "core/storage/uMinSqlite3.h"
#include "core/storage/uTumbralFile.h"

namespace {

// Builds a query on the file's database and prepares it once, so each later insert only rebinds
// its parameters before Execute.
std::unique_ptr<TMinQuery> Prepared(TTumbralFile& file, const char* sql)
{
    auto q = file.Database().CreateQuery();
    q->SetSQL(sql);
    q->Prepare();
    return q;
}

} // namespace

TWizardRowWriter::TWizardRowWriter(TTumbralFile& file)
{
    file.CheckOpen();
    m_insertKey = Prepared(file,
                           "insert into keys (key_id, key_number, key_order, key_version) "
                           "values(?,?,?,0)");
    m_insertLock = Prepared(file,
                            "insert into locks(lock_id, lock_number, lock_order, lock_version) "
                            "values(?,?,?,0)");
    m_insertLink = Prepared(file,
                            "insert into key_lock(key_id, lock_id, key_lock_version) "
                            "values(?,?,0)");
}

TWizardRowWriter::~TWizardRowWriter() = default;

void TWizardRowWriter::InsertKey(int64_t id, const std::string& number, int64_t order)
{
    m_insertKey->GetParam(0).SetAsInteger(id);
    m_insertKey->GetParam(1).SetAsUTF8String(number);
    m_insertKey->GetParam(2).SetAsInteger(order);
    m_insertKey->Execute();
}

void TWizardRowWriter::InsertLock(int64_t id, const std::string& number, int64_t order)
{
    m_insertLock->GetParam(0).SetAsInteger(id);
    m_insertLock->GetParam(1).SetAsUTF8String(number);
    m_insertLock->GetParam(2).SetAsInteger(order);
    m_insertLock->Execute();
}

void TWizardRowWriter::InsertKeyLock(int64_t keyId, int64_t lockId)
{
    m_insertLink->GetParam(0).SetAsInteger(keyId);
    m_insertLink->GetParam(1).SetAsInteger(lockId);
    m_insertLink->Execute();
}
