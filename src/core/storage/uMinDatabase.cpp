/*
 * Provides a small database layer: TMinData holds one value of a given kind and converts it to
 * integer, float, date or text on read, with a text date reader beside it. Each TMinQuery and
 * TMinTransaction registers itself with its TMinDatabase by raw pointer on construction and
 * unregisters on destruction. When the database is destroyed or frees them, it detaches the
 * survivors so that their later destructors do not call back. The default transaction is created
 * on first use and owned by the database unless SetDefaultTransaction points elsewhere.
 */
#include "core/storage/uMinDatabase.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Every byte up to and including space counts as blank, control characters included. Bytes of 0x80
// and above are kept because of the unsigned cast.
std::string Trimmed(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return s.substr(b, e - b);
}

// Surrounding blanks are allowed, and one leading '+' is skipped because from_chars refuses it.
// The whole rest must be consumed, so "12abc" and "1 2" fail, and a value outside int64_t fails
// with an out-of-range error.
bool ParseInt(const std::string& text, int64_t& value)
{
    std::string s = Trimmed(text);
    if (s.empty())
        return false;
    const char* b = s.data();
    const char* e = b + s.size();
    if (*b == '+')
        ++b;
    auto r = std::from_chars(b, e, value);
    return r.ec == std::errc() && r.ptr == e;
}

bool ParseFloat(const std::string& text, double& value)
{
    std::string s = Trimmed(text);
    if (s.empty())
        return false;
    const char* b = s.data();
    const char* e = b + s.size();
    if (*b == '+')
        ++b;
    auto r = std::from_chars(b, e, value);
    return r.ec == std::errc() && r.ptr == e;
}

std::string FloatText(double v)
{
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Zero-padded year-month-day hour:minute:second; milliseconds are dropped.
std::string DateTimeText(TDateTime v)
{
    int y, m, d, h, n, s, ms;
    DecodeDateTime(v, y, m, d, h, n, s, ms);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, h, n, s);
    return buf;
}

