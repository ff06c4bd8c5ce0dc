/*
 * Implements the database, transaction and query interfaces over the SQLite C library. The
 * database owns one connection handle. Each transaction is a uniquely named savepoint on that
 * handle. Each query compiles one statement, binds m_params, steps it and copies result columns
 * into m_fields. Closing the database closes its queries and rolls back its transactions before
 * the handle goes, and whole-file copies use the online backup API with a bounded wait on busy or
 * locked steps.
 */
#include "core/storage/uMinSqlite3.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include <sys/stat.h>

namespace {

// The connection's error text when it belongs to the failing return code, else the text of
// the code itself: some routines (binding, backup steps) fail without setting the
// connection's error, which may then be empty or left from an earlier failure.
std::string ErrorTextOr(sqlite3* db, int rc)
{
    // Primary codes (low byte) are compared, so an extended code such as 517 still matches a
    // connection code of 5; otherwise the text is "(rc)" plus sqlite3_errstr.
    if (db && (sqlite3_errcode(db) & 0xFF) == (rc & 0xFF))
        return Sqlite3ErrorText(db);
    return "(" + std::to_string(rc) + ")" + sqlite3_errstr(rc);
}

// The backup gives up after this many busy or locked steps in a row (100 ms apart).
int g_backupBusyRetries = 300;

// Copies the whole main database of source into destination, 10 pages per step; with the default
// 300 retries, a lock lasting beyond about 30 seconds makes it fail. Error text is read from the
// destination handle.
void RunBackup(sqlite3* source, sqlite3* destination, const std::string& context)
{
    sqlite3_backup* b = sqlite3_backup_init(destination, "main", source, "main");
    if (!b)
        throw EMinDatabaseError("[" + context + "]" + ErrorTextOr(destination, SQLITE_ERROR));
    int retries = 0;
    for (;;) {
        int rc = sqlite3_backup_step(b, 10);
        if (rc == SQLITE_DONE)
            break;
        if (rc == SQLITE_OK) {
            // Progress resets the count, so only consecutive busy steps are limited.
            retries = 0;
            continue;
        }
        if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && ++retries <= g_backupBusyRetries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        // The backup object is finished before throwing; the step's code, not the finish result,
        // is reported.
        sqlite3_backup_finish(b);
        throw EMinDatabaseError("[" + context + "]" + ErrorTextOr(destination, rc));
    }
    int rc = sqlite3_backup_finish(b);
    if (rc != SQLITE_OK)
        throw EMinDatabaseError("[" + context + "]" + ErrorTextOr(destination, rc));
}

// ASCII case-insensitive, so ":MEMORY:" also names an in-memory database that needs no file.
bool IsMemoryName(const std::string& name)
{
    std::string lower;
    for (char c : name)
        lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    return lower == ":memory:";
}

bool PathExists(const std::string& name)
{
    struct stat st
    {};

    return stat(name.c_str(), &st) == 0;
}

// Atomic so transactions created on different threads still get distinct savepoint names.
std::atomic<unsigned> g_savepointCounter{0};

} // namespace

void SetBackupBusyRetries(int retries)
{
    // Negative counts become 0, which makes the first busy step fail.
    g_backupBusyRetries = retries < 0 ? 0 : retries;
}

std::string Sqlite3ErrorText(sqlite3* db)
{
    if (!db)
        return {};
    int code = sqlite3_errcode(db);
    // Code 0 yields an empty text, which RaiseError uses to tell a clean connection.
    if (code == 0)
        return {};
    return "(" + std::to_string(code) + ")" + sqlite3_errmsg(db);
}

TMinDatabase_Sqlite3::TMinDatabase_Sqlite3(sqlite3* existing)
    : m_handle(existing)
{}

TMinDatabase_Sqlite3::~TMinDatabase_Sqlite3()
{
    // Exceptions are swallowed because one leaving a destructor would terminate; the handle is
    // closed even if freeing failed.
    try {
        FreeQueries();
        FreeTransactions();
    } catch (...) {
    }
    if (m_handle) {
        sqlite3_close_v2(m_handle);
        m_handle = nullptr;
    }
}

