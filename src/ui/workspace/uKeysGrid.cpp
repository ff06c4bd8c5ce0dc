/*
 * Gives the shared record grid a keys page model that reaches the global project file through a
 * lambda on each call, and maps key records to grid rows and back.
 */
#include "ui/workspace/uKeysGrid.h"

#include "core/shell/uGlobal.h"
#include "core/workspace/uKeysPageModel.h"

TKeysGrid::TKeysGrid(QWidget* parent)
    : TRecordGrid(
        parent,
        std::make_unique<TKeysPageModel>([]() -> TTumbralFile& { return Global().ProjectFile(); }),
        true)
{
    setObjectName("_KeysGrid");
}

TKeysPageModel& TKeysGrid::Keys() const
{
    return static_cast<TKeysPageModel&>(PageModel());
}

void TKeysGrid::SelectKey(const RKey* key)
{
    // The model's listed rows count from 0 and the grid's rows from 1, hence the + 1.
    const int row = key ? Keys().RowOf(key->key_id) : -1;
    if (row < 0 || !SelectRow(row + 1, lcDescription))
        setCurrentIndex({});
}

PKey TKeysGrid::CurrentKey() const
{
    return Keys().KeyAt(CurrentListedRow());
}

const RKey* TKeysGrid::ShownKey() const
{
    return Keys().Shown(CurrentKey());
}