// Truncates toward zero; values beyond the 64-bit range stop at its ends, NaN reads as 0.
int64_t RealToInteger(double v)
{
    if (std::isnan(v))
        return 0;
    // 9223372036854775807.0 rounds to 2^63 as a double, so every v of 2^63 or more is clamped,
    // where the cast would be undefined. For example, 3.9 gives 3 and -3.9 gives -3.
    if (v >= 9223372036854775807.0)
        return std::numeric_limits<int64_t>::max();
    if (v <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(std::trunc(v));
}

// Only ASCII A-Z is folded to lower case (by adding 32). Other bytes, UTF-8 included, must match
// exactly.
bool SameTextAscii(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

// Strips a leading "[...]" tag, then spaces, then a "(digits)" group. For example, "[X] (42) msg"
// gives " msg", with the space after ')' kept. An empty "()" is also stripped, since all_of holds
// on no characters.
std::string PlainErrorText(const std::string& what)
{
    size_t start = 0;
    if (what.starts_with('[')) {
        size_t close = what.find(']');
        if (close != std::string::npos)
            start = close + 1;
    }
    while (start < what.size() && what[start] == ' ')
        ++start;
    if (start < what.size() && what[start] == '(') {
        size_t close = what.find(')', start);
        if (close != std::string::npos
            && std::all_of(what.begin() + static_cast<long>(start) + 1,
                           what.begin() + static_cast<long>(close),
                           [](char c) { return c >= '0' && c <= '9'; }))
            start = close + 1;
    }
    return what.substr(start);
}

// Resets every value slot and the null flag but leaves m_kind, which each setter assigns
// afterwards.
void TMinData::ClearSlots()
{
    m_text.clear();
    m_utf8.clear();
    m_int = 0;
    m_real = 0;
    m_null = false;
}

void TMinData::SetAsInteger(int64_t value)
{
    // Clearing first means text left from an earlier kind cannot leak into a later read, and it
    // also ends a null state.
    ClearSlots();
    m_int = value;
    m_kind = TMinDataKind::Integer;
}

void TMinData::SetAsFloat(double value)
{
    ClearSlots();
    m_real = value;
    m_kind = TMinDataKind::Float;
}

void TMinData::SetAsDateTime(TDateTime value)
{
    ClearSlots();
    m_real = value;
    m_kind = TMinDataKind::DateTime;
}

void TMinData::SetAsString(const std::string& value)
{
    ClearSlots();
    m_text = value;
    m_kind = TMinDataKind::Text;
}

void TMinData::SetAsUTF8String(const std::string& value)
{
    ClearSlots();
    m_utf8 = value;
    m_kind = TMinDataKind::UTF8Text;
}

// Kind and numeric slots are kept, but every getter tests m_null first, so they stay hidden until
// a setter clears the flag.
void TMinData::SetNull()
{
    m_text.clear();
    m_utf8.clear();
    m_null = true;
}

// Null gives 0, and floats and dates are truncated through RealToInteger. Text must be a whole
// integer: " 42 " gives 42, while "4.2" or "x" gives 0.
int64_t TMinData::AsInteger() const
{
    if (m_null)
        return 0;
    switch (m_kind) {
    case TMinDataKind::Integer:
        return m_int;
    case TMinDataKind::Float:
    case TMinDataKind::DateTime:
        return RealToInteger(m_real);
    case TMinDataKind::Text:
    case TMinDataKind::UTF8Text: {
        int64_t v = 0;
        return ParseInt(TextValue(), v) ? v : 0;
    }
    default:
        return 0;
    }
}

double TMinData::AsFloat() const
{
    if (m_null)
        return 0.0;
    switch (m_kind) {
    case TMinDataKind::Integer:
        return static_cast<double>(m_int);
    case TMinDataKind::Float:
    case TMinDataKind::DateTime:
        // A date's value is returned as its stored number of days.
        return m_real;
    case TMinDataKind::Text:
    case TMinDataKind::UTF8Text: {
        double v = 0;
        return ParseFloat(TextValue(), v) ? v : 0.0;
    }
    default:
        return 0.0;
    }
}

TDateTime TMinData::AsDateTime() const
{
    // Numbers are days already; only a text is read as a date.
    if (!m_null && (m_kind == TMinDataKind::Text || m_kind == TMinDataKind::UTF8Text)) {
        TDateTime v = 0;
        // Text that TryReadDateText cannot read gives 0.0.
        return TryReadDateText(TextValue(), v) ? v : 0.0;
    }
    return AsFloat();
}

std::string TMinData::AsString() const
{
    if (m_null)
        return {};
    switch (m_kind) {
    case TMinDataKind::Integer:
        return std::to_string(m_int);
    case TMinDataKind::Float:
        return FloatText(m_real);
    case TMinDataKind::DateTime:
        return DateTimeText(m_real);
    case TMinDataKind::Text:
    case TMinDataKind::UTF8Text:
        return TextValue();
    default:
        return {};
    }
}

std::string TMinData::AsUTF8String() const
{
    // Gives the same text as AsString for every kind.
    return AsString();
}

bool TryReadDateText(const std::string& text, TDateTime& result)
{
    // Splits on space, ':', ',', '-', '.' and '/', and upper-cases ASCII letters so that month
    // names and AM/PM match in any case. At least three tokens are needed.
    std::vector<std::string> tokens;
    std::string cur;
    for (char c : text) {
        if (c == ' ' || c == ':' || c == ',' || c == '-' || c == '.' || c == '/') {
            if (!cur.empty())
                tokens.push_back(cur);
            cur.clear();
        } else {
            cur += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
        }
    }
    if (!cur.empty())
        tokens.push_back(cur);
    if (tokens.size() < 3)
        return false;

    auto asInt = [](const std::string& s, int& v) {
        if (s.empty())
            return false;
        auto r = std::from_chars(s.data(), s.data() + s.size(), v);
        return r.ec == std::errc() && r.ptr == s.data() + s.size();
    };

    // The first four-digit numeric token among the first three is the year. A year in the middle
    // is refused. With the year first the day is third; with the year last the day is first.
    int yearToken = -1, year = 0;
    for (int i = 0; i < 3; ++i) {
        int v;
        if (tokens[i].size() == 4 && asInt(tokens[i], v)) {
            yearToken = i;
            year = v;
            break;
        }
    }
    if (yearToken < 0 || yearToken == 1)
        return false;
    int day;
    if (!asInt(tokens[yearToken == 0 ? 2 : 0], day) || day < 1 || day > 31)
        return false;
    int month = 0;
    // The month is a number, or an English month name in full or its first three letters.
    if (!asInt(tokens[1], month)) {
        static const char* kMonths[] = {"JANUARY",
                                        "FEBRUARY",
                                        "MARCH",
                                        "APRIL",
                                        "MAY",
                                        "JUNE",
                                        "JULY",
                                        "AUGUST",
                                        "SEPTEMBER",
                                        "OCTOBER",
                                        "NOVEMBER",
                                        "DECEMBER"};
        month = 0;
        for (int m = 0; m < 12; ++m) {
            std::string full = kMonths[m];
            if (tokens[1] == full || tokens[1] == full.substr(0, 3)) {
                month = m + 1;
                break;
            }
        }
    }
    if (month < 1 || month > 12)
        return false;

    int hour = 0, minute = 0, second = 0, ms = 0;
    if (tokens.size() >= 4) {
        bool pm = false, am = false;
        for (size_t i = 3; i < tokens.size(); ++i) {
            // The first time token holding PM or AM loses that mark, so "3PM" becomes "3" and then
            // 15; 12 AM becomes 0 and 12 PM stays 12.
            auto p = tokens[i].find("PM");
            auto a = tokens[i].find("AM");
            if (p != std::string::npos || a != std::string::npos) {
                if (p != std::string::npos) {
                    pm = true;
                    tokens[i].erase(p, 2);
                } else {
                    am = true;
                    tokens[i].erase(a, 2);
                }
                break;
            }
        }
        // A part left empty by removing the AM/PM mark counts as absent.
        auto timePart = [&](size_t index, int& v) {
            if (index >= tokens.size() || tokens[index].empty()) {
                v = 0;
                return;
            }
            if (!asInt(tokens[index], v))
                v = 100;
        };
        timePart(3, hour);
        // Checked before the afternoon's 12 hours are added: a huge hour must not overflow.
        if (hour > 23)
            return false;
        if (pm && hour != 12)
            hour += 12;
        else if (am && hour == 12)
            hour = 0;
        timePart(4, minute);
        timePart(5, second);
        if (hour > 23 || minute > 59 || second > 59 || hour < 0 || minute < 0 || second < 0)
            return false;
        if (tokens.size() >= 7 && !tokens[6].empty()) {
            double frac = 0;
            // The seventh token is read as a fraction of a second: "5" gives 0.5 and 500 ms, while
            // "9996" rounds to 1000 and is capped at 999.
            std::string f = "0." + tokens[6];
            auto r = std::from_chars(f.data(), f.data() + f.size(), frac);
            if (r.ec != std::errc() || r.ptr != f.data() + f.size() || frac >= 1)
                return false;
            ms = static_cast<int>(std::lround(frac * 1000));
            if (ms > 999)
                ms = 999;
        }
    }
    return TryEncodeDateTime(year, month, day, hour, minute, second, ms, result);
}

TMinDatabase::~TMinDatabase()
{
    // Derived classes close their connection first; what is left here is only bookkeeping.
    for (auto it = m_queries.rbegin(); it != m_queries.rend(); ++it)
        (*it)->Detach();
    m_queries.clear();
    m_default = nullptr;
    // Held in a local until the body ends, so the owned default is destroyed only after every
    // transaction, itself included, has been detached.
    auto owned = std::move(m_ownedDefault);
    for (auto it = m_transactions.rbegin(); it != m_transactions.rend(); ++it)
        (*it)->Detach();
    m_transactions.clear();
}

TMinTransaction* TMinDatabase::GetDefaultTransaction()
{
    // Created only on first request. If SetDefaultTransaction cleared m_default, a later call
    // makes a new one and drops the earlier owned one.
    if (!m_default) {
        m_ownedDefault = CreateTransaction();
        m_default = m_ownedDefault.get();
    }
    return m_default;
}

void TMinDatabase::SetDefaultTransaction(TMinTransaction* transaction)
{
    // Not owned. m_ownedDefault keeps any transaction created earlier until it is replaced or
    // freed.
    m_default = transaction;
}

void TMinDatabase::FreeQueries()
{
    // Iterates over a copy so that the member list can change while queries are closed. Each query
    // is detached so its destructor leaves the database alone.
    auto list = m_queries;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        (*it)->Close();
        (*it)->Detach();
    }
    m_queries.clear();
}

void TMinDatabase::FreeTransactions()
{
    auto list = m_transactions;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        // Rollback errors are swallowed so every transaction is still handled. The owned default
        // is not detached: its destructor, run by reset below, unregisters itself.
        try {
            (*it)->Rollback();
        } catch (...) {
        }
        if (*it != m_ownedDefault.get())
            (*it)->Detach();
    }
    m_default = nullptr;
    m_ownedDefault.reset();
    m_transactions.clear();
}