void TMinDatabase_Sqlite3::RaiseError(const std::string& context, int rc) const
{
    // For success codes this throws only when the connection still reports an error; otherwise it
    // returns.
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) {
        std::string text = Sqlite3ErrorText(m_handle);
        if (!text.empty())
            throw EMinDatabaseError("[" + context + "]" + text);
        return;
    }
    throw EMinDatabaseError("[" + context + "]" + ErrorTextOr(m_handle, rc));
}

std::unique_ptr<TMinTransaction> TMinDatabase_Sqlite3::CreateTransaction()
{
    return std::make_unique<TMinTransaction_Sqlite3>(this);
}

std::unique_ptr<TMinQuery> TMinDatabase_Sqlite3::CreateQuery()
{
    return std::make_unique<TMinQuery_Sqlite3>(this);
}

void TMinDatabase_Sqlite3::OpenConnection(const std::string& context)
{
    sqlite3* h = nullptr;
    int rc = sqlite3_open(m_fileName.c_str(), &h);
    if (rc != SQLITE_OK) {
        // sqlite3_open can return a handle even on failure, so its text is read before that handle
        // is closed.
        std::string text = ErrorTextOr(h, rc);
        if (h)
            sqlite3_close_v2(h);
        m_handle = nullptr;
        throw EMinDatabaseError("[" + context + "]" + text);
    }
    m_handle = h;
}

void TMinDatabase_Sqlite3::Open()
{
    if (m_handle)
        return;
    // Without this check sqlite3_open would create the missing file.
    if (!IsMemoryName(m_fileName) && !PathExists(m_fileName))
        throw EMinDatabaseError("[TMinDatabase_Sqlite3.Open] File Not Found \"" + m_fileName
                                + "\"");
    OpenConnection("TMinDatabase_Sqlite3.Open");
}

void TMinDatabase_Sqlite3::CreateDatabase()
{
    // Closing first means even a refused call leaves the database closed; an in-memory name skips
    // the existence check.
    Close();
    if (!IsMemoryName(m_fileName) && PathExists(m_fileName))
        throw EMinDatabaseError("[TSqlite3Database.CreateDatabase]File Exits");
    OpenConnection("TSqlite3Database.Open");
}

void TMinDatabase_Sqlite3::Close()
{
    if (!m_handle)
        return;
    // Queries go first so their statements are finalized before the savepoints are rolled back; a
    // failing rollback does not stop the close.
    for (auto* q : Queries())
        q->Close();
    for (auto* t : Transactions()) {
        try {
            t->Rollback();
        } catch (...) {
        }
    }
    sqlite3_close_v2(m_handle);
    m_handle = nullptr;
}

void TMinDatabase_Sqlite3::DeleteDatabase()
{
    Close();
    if (!m_fileName.empty() && !IsMemoryName(m_fileName) && PathExists(m_fileName))
        std::remove(m_fileName.c_str());
}

// Returns a new connection to destination holding a copy of the open database; the caller owns it
// and must close it. On failure that connection is closed before the error is rethrown.
sqlite3* TMinDatabase_Sqlite3::CopyTo(const std::string& destination)
{
    if (!m_handle)
        throw EMinDatabaseError("[TMinDatabase_Sqlite3.CopyTo] Source Database Not Open");
    sqlite3* dest = nullptr;
    int rc = sqlite3_open(destination.c_str(), &dest);
    if (rc != SQLITE_OK) {
        std::string text = ErrorTextOr(dest, rc);
        if (dest)
            sqlite3_close_v2(dest);
        throw EMinDatabaseError("[TMinDatabase_Sqlite3.CopyTo]" + text);
    }
    try {
        RunBackup(m_handle, dest, "TSqlite3Database.CopyTo");
    } catch (...) {
        sqlite3_close_v2(dest);
        throw;
    }
    return dest;
}

