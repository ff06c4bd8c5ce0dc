/*
 * Supplies the keys list page: cell texts and colours per row, which cells may be edited, and the
 * check-then-commit path for an edit. CheckEdit validates typed text through Apply and keeps the
 * result as a pending copy that Shown puts in place of the displayed key; CommitEdit drops that
 * copy, applies the text again to the stored key and writes the copy to the file. Cuts are shown
 * and typed in the system type's display order and stored in its own order, and a change of cuts
 * re-pins the locks of the key.
 */
#include "core/workspace/uKeysPageModel.h"

#include "core/common/TumbralTranslate.h"
#include "core/common/uTumbralException.h"
#include "core/engine/uSystemType.h"
#include "core/storage/uRecordTraits.h"
#include "core/storage/uTumbralFile.h"
#include "core/workspace/uKeyMatrixModel.h"
#include "core/workspace/uTypedCuts.h"

namespace {

// The type's minimum-pin warning is shown at most once per user action.
class TWarnOnce
{
public:
    explicit TWarnOnce(TSystemType* type)
        : m_type(type)
    {
        if (m_type)
            m_type->WarnMinPinViolation = true;
    }

    ~TWarnOnce()
    {
        if (m_type)
            m_type->WarnMinPinViolation = false;
    }

    TWarnOnce(const TWarnOnce&) = delete;
    TWarnOnce& operator=(const TWarnOnce&) = delete;

private:
    TSystemType* m_type;
};

std::string Phrase(const char* code, std::vector<std::string> args = {})
{
    return TumbralFormat(Translate(code), args);
}

bool SameContent(const RKey& a, const RKey& b)
{
    // Compares every field an edit can change, so CommitEdit skips the write when the edit leaves
    // all of them equal.
    return a.key_number == b.key_number && a.key_description == b.key_description
           && a.key_cuts == b.key_cuts && a.key_version == b.key_version;
}

} // namespace

TColor KeyCutsColour(int64_t version)
{
    // Negative versions (typed by hand) are blue, version 0 green and released black, the same
    // scheme as the matrix headers.
    if (version < 0)
        return RGBColor(0x00, 0x00, 0xFF);
    if (version == 0)
        return RGBColor(0x00, 0x80, 0x00);
    return kClBlack;
}

TKeysPageModel::TKeysPageModel(TTumbralFile& file)
    : TRecordPageModel(file)
{}

TKeysPageModel::TKeysPageModel(TFileSource file)
    : TRecordPageModel(std::move(file))
{}

PKey TKeysPageModel::KeyAt(int row) const
{
    const int64_t id = IdAt(row);
    // A row outside the list or a closed file gives null instead of a lookup.
    return row >= 0 && row < Count() && File().IsOpen() ? File().FindKey(id) : nullptr;
}

const RKey* TKeysPageModel::Shown(const RKey* key) const
{
    // While an edit is pending for this key, its checked but uncommitted copy is shown in place of
    // the stored record.
    if (key && m_pending && m_pending->key_id == key->key_id)
        return &*m_pending;
    return key;
}

std::string TKeysPageModel::HeaderPhrase(int col) const
{
    switch (col) {
    case lcNumber:
        return "colKeyNumber";
    case lcDescription:
        return "colKeyDescription";
    case lcThird:
        return "colKeyCuts";
    default:
        return {};
    }
}

std::string TKeysPageModel::CellText(int row, int col) const
{
    const RKey* key = KeyAt(row);
    if (!key)
        return {};
    switch (col) {
    case lcNumber:
        return key->key_number;
    case lcDescription:
        return key->key_description;
    case lcThird: {
        TSystemType* type = File().GetSystemType();
        return type ? type->DisplayOrder(key->key_cuts) : key->key_cuts;
    }
    default:
        return {};
    }
}

TColor TKeysPageModel::CellColour(int row, int col, bool& systemGrey) const
{
    systemGrey = false;
    const RKey* key = KeyAt(row);
    // Only the cuts column is coloured by version; systemGrey is always cleared here.
    return key && col == lcThird ? KeyCutsColour(key->key_version) : kClBlack;
}

int64_t TKeysPageModel::Version(int row) const
{
    const RKey* key = KeyAt(row);
    return key ? key->key_version : 0;
}

bool TKeysPageModel::CanEdit(int row, int col) const
{
    const RKey* key = KeyAt(row);
    if (!key || col < lcNumber || col > lcThird)
        return false;
    // Keys frozen in a release keep their cuts.
    return col != lcThird || key->key_version <= 0;
}

std::string TKeysPageModel::EditText(int row, int col) const
{
    return CellText(row, col);
}