void TMinDatabase::ExecSQL(const std::string& sql)
{
    auto q = CreateQuery();
    q->SetSQL(sql);
    q->Execute();
    // Commits whichever transaction GetTransaction picks for the new query.
    q->GetTransaction()->Commit();
    q->Close();
}

void TMinDatabase::Commit()
{
    // Never creates a default transaction; it commits only one that exists and is in a
    // transaction.
    if (m_default && m_default->InTransaction())
        m_default->Commit();
}

void TMinDatabase::UnregisterQuery(TMinQuery* q)
{
    // Removes every occurrence of the pointer.
    m_queries.erase(std::remove(m_queries.begin(), m_queries.end(), q), m_queries.end());
}

void TMinDatabase::UnregisterTransaction(TMinTransaction* t)
{
    m_transactions.erase(std::remove(m_transactions.begin(), m_transactions.end(), t),
                         m_transactions.end());
    // A transaction that is destroyed while set as the default is unset, so GetDefaultTransaction
    // will not hand out a stale pointer.
    if (m_default == t)
        m_default = nullptr;
}

TMinTransaction::TMinTransaction(TMinDatabase* database)
    : m_database(database)
{
    // A null database throws before anything is registered.
    if (!database)
        throw EMinDatabaseError("[TMinTransaction.Create] Invalid Database Object");
    database->RegisterTransaction(this);
}

