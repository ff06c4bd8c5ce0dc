/*
 * Gives the shared record grid a locks page model that reaches the global project file through a
 * lambda, without the split cursor over the row handles, and maps cylinders to grid rows.
 */
#include "ui/workspace/uLocksGrid.h"

#include "core/shell/uGlobal.h"
#include "core/workspace/uLocksPageModel.h"

TLocksGrid::TLocksGrid(QWidget* parent)
    : TRecordGrid(
        parent,
        std::make_unique<TLocksPageModel>([]() -> TTumbralFile& { return Global().ProjectFile(); }),
        false)
{
    setObjectName("_LocksGrid");
}

TLocksPageModel& TLocksGrid::Locks() const
{
    return static_cast<TLocksPageModel&>(PageModel());
}

void TLocksGrid::SelectLock(const RLock* lock)
{
    const int row = lock ? Locks().RowOf(lock->lock_id) : -1;
    // A cylinder that is not listed, or a row the grid refuses, leaves no current cell.
    if (row < 0 || !SelectRow(row + 1, lcDescription))
        setCurrentIndex({});
}

PLock TLocksGrid::CurrentLock() const
{
    return Locks().LockAt(CurrentListedRow());
}

const RLock* TLocksGrid::ShownLock() const
{
    return Locks().Shown(CurrentLock());
}
