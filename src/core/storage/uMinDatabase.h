#pragma once

#include "core/common/uClock.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Errors of the SQL layer carry their context prefix in the message, for example
// "[TMinQuery.GetParamByName] Param Not Found".
class EMinDatabaseError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The words of a lower layer's error for a message to the user: without its context prefix
// ("[TSqlite3Query.Open]") and its SQLite code ("(1)").
std::string PlainErrorText(const std::string& what);

enum class TMinDataKind : int
{
    None = 0,
    Integer = 1,
    Float = 2,
    Text = 3,
    DateTime = 4,
    UTF8Text = 6,
};

// One value of a column or a parameter.
class TMinData
{
public:
    virtual ~TMinData() = default;

    int64_t AsInteger() const;
    double AsFloat() const;
    TDateTime AsDateTime() const;
    std::string AsString() const;
    std::string AsUTF8String() const;

    void SetAsInteger(int64_t value);
    void SetAsFloat(double value);
    void SetAsDateTime(TDateTime value);
    void SetAsString(const std::string& value);
    void SetAsUTF8String(const std::string& value);
    void SetNull();

    bool IsNull() const { return m_null; }

    TMinDataKind Kind() const { return m_kind; }

    const std::string& Name() const { return m_name; }

    void SetName(const std::string& name) { m_name = name; }

    // Raw slots, for the binding code.
    const std::string& TextValue() const
    {
        return m_kind == TMinDataKind::UTF8Text ? m_utf8 : m_text;
    }

    int64_t IntegerValue() const { return m_int; }

    double RealValue() const { return m_real; }

private:
    void ClearSlots();

    std::string m_text;
    std::string m_utf8;
    int64_t m_int = 0;
    double m_real = 0;
    TMinDataKind m_kind = TMinDataKind::None;
    bool m_null = true;
    std::string m_name;
};

class TMinField : public TMinData
{};

class TMinParam : public TMinData
{};

// Reads a date-time written as text ("2024-03-05 14:07:09", "5 Mar 2024 2:07 PM", ...).
bool TryReadDateText(const std::string& text, TDateTime& result);

class TMinQuery;
class TMinTransaction;

class TMinDatabase
{
public:
    TMinDatabase() = default;
    TMinDatabase(const TMinDatabase&) = delete;
    TMinDatabase& operator=(const TMinDatabase&) = delete;
    // Closes and detaches the queries and transactions still registered.
    virtual ~TMinDatabase();

    virtual TMinTransaction* GetDefaultTransaction();
    virtual void SetDefaultTransaction(TMinTransaction* transaction);
    // Closes every registered query (newest first) and detaches it from this database.
    virtual void FreeQueries();
    // Rolls back every registered transaction (newest first) and detaches it.
    virtual void FreeTransactions();
    virtual std::unique_ptr<TMinTransaction> CreateTransaction() = 0;
    virtual std::unique_ptr<TMinQuery> CreateQuery() = 0;
    virtual bool IsConnected() const = 0;
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual void CreateDatabase() = 0;
    virtual void DeleteDatabase() = 0;
    virtual void CopyDatabaseTo(const std::string& destination) = 0;
    virtual void CopyDatabaseFrom(const std::string& source) = 0;

    // Runs one statement and commits the query's transaction.
    void ExecSQL(const std::string& sql);

    const std::string& FileName() const { return m_fileName; }

    void SetFileName(const std::string& name) { m_fileName = name; }

    // Commits the default transaction when one is open.
    void Commit();

protected:
    friend class TMinQuery;
    friend class TMinTransaction;

    void RegisterQuery(TMinQuery* q) { m_queries.push_back(q); }

    void UnregisterQuery(TMinQuery* q);

    void RegisterTransaction(TMinTransaction* t) { m_transactions.push_back(t); }

    void UnregisterTransaction(TMinTransaction* t);

    const std::vector<TMinQuery*>& Queries() const { return m_queries; }

    const std::vector<TMinTransaction*>& Transactions() const { return m_transactions; }

    std::string m_fileName;

private:
    std::vector<TMinQuery*> m_queries;
    std::vector<TMinTransaction*> m_transactions;
    std::unique_ptr<TMinTransaction> m_ownedDefault;
    TMinTransaction* m_default = nullptr;
};

class TMinTransaction
{
public:
    explicit TMinTransaction(TMinDatabase* database);
    TMinTransaction(const TMinTransaction&) = delete;
    TMinTransaction& operator=(const TMinTransaction&) = delete;
    virtual ~TMinTransaction();

    virtual bool InTransaction() const = 0;
    virtual void StartTransaction() = 0;
    virtual void Rollback() = 0;
    virtual void Commit() = 0;

    TMinDatabase* Database() const { return m_database; }

protected:
    friend class TMinDatabase;
    // Called by the database when it goes away first.
    virtual void Detach();
    TMinDatabase* m_database;
};

class TMinQuery
{
public:
    explicit TMinQuery(TMinDatabase* database);
    TMinQuery(const TMinQuery&) = delete;
    TMinQuery& operator=(const TMinQuery&) = delete;
    virtual ~TMinQuery();

    virtual void ClearFields();
    virtual void ClearParams();
    virtual TMinTransaction* GetTransaction();
    virtual void SetTransaction(TMinTransaction* transaction);
    virtual std::string GetSQL() const;
    virtual void SetSQL(const std::string& sql);
    virtual bool IsActive() const = 0;
    virtual bool IsPrepared() const = 0;
    virtual void Prepare() = 0;
    virtual void Execute() = 0;
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual bool Next() = 0;

    int FieldCount() const { return static_cast<int>(m_fields.size()); }

    TMinField& GetField(int index);
    TMinField& GetFieldByName(const std::string& name);

    int ParamCount() const { return static_cast<int>(m_params.size()); }

    TMinParam& GetParam(int index);
    TMinParam& GetParamByName(const std::string& name);
    void SetActive(bool active);

    TMinDatabase* Database() const { return m_database; }

protected:
    friend class TMinDatabase;
    virtual void Detach();
    void CheckDatabase() const;

    std::vector<TMinField> m_fields;
    std::vector<TMinParam> m_params;
    TMinDatabase* m_database;
    TMinTransaction* m_transaction = nullptr;
    std::string m_sql;
};