TMinTransaction::~TMinTransaction()
{
    if (m_database)
        m_database->UnregisterTransaction(this);
}

void TMinTransaction::Detach()
{
    m_database = nullptr;
}

TMinQuery::TMinQuery(TMinDatabase* database)
    : m_database(database)
{
    if (!database)
        throw EMinDatabaseError("[TMinQuery.Create] Invalid Database Object");
    database->RegisterQuery(this);
}

TMinQuery::~TMinQuery()
{
    if (m_database)
        m_database->UnregisterQuery(this);
}

void TMinQuery::Detach()
{
    m_database = nullptr;
    // The transaction is cleared too, since it may belong to the database being released.
    m_transaction = nullptr;
}

void TMinQuery::CheckDatabase() const
{
    if (!m_database)
        throw EMinDatabaseError("[TMinQuery.Create] Invalid Database Object");
}

void TMinQuery::ClearFields()
{
    m_fields.clear();
}

void TMinQuery::ClearParams()
{
    m_params.clear();
}

TMinTransaction* TMinQuery::GetTransaction()
{
    CheckDatabase();
    // The query's own transaction if one is set, otherwise the database's default, created on
    // first use.
    return m_transaction ? m_transaction : m_database->GetDefaultTransaction();
}

void TMinQuery::SetTransaction(TMinTransaction* transaction)
{
    m_transaction = transaction;
}

std::string TMinQuery::GetSQL() const
{
    return m_sql;
}

void TMinQuery::SetSQL(const std::string& sql)
{
    // An active or prepared query is closed before its SQL changes.
    if (IsActive() || IsPrepared())
        Close();
    m_sql = sql;
}

TMinField& TMinQuery::GetField(int index)
{
    if (index < 0 || index >= FieldCount())
        throw EMinDatabaseError("[TMinQuery.GetField] Index out of range " + std::to_string(index));
    return m_fields[index];
}

TMinField& TMinQuery::GetFieldByName(const std::string& name)
{
    // Returns the first field whose name matches with ASCII case ignored, and throws if none does.
    for (auto& f : m_fields)
        if (SameTextAscii(f.Name(), name))
            return f;
    throw EMinDatabaseError("[TMinQuery.GetFieldByName]Field Not Fount \"" + name + "\"");
}

TMinParam& TMinQuery::GetParam(int index)
{
    if (index < 0 || index >= ParamCount())
        throw EMinDatabaseError("[TMinQuery.GetParam] Index out of range " + std::to_string(index));
    return m_params[index];
}

TMinParam& TMinQuery::GetParamByName(const std::string& name)
{
    // Same matching as GetFieldByName; the first match wins.
    for (auto& p : m_params)
        if (SameTextAscii(p.Name(), name))
            return p;
    throw EMinDatabaseError("[TMinQuery.GetParamByName] Param Not Found");
}

void TMinQuery::SetActive(bool active)
{
    // Acts only when the requested state differs, so opening an open query or closing a closed one
    // does nothing.
    if (active != IsActive()) {
        if (active)
            Open();
        else
            Close();
    }
}