TCellCheck
TKeysPageModel::Apply(const RKey& key, int col, const std::string& text, RKey& changed) const
{
    // changed starts as a full copy of key, so only the edited column can differ and the stored
    // key itself is not modified.
    changed = key;
    TCellCheck check;
    switch (col) {
    case lcNumber: {
        const std::string number = CleanNumberText(text);
        // A number held by a different key is a conflict; finding the key itself is not, so
        // re-entering its own number passes.
        PKey owner = number.empty() ? nullptr : File().FindKeyByNumber(number);
        check = CheckRecordNumber(number,
                                  owner && owner->key_id != key.key_id,
                                  "Error_KeyNumberRequired",
                                  "Error_KeyNumberControlChars",
                                  "Error_KeyNumberInUse");
        if (check.Valid)
            changed.key_number = number;
        break;
    }
    case lcDescription:
        changed.key_description = text;
        break;
    case lcThird: {
        TSystemType* type = File().GetSystemType();
        const std::string typed = TrimmedText(text);
        // Without a type, or for a released key, cuts are refused; the problem text stays empty
        // when there is no type.
        if (!type || key.key_version > 0) {
            check.Valid = false;
            check.Problem = type ? Phrase("Cuts_Released") : std::string();
            break;
        }
        const std::string cuts = type->DisplayOrder(typed);
        if (!cuts.empty() && !type->ValidateKeyCuts(cuts)) {
            check.Valid = false;
            check.Problem = TypedCutsProblem(File(), &key, typed);
            break;
        }
        // The version moves only when the cuts differ: emptied gives 0, new cuts give -1; retyping
        // identical cuts leaves both fields as they were.
        if (cuts != key.key_cuts) {
            changed.key_version = cuts.empty() ? 0 : -1;
            changed.key_cuts = cuts;
        }
        break;
    }
    default:
        check.Valid = false;
        break;
    }
    return check;
}

TCellCheck TKeysPageModel::CheckEdit(int row, int col, const std::string& text)
{
    const RKey* key = KeyAt(row);
    // Cells that cannot be edited give an invalid check with its other fields empty.
    if (!key || !CanEdit(row, col))
        return {false, {}, false};
    const RKey* before = Shown(key);
    // Taken from what is shown now (a pending copy or the stored key), while Apply works from the
    // stored key; so retyping the cuts already pending gives ShownChanged false and the view need
    // not redraw.
    const std::string shownCuts = before->key_cuts;
    const int64_t shownVersion = before->key_version;
    RKey changed;
    TCellCheck check = Apply(*key, col, text, changed);
    if (!check.Valid)
        return check;
    m_pending = changed;
    SetPendingId(key->key_id);
    check.ShownChanged = changed.key_cuts != shownCuts || changed.key_version != shownVersion;
    return check;
}

bool TKeysPageModel::CommitEdit(int row, int col, const std::string& text)
{
    PKey key = KeyAt(row);
    // The pending copy is dropped first, so even a refused commit leaves the row showing the
    // stored key.
    CancelEdit();
    if (!key || !CanEdit(row, col))
        return false;
    RKey changed;
    // An invalid result, or an edit that changes no field, writes nothing and returns false.
    if (!Apply(*key, col, text, changed).Valid || SameContent(changed, *key))
        return false;
    // Compared before the write, while key still holds the stored cuts.
    const bool cutsChanged = changed.key_cuts != key->key_cuts;
    // Written from the copy: a refusal of the project file leaves the key in memory unchanged.
    File().UpdateKey(changed);
    // Only new cuts change what the key's locks need; a released key's locks stay as released.
    if (cutsChanged) {
        if (TSystemType* type = File().GetSystemType()) {
            TWarnOnce warn(type);
            type->UpdateLocksOfKey(key, true, true);
        }
    }
    return true;
}

void TKeysPageModel::CancelEdit()
{
    m_pending.reset();
    SetPendingId(0);
}

int TKeysPageModel::KindCount() const
{
    return File().KeyCount();
}

std::vector<int64_t> TKeysPageModel::FilteredIds(const std::string& text) const
{
    std::vector<int64_t> ids;
    for (const auto* r : File().FilterKeys(text))
        ids.push_back(r->key_id);
    return ids;
}

int TKeysPageModel::OrderPositionOf(int64_t id) const
{
    return PositionInOrder(File().KeysByOrder(), &RKey::key_order, File().FindKey(id));
}

void TKeysPageModel::MoveInOrder(int from, int to)
{
    File().MoveKey(from, to);
}

void TKeysPageModel::DeleteRecord(int64_t id)
{
    // The locks it opened are pinned again without it.
    DeleteMatrixKey(File(), File().FindKey(id));
}

int64_t TKeysPageModel::InsertRecords(int position, const std::vector<std::string>& numbers)
{
    // The id of the last inserted key, or 0 when InsertKeys gives null.
    PKey last = File().InsertKeys(position, numbers);
    return last ? last->key_id : 0;
}
