#pragma once

#include "core/common/TumbralTypes.h"
#include "core/workspace/uRecordPageModel.h"

#include <optional>

// The Keys page's list: number, description and cuts (in display order) of every listed key.
// Number and description may always be edited, the cuts only while the key is not frozen in a
// release. Cuts are coloured by the key's version: typed by hand blue, new or changed green,
// released black.
class TKeysPageModel : public TRecordPageModel
{
public:
    explicit TKeysPageModel(TFileSource file);
    explicit TKeysPageModel(TTumbralFile& file);

    PKey KeyAt(int row) const;
    // The key as the page shows it: the pending copy while an edit of it is open, else the key.
    const RKey* Shown(const RKey* key) const;

    std::string HeaderPhrase(int col) const override;
    std::string CellText(int row, int col) const override;
    TColor CellColour(int row, int col, bool& systemGrey) const override;
    int64_t Version(int row) const override;

    bool CanEdit(int row, int col) const override;
    std::string EditText(int row, int col) const override;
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
    // The key with the text applied, or the reason the text is refused.
    TCellCheck Apply(const RKey& key, int col, const std::string& text, RKey& changed) const;

    std::optional<RKey> m_pending;
};

// The font colour of a key's cuts by its version.
TColor KeyCutsColour(int64_t version);
