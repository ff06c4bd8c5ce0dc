#pragma once

#include "core/common/TumbralTypes.h"
#include "core/workspace/uRecordPageModel.h"

#include <optional>

// The Locks page's list: number, description and the part number of every listed cylinder's
// hardware item (its own, or the project's default in grey when it has none). Number,
// description and hardware are edited in place; the hardware from a pick list led by the
// default.
class TLocksPageModel : public TRecordPageModel
{
public:
    explicit TLocksPageModel(TFileSource file);
    explicit TLocksPageModel(TTumbralFile& file);

    PLock LockAt(int row) const;
    // The cylinder as the page shows it: the pending copy while an edit of it is open.
    const RLock* Shown(const RLock* lock) const;

    std::string HeaderPhrase(int col) const override;
    std::string CellText(int row, int col) const override;
    TColor CellColour(int row, int col, bool& systemGrey) const override;
    int64_t Version(int row) const override;

    std::string EditText(int row, int col) const override;
    std::vector<TEditChoice> EditChoices(int row, int col) const override;
    TCellCheck CheckEdit(int row, int col, const std::string& text) override;
    bool CommitEdit(int row, int col, const std::string& text) override;
    void CancelEdit() override;

protected:
    int KindCount() const override;
    std::vector<int64_t> FilteredIds(const std::string& text) const override;
    int OrderPositionOf(int64_t id) const override;
    void MoveInOrder(int from, int to) override;
    void DeleteRecord(int64_t id) override;
    int64_t InsertRecords(int position, const std::vector<std::string>& numbers) override;

private:
    TCellCheck Apply(const RLock& lock, int col, const std::string& text, RLock& changed) const;

    std::optional<RLock> m_pending;
};

// The part number shown for a cylinder: its own hardware item's, or the default item's when it
// names none (`isDefault` then set). Empty when there is no such item.
std::string LockPartNumber(const TTumbralFile& file, const RLock& lock, bool& isDefault);
