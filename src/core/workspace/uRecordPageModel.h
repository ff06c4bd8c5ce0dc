#pragma once

#include "core/common/uCanvas.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TTumbralFile;

// What a text typed into a cell would do.
struct TCellCheck
{
    bool Valid = true;
    // Why an invalid text is refused, in words (translated); empty when valid.
    std::string Problem;
    // The record as the page shows it (its picture) changed with this text.
    bool ShownChanged = false;
};

// A number typed for a key or a lock (already cleaned): refused when empty, with control
// characters inside, or in use by another record of the kind; the problem names the phrase's
// reason.
TCellCheck CheckRecordNumber(const std::string& number,
                             bool inUseByOther,
                             const char* requiredPhrase,
                             const char* controlsPhrase,
                             const char* inUsePhrase);

// Columns of the Keys and Locks grids: the handle for dragging rows, the number, the description
// and the kind's own column (the cuts of a key, the part number of a cylinder's hardware).
enum TListColumn
{
    lcHandle = 0,
    lcNumber = 1,
    lcDescription = 2,
    lcThird = 3,
    kListColumnCount = 4
};

// One item of a cell's pick list: what the list shows and the value its editor hands back.
struct TEditChoice
{
    std::string Caption;
    std::string Value;
};

// The Keys or Locks page without a display: which records are listed (the search), what each
// cell shows, which cells may be edited and what a typed text does, and the commands that
// insert, delete and reorder records. The grid paints from it and forwards the user's actions.
//
// Records are listed by id and found again on use, so a record deleted elsewhere (the key
// matrix, an import) simply drops out. Rows are counted from 0 here; the grid's row 0 is its
// header.
//
// An edit in place is checked on every keystroke but written only when it is committed: the
// valid text so far is a pending change of a copy of the record (which the picture shows), so
// cancelling or ending with an invalid text leaves memory and file as they were.
class TRecordPageModel
{
public:
    // The project file is asked for on every use: a window's model outlives an exchange of the
    // program's project file object.
    using TFileSource = std::function<TTumbralFile&()>;
    explicit TRecordPageModel(TFileSource file);
    explicit TRecordPageModel(TTumbralFile& file);
    virtual ~TRecordPageModel() = default;
    TRecordPageModel(const TRecordPageModel&) = delete;
    TRecordPageModel& operator=(const TRecordPageModel&) = delete;

    TTumbralFile& File() const { return m_file(); }

    // Lists every record in order when the upper-cased text is empty, else those whose number
    // contains it or whose upper-cased description does. Drops a pending edit. Nothing is listed
    // without an open project.
    void SetFilter(const std::string& text);

    // Lists again with the last filter text.
    void Refresh() { SetFilter(m_filter); }

    const std::string& FilterText() const { return m_filter; }

    int Count() const { return static_cast<int>(m_ids.size()); }

    int64_t IdAt(int row) const;
    // The listed row of a record id, or -1.
    int RowOf(int64_t id) const;
    // The row's position in the full order of its kind, or -1 when the row lists nothing.
    int OrderPosition(int row) const;

    // The caption phrase of a column's header (empty for the handle).
    virtual std::string HeaderPhrase(int col) const = 0;
    virtual std::string CellText(int row, int col) const = 0;
    // The font colour of a cell; `systemGrey` asks for the desktop's grey-text colour instead.
    virtual TColor CellColour(int row, int col, bool& systemGrey) const;
    virtual int64_t Version(int row) const = 0;

    // In-place editing.
    virtual bool CanEdit(int row, int col) const;
    virtual std::string EditText(int row, int col) const = 0;
    // A pick list for the cell; empty for free text.
    virtual std::vector<TEditChoice> EditChoices(int row, int col) const;
    // Checks the editor's text. A valid one becomes the pending change of the row's record.
    virtual TCellCheck CheckEdit(int row, int col, const std::string& text) = 0;
    // Writes the text when it is valid (and differs); false when nothing was written. The
    // project file's refusals pass on as exceptions, the record left as it was.
    virtual bool CommitEdit(int row, int col, const std::string& text) = 0;
    // Drops the pending change.
    virtual void CancelEdit() = 0;

    int64_t PendingId() const { return m_pendingId; }

    // Moves the record listed at `from` to the order position of the record listed at `to`,
    // within the full order (so it works on a filtered list), then lists again. False when
    // nothing moved.
    bool Move(int from, int to);

    // Only records not frozen in a release (version 0 or below) may be deleted.
    bool CanDelete(int row) const;
    // Deletes the row's record with its assignments and lists again; false when refused.
    bool Delete(int row);

    // Inserts new records after the record listed at `row` (after the last of the order when
    // the row lists nothing), then empties the filter and lists all. The id of the last new
    // record, or 0 when the list of numbers is empty.
    int64_t Insert(int row, const std::vector<std::string>& numbers);

protected:
    // The kind's parts of the project file.
    virtual int KindCount() const = 0;
    // The ids the project file's search finds for the text, in order.
    virtual std::vector<int64_t> FilteredIds(const std::string& text) const = 0;
    virtual int OrderPositionOf(int64_t id) const = 0;
    virtual void MoveInOrder(int from, int to) = 0;
    virtual void DeleteRecord(int64_t id) = 0;
    virtual int64_t InsertRecords(int position, const std::vector<std::string>& numbers) = 0;

    // The pending record: its id (0 for none) is kept here, its copy by the kind.
    void SetPendingId(int64_t id) { m_pendingId = id; }

private:
    TFileSource m_file;
    std::string m_filter;
    std::vector<int64_t> m_ids;
    int64_t m_pendingId = 0;
};

// The position of a record in its order index (the index is sorted by order value, and several
// records may share one after an import). -1 when it is not there.
template <class R>
int PositionInOrder(const std::vector<R*>& byOrder, int32_t R::*order, const R* record)
{
    if (!record)
        return -1;
    size_t low = 0, high = byOrder.size();
    while (low < high) {
        const size_t mid = (low + high) / 2;
        if (byOrder[mid]->*order < record->*order)
            low = mid + 1;
        else
            high = mid;
    }
    for (size_t i = low; i < byOrder.size() && byOrder[i]->*order == record->*order; ++i)
        if (byOrder[i] == record)
            return static_cast<int>(i);
    // Not found where its order says: look everywhere rather than lose it.
    for (size_t i = 0; i < byOrder.size(); ++i)
        if (byOrder[i] == record)
            return static_cast<int>(i);
    return -1;
}
