/*
 * Holds what both record pages share: the ids the current filter found, lookups between rows and
 * ids, and the move, delete and insert commands. Each command drops a pending edit, calls the
 * kind's protected hook with a position in the full order, then lists again. The kind supplies
 * cells, editing and the file calls; CheckRecordNumber gives both kinds the same number check.
 */
#include "core/workspace/uRecordPageModel.h"

#include "core/common/TumbralTranslate.h"
#include "core/common/uTumbralException.h"
#include "core/storage/uRecordTraits.h"
#include "core/storage/uTumbralFile.h"

#include <algorithm>

TCellCheck CheckRecordNumber(const std::string& number,
                             bool inUseByOther,
                             const char* requiredPhrase,
                             const char* controlsPhrase,
                             const char* inUsePhrase)
{
    TCellCheck check;
    // The first broken rule wins: empty, then control characters, then in use. Valid is just
    // whether a problem was set.
    if (number.empty())
        check.Problem = Translate(requiredPhrase);
    else if (HasControlCharacters(number))
        check.Problem = TumbralFormat(Translate(controlsPhrase), {VisibleControls(number)});
    else if (inUseByOther)
        check.Problem = TumbralFormat(Translate(inUsePhrase), {number});
    check.Valid = check.Problem.empty();
    return check;
}

TRecordPageModel::TRecordPageModel(TFileSource file)
    : m_file(std::move(file))
{}

// The lambda holds a reference, so the file given here must outlive the model.
TRecordPageModel::TRecordPageModel(TTumbralFile& file)
    : m_file([&file]() -> TTumbralFile& { return file; })
{}

void TRecordPageModel::SetFilter(const std::string& text)
{
    // Dropped first because the rows it refers to are about to be listed again.
    CancelEdit();
    m_filter = text;
    m_ids.clear();
    if (File().IsOpen())
        m_ids = FilteredIds(text);
}

int64_t TRecordPageModel::IdAt(int row) const
{
    return row >= 0 && row < Count() ? m_ids[static_cast<size_t>(row)] : 0;
}

int TRecordPageModel::RowOf(int64_t id) const
{
    // The list is in order, not by id: a linear look, done once per selection.
    auto it = std::find(m_ids.begin(), m_ids.end(), id);
    return it == m_ids.end() ? -1 : static_cast<int>(it - m_ids.begin());
}

int TRecordPageModel::OrderPosition(int row) const
{
    if (row < 0 || row >= Count() || !File().IsOpen())
        return -1;
    return OrderPositionOf(m_ids[static_cast<size_t>(row)]);
}

TColor TRecordPageModel::CellColour(int, int, bool& systemGrey) const
{
    systemGrey = false;
    return kClBlack;
}

bool TRecordPageModel::CanEdit(int row, int col) const
{
    // The handle column is never editable, nor is a row outside the list or in a closed project,
    // since OrderPosition is -1 for those.
    return col >= lcNumber && col <= lcThird && OrderPosition(row) >= 0;
}

std::vector<TEditChoice> TRecordPageModel::EditChoices(int, int) const
{
    return {};
}

bool TRecordPageModel::Move(int from, int to)
{
    // Rows map to positions in the full order, so on a filtered list moving row 0 onto row 1 may
    // carry the record past records the filter hides.
    const int a = OrderPosition(from), b = OrderPosition(to);
    if (a < 0 || b < 0 || a == b)
        return false;
    CancelEdit();
    MoveInOrder(a, b);
    Refresh();
    return true;
}

bool TRecordPageModel::CanDelete(int row) const
{
    return OrderPosition(row) >= 0 && Version(row) <= 0;
}

bool TRecordPageModel::Delete(int row)
{
    if (!CanDelete(row))
        return false;
    CancelEdit();
    DeleteRecord(IdAt(row));
    Refresh();
    return true;
}

int64_t TRecordPageModel::Insert(int row, const std::vector<std::string>& numbers)
{
    if (numbers.empty() || !File().IsOpen())
        return 0;
    CancelEdit();
    // A row listing nothing gives -1, which becomes KindCount() - 1: with 5 records the new ones
    // go after position 4.
    const int position = OrderPosition(row);
    // The project file puts records after the last one for a position outside the order.
    const int64_t last = InsertRecords(position >= 0 ? position : KindCount() - 1, numbers);
    // The filter is emptied so the new records are listed even when the old text would not match
    // them.
    SetFilter({});
    return last;
}
