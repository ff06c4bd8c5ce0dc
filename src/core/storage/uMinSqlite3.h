#pragma once

#include "core/storage/uMinDatabase.h"

#include <sqlite3.h>

// SQLite error text of a connection: "(" + code + ")" + message; empty when the code is 0.
std::string Sqlite3ErrorText(sqlite3* db);

// How often a database copy retries a step that found the database busy or locked, 100 ms
// apart, before it fails (300 by default, half a minute).
void SetBackupBusyRetries(int retries);

class TMinDatabase_Sqlite3 : public TMinDatabase
{
public:
    // With a connection, the new object takes that connection over.
    explicit TMinDatabase_Sqlite3(sqlite3* existing = nullptr);
    ~TMinDatabase_Sqlite3() override;

    std::unique_ptr<TMinTransaction> CreateTransaction() override;
    std::unique_ptr<TMinQuery> CreateQuery() override;

    bool IsConnected() const override { return m_handle != nullptr; }

    void Open() override;
    void Close() override;
    void CreateDatabase() override;
    void DeleteDatabase() override;
    void CopyDatabaseTo(const std::string& destination) override;
    void CopyDatabaseFrom(const std::string& source) override;

    // A new connection holding a copy of this database (":memory:" or a file path).
    sqlite3* CopyTo(const std::string& destination);

    sqlite3* Handle() const { return m_handle; }

    // Row id of the last row inserted on this connection (0 when none).
    int64_t LastInsertRowId() const { return m_handle ? sqlite3_last_insert_rowid(m_handle) : 0; }

    // Rows changed by the last insert, update or delete on this connection.
    int Changes() const { return m_handle ? sqlite3_changes(m_handle) : 0; }

    bool AutoTransaction = true;

    // Raises "[" + context + "]" + the connection's error text, nothing when there is none.
    // Given a failing return code it always raises, with the code's own text when the
    // connection holds no error of that code.
    void RaiseError(const std::string& context, int rc = SQLITE_OK) const;

private:
    void OpenConnection(const std::string& context);
    sqlite3* m_handle = nullptr;
};

class TMinTransaction_Sqlite3 : public TMinTransaction
{
public:
    explicit TMinTransaction_Sqlite3(TMinDatabase_Sqlite3* database);
    ~TMinTransaction_Sqlite3() override;

    bool InTransaction() const override { return m_inTransaction; }

    // Inside an open transaction this does nothing: the open work stays in it.
    void StartTransaction() override;
    // Rolls the savepoint back and ends it.
    void Rollback() override;
    void Commit() override;

protected:
    void Detach() override;

private:
    void QuickSql(const std::string& sql);
    std::string m_name;
    bool m_inTransaction = false;
};

class TMinQuery_Sqlite3 : public TMinQuery
{
public:
    explicit TMinQuery_Sqlite3(TMinDatabase_Sqlite3* database);
    ~TMinQuery_Sqlite3() override;

    bool IsActive() const override { return m_active; }

    bool IsPrepared() const override { return m_stmt != nullptr || m_preparedEmpty; }

    void Prepare() override;
    void Execute() override;
    void Open() override;
    void Close() override;
    bool Next() override;

protected:
    void Detach() override;

private:
    TMinDatabase_Sqlite3* Db() const;
    void BindParams();
    void ReadRow();
    void Finalize();
    void Rewind();
    [[noreturn]] void Fail(const std::string& context, int rc);

    sqlite3_stmt* m_stmt = nullptr;
    bool m_preparedEmpty = false; // the text held no statement
    bool m_firstRowPending = false;
    bool m_atEnd = false; // the result ran out
    bool m_active = false;
};