namespace {

// Copies file to file through two fresh connections, apart from any connection this database
// holds; the fail lambda closes whatever is open and always throws.
void CopyFiles(const std::string& from, const std::string& to)
{
    sqlite3* src = nullptr;
    sqlite3* dst = nullptr;
    auto fail = [&](sqlite3* which, int rc) {
        std::string text = ErrorTextOr(which, rc);
        if (src)
            sqlite3_close_v2(src);
        if (dst)
            sqlite3_close_v2(dst);
        throw EMinDatabaseError("[TSqlite3Database.CopyDatabase]" + text);
    };
    // The source must exist: opening it must not create an empty database in its place.
    int rc = sqlite3_open_v2(from.c_str(), &src, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK)
        fail(src, rc);
    rc = sqlite3_open(to.c_str(), &dst);
    if (rc != SQLITE_OK)
        fail(dst, rc);
    try {
        RunBackup(src, dst, "TSqlite3Database.CopyDatabase");
    } catch (...) {
        sqlite3_close_v2(src);
        sqlite3_close_v2(dst);
        throw;
    }
    sqlite3_close_v2(src);
    sqlite3_close_v2(dst);
}

} // namespace

void TMinDatabase_Sqlite3::CopyDatabaseTo(const std::string& destination)
{
    // Reads the file named by m_fileName through its own connection, whether or not this database
    // is open.
    CopyFiles(m_fileName, destination);
}

void TMinDatabase_Sqlite3::CopyDatabaseFrom(const std::string& source)
{
    CopyFiles(source, m_fileName);
}

TMinTransaction_Sqlite3::TMinTransaction_Sqlite3(TMinDatabase_Sqlite3* database)
    : TMinTransaction(database)
{
    char buf[16];
    // Eight hex digits in single quotes, e.g. counter 26 gives '0000001A'; the quotes let SQLite
    // accept a name that may start with a digit.
    std::snprintf(buf, sizeof buf, "'%08X'", ++g_savepointCounter);
    m_name = buf;
}

TMinTransaction_Sqlite3::~TMinTransaction_Sqlite3()
{
    try {
        Rollback();
    } catch (...) {
    }
}

void TMinTransaction_Sqlite3::Detach()
{
    // With the flag false, later Rollback and Commit calls do nothing.
    m_inTransaction = false;
    TMinTransaction::Detach();
}

void TMinTransaction_Sqlite3::QuickSql(const std::string& sql)
{
    auto* db = static_cast<TMinDatabase_Sqlite3*>(m_database);
    if (!db || !db->Handle())
        throw EMinDatabaseError("[TSqlite3Transaction.QuickSql]Failed");
    char* err = nullptr;
    int rc = sqlite3_exec(db->Handle(), sql.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::string msg = err ? err : "Failed";
        sqlite3_free(err);
        throw EMinDatabaseError("[TSqlite3Transaction.QuickSql]" + msg);
    }
}

void TMinTransaction_Sqlite3::StartTransaction()
{
    if (m_inTransaction)
        return;
    // Outside a transaction a SAVEPOINT also begins one, and nesting lets several transaction
    // objects share the connection.
    QuickSql("SAVEPOINT " + m_name);
    m_inTransaction = true;
}

void TMinTransaction_Sqlite3::Rollback()
{
    if (!m_inTransaction)
        return;
    // Cleared first so a failing rollback is not tried again by the destructor.
    m_inTransaction = false;
    auto* db = static_cast<TMinDatabase_Sqlite3*>(m_database);
    if (!db || !db->Handle())
        return;
    // ROLLBACK TO undoes the changes but keeps the savepoint; RELEASE then removes it.
    QuickSql("ROLLBACK TO SAVEPOINT " + m_name);
    QuickSql("RELEASE " + m_name);
}

void TMinTransaction_Sqlite3::Commit()
{
    if (!m_inTransaction)
        return;
    QuickSql("RELEASE " + m_name);
    // Cleared only after RELEASE succeeds, so a failed commit can still be rolled back.
    m_inTransaction = false;
}

TMinQuery_Sqlite3::TMinQuery_Sqlite3(TMinDatabase_Sqlite3* database)
    : TMinQuery(database)
{}

