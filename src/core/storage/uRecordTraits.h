#pragma once

#include "core/common/TumbralTypes.h"
#include "core/storage/uMinDatabase.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

// One stored column of a record kind: its name and the record field that holds it. A column
// marked zeroIsNull writes 0 as NULL and reads NULL back as 0 (the lock's hardware: 0 means the
// project's default).
template <class R>
struct TRecordColumn
{
    const char* name;
    std::variant<std::string R::*, int32_t R::*, int64_t R::*> field;
    bool zeroIsNull = false;
};

// Binds a record's column to a statement parameter, and reads it back from a result field.
template <class R>
void BindRecordColumn(TMinParam& param, const TRecordColumn<R>& column, const R& record)
{
    std::visit(
        [&](auto member) {
            using T = std::remove_cvref_t<decltype(record.*member)>;
            if constexpr (std::is_same_v<T, std::string>)
                param.SetAsUTF8String(record.*member);
            else if (column.zeroIsNull && record.*member == 0)
                param.SetNull();
            else
                param.SetAsInteger(record.*member);
        },
        column.field);
}

template <class R>
void ReadRecordColumn(const TMinField& field, const TRecordColumn<R>& column, R& record)
{
    std::visit(
        [&](auto member) {
            using T = std::remove_cvref_t<decltype(record.*member)>;
            if constexpr (std::is_same_v<T, std::string>)
                record.*member = field.AsUTF8String();
            else
                record.*member = static_cast<T>(field.AsInteger());
        },
        column.field);
}

// The column names joined with ", ", and as many "?" marks joined with ",".
template <class R>
std::string RecordColumnNames(const std::vector<TRecordColumn<R>>& columns)
{
    std::string names;
    for (const auto& c : columns)
        names += (names.empty() ? "" : ", ") + std::string(c.name);
    return names;
}

template <class R>
std::string RecordColumnMarks(const std::vector<TRecordColumn<R>>& columns)
{
    std::string marks;
    for (size_t i = 0; i < columns.size(); ++i)
        marks += i ? ",?" : "?";
    return marks;
}

// Keys and locks are the same kind of record: a row of one table with an id the database gives,
// a number unique in the project, a display order and content columns. The shared storage code
// (TRecordTable) reads, indexes and writes them through one description per kind; the job lines
// and release rows to come describe themselves the same way.
template <class R>
struct TRecordKind
{
    const char* table;
    // The id, number and order: their columns and fields (the in-memory indexes use the fields).
    const char* idColumn;
    int64_t R::*id;
    const char* numberColumn;
    std::string R::*number;
    const char* orderColumn;
    int32_t R::*order;
    // The column of the release that last froze the record (0: never released).
    const char* versionColumn;
    // The columns written after the id, in the order of the statements.
    std::vector<TRecordColumn<R>> columns;
    // Phrases of the number checks, and the message of an insert that stored nothing.
    const char* numberRequired;
    const char* numberInUse;
    const char* numberHasControls;
    const char* insertFailed;
    // The field that names a record of this kind in a key-lock link (the column has its name).
    int64_t RKeyLock::*link;
};

// The traits types: the record type and its description.
struct TKeyTraits
{
    using TRecord = RKey;
    static const TRecordKind<RKey>& Kind();
};

struct TLockTraits
{
    using TRecord = RLock;
    static const TRecordKind<RLock>& Kind();
};

// The lines of a job, one kind per table pair: the line table ("job_keys") holds one row per job
// and project record with a copy of the record and the quantity; the detail table
// ("job_key_detail") one row per stamped instance. The job model (TTumbralJob) keeps both kinds
// through one implementation over these descriptions.
template <class R>
struct TJobLineKind
{
    const char* lineTable;
    // The column naming the project record, and the line's field for it.
    const char* itemColumn;
    int64_t R::*item;
    int32_t R::*order;
    int32_t R::*quantity;
    // The columns after job_id and the item column, in the order of the statements.
    std::vector<TRecordColumn<R>> columns;
    const char* detailTable;
    const char* detailIdColumn;
    // The project setting that chooses how new instances are stamped.
    const char* stampingSetting;
    // Whether the lines carry the hardware of their cylinders.
    bool hardware;
};

struct TJobKeyTraits
{
    using TRecord = RJobKey;
    using TItem = RKey;
    static constexpr bool kLocks = false;
    static const TJobLineKind<RJobKey>& Kind();
    // A line copied from the project record (quantity 0), and the record a line stands for, as the
    // system type's operations (drawing, totals, charts) take it.
    static RJobKey LineFromItem(const RKey& key);
    static RKey ItemFromLine(const RJobKey& line);
};

struct TJobLockTraits
{
    using TRecord = RJobLock;
    using TItem = RLock;
    static constexpr bool kLocks = true;
    static const TJobLineKind<RJobLock>& Kind();
    // The hardware is the lock's own (0 when it has none).
    static RJobLock LineFromItem(const RLock& lock);
    static RLock ItemFromLine(const RJobLock& line);
};

// True when a text holds a character below U+0020 (line breaks, tabs and the like): such numbers
// would break every line-based listing and export.
bool HasControlCharacters(const std::string& text);
// The text with its control characters and backslashes written as \n, \r, \t, \\ or \xNN, to
// show such a text in a message.
std::string VisibleControls(const std::string& text);

// The text in upper case: ASCII letters and the letters of the Latin-1, Latin Extended-A, Greek
// and Cyrillic blocks; everything else (and text that is not UTF-8) stays as it is.
std::string UpperCaseUtf8(const std::string& text);
// The text without blanks and control characters (DEL too) at both ends.
std::string TrimmedText(const std::string& text);
// A number as the pages take it from the user: upper-cased, with blanks and control characters
// removed at both ends.
std::string CleanNumberText(const std::string& text);
// The pages' search: the number contains the upper-cased filter, or the upper-cased description
// does; an empty filter matches everything.
bool MatchesFilter(const std::string& number,
                   const std::string& description,
                   const std::string& upperFilter);
