#pragma once

#include "core/common/TumbralTypes.h"

#include <cstdint>
#include <string>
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

// True when a text holds a character below U+0020 (line breaks, tabs and the like): such numbers
// would break every line-based listing and export.
bool HasControlCharacters(const std::string& text);
// The text with its control characters and backslashes written as \n, \r, \t, \\ or \xNN, to
// show such a text in a message.
std::string VisibleControls(const std::string& text);