TMinQuery_Sqlite3::~TMinQuery_Sqlite3()
{
    Finalize();
}

void TMinQuery_Sqlite3::Detach()
{
    // The statement is finalized while the connection still exists.
    Finalize();
    m_active = false;
    TMinQuery::Detach();
}

TMinDatabase_Sqlite3* TMinQuery_Sqlite3::Db() const
{
    CheckDatabase();
    return static_cast<TMinDatabase_Sqlite3*>(m_database);
}

void TMinQuery_Sqlite3::Rewind()
{
    // A statement that ran to its end (or holds an open result) takes no new bindings until it
    // is reset; the parameter values themselves are kept.
    sqlite3_reset(m_stmt);
    m_active = false;
    m_firstRowPending = false;
    m_atEnd = false;
}

void TMinQuery_Sqlite3::Finalize()
{
    if (m_stmt) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
    m_preparedEmpty = false;
}

void TMinQuery_Sqlite3::Fail(const std::string& context, int rc)
{
    // The text is taken before the statement goes, so nothing can overwrite it.
    std::string text = ErrorTextOr(Db()->Handle(), rc == SQLITE_OK ? SQLITE_ERROR : rc);
    // Close drops the statement, fields and parameters, so the query must be prepared again after
    // a failure.
    Close();
    throw EMinDatabaseError("[" + context + "]" + text);
}

void TMinQuery_Sqlite3::Prepare()
{
    // Close empties m_params, so parameter values set before Prepare are lost.
    Close();
    auto* db = Db();
    if (!db->Handle())
        throw EMinDatabaseError("[TSqlite3Query.Prepare](21)database is not open");
    TMinTransaction* t = GetTransaction();
    if (!t->InTransaction() && db->AutoTransaction)
        t->StartTransaction();
    // Length -1 reads up to the NUL; only the first statement of m_sql is compiled and the rest is
    // ignored.
    int rc = sqlite3_prepare_v2(db->Handle(), m_sql.c_str(), -1, &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        m_stmt = nullptr;
        Fail("TSqlite3Query.Prepare", rc);
    }
    if (!m_stmt) {
        // Only blanks or comments: nothing to run.
        m_preparedEmpty = true;
        return;
    }
    int n = sqlite3_bind_parameter_count(m_stmt);
    m_params.assign(n, TMinParam());
    for (int i = 0; i < n; ++i) {
        const char* name = sqlite3_bind_parameter_name(m_stmt, i + 1);
        std::string s = name ? name : "";
        // ":name" and "@name" become "name", "?3" becomes "3", and a bare "?" gets an empty name.
        if (s.size() > 1 && (s[0] == '$' || s[0] == ':' || s[0] == '?' || s[0] == '@'))
            s.erase(0, 1);
        else if (s == "?")
            s.clear();
        m_params[i].SetName(s);
    }
}

void TMinQuery_Sqlite3::BindParams()
{
    // SQLite parameter indexes start at 1, hence i + 1.
    for (int i = 0; i < ParamCount(); ++i) {
        const TMinParam& p = m_params[i];
        int rc;
        if (p.IsNull()) {
            rc = sqlite3_bind_null(m_stmt, i + 1);
        } else {
            switch (p.Kind()) {
            case TMinDataKind::Integer:
                rc = sqlite3_bind_int64(m_stmt, i + 1, p.IntegerValue());
                break;
            case TMinDataKind::Float:
                rc = sqlite3_bind_double(m_stmt, i + 1, p.RealValue());
                break;
            case TMinDataKind::Text:
            case TMinDataKind::UTF8Text:
                // SQLITE_TRANSIENT makes SQLite copy the bytes, so the parameter may change
                // afterwards.
                rc = sqlite3_bind_text(m_stmt,
                                       i + 1,
                                       p.TextValue().data(),
                                       static_cast<int>(p.TextValue().size()),
                                       SQLITE_TRANSIENT);
                break;
            case TMinDataKind::DateTime: {
                // Bound as text in the form YYYY-MM-DD HH:MM:SS; milliseconds are dropped.
                int y, m, d, h, n, s, ms;
                DecodeDateTime(p.RealValue(), y, m, d, h, n, s, ms);
                char buf[32];
                std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, h, n, s);
                rc = sqlite3_bind_text(m_stmt, i + 1, buf, -1, SQLITE_TRANSIENT);
                break;
            }
            default:
                rc = sqlite3_bind_null(m_stmt, i + 1);
                break;
            }
        }
        if (rc != SQLITE_OK)
            Fail("TMinQuery_Sqlite3.BindParams", rc);
    }
}

void TMinQuery_Sqlite3::Execute()
{
    if (!IsPrepared())
        Prepare();
    if (!m_stmt)
        return;
    Rewind();
    BindParams();
    // Only one step is taken: for a row-returning statement the first row is discarded.
    int rc = sqlite3_step(m_stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        Fail("TMinQuery_Sqlite3.Execute", rc);
    // The reset ends the run so the statement can execute again.
    rc = sqlite3_reset(m_stmt);
    if (rc != SQLITE_OK)
        Fail("TMinQuery_Sqlite3.Execute", rc);
}

void TMinQuery_Sqlite3::Open()
{
    if (!IsPrepared())
        Prepare();
    if (!m_stmt) {
        m_fields.clear();
        return;
    }
    Rewind();
    BindParams();
    int rc = sqlite3_step(m_stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        Fail("TSqlite3Query.Open", rc);
    // Column names are read after the first step, and the field list is rebuilt on every Open.
    int n = sqlite3_column_count(m_stmt);
    m_fields.assign(n, TMinField());
    for (int i = 0; i < n; ++i) {
        const char* name = sqlite3_column_name(m_stmt, i);
        m_fields[i].SetName(name ? name : "");
    }
    // The first row is read now so fields are valid right after Open, and the next Next returns it
    // without stepping; with no rows m_active stays false and Next returns false.
    if (rc == SQLITE_ROW) {
        ReadRow();
        m_firstRowPending = true;
        m_active = true;
    } else {
        m_firstRowPending = false;
    }
}

void TMinQuery_Sqlite3::ReadRow()
{
    // Text is stored as UTF-8, blobs as raw bytes through SetAsString, and SQL NULL as null; each
    // byte length is fetched after its pointer.
    for (int i = 0; i < FieldCount(); ++i) {
        TMinField& f = m_fields[i];
        switch (sqlite3_column_type(m_stmt, i)) {
        case SQLITE_INTEGER:
            f.SetAsInteger(sqlite3_column_int64(m_stmt, i));
            break;
        case SQLITE_FLOAT:
            f.SetAsFloat(sqlite3_column_double(m_stmt, i));
            break;
        case SQLITE_TEXT: {
            const unsigned char* t = sqlite3_column_text(m_stmt, i);
            int len = sqlite3_column_bytes(m_stmt, i);
            f.SetAsUTF8String(t ? std::string(reinterpret_cast<const char*>(t), len)
                                : std::string());
            break;
        }
        case SQLITE_BLOB: {
            const void* b = sqlite3_column_blob(m_stmt, i);
            int len = sqlite3_column_bytes(m_stmt, i);
            f.SetAsString(b ? std::string(static_cast<const char*>(b), len) : std::string());
            break;
        }
        default:
            f.SetNull();
            break;
        }
    }
}

bool TMinQuery_Sqlite3::Next()
{
    if (m_firstRowPending) {
        m_firstRowPending = false;
        return true;
    }
    // Stepping past the end would start the statement over.
    if (!m_active || !m_stmt || m_atEnd)
        return false;
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        ReadRow();
        return true;
    }
    if (rc != SQLITE_DONE)
        Fail("TSqlite3Query.Open", rc);
    m_atEnd = true;
    return false;
}

// Parameters are emptied too, so they must be set again after the next Prepare.
void TMinQuery_Sqlite3::Close()
{
    Finalize();
    m_fields.clear();
    m_params.clear();
    m_active = false;
    m_firstRowPending = false;
    m_atEnd = false;
}
