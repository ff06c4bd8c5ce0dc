/*
 * Configures the shared records page for locks. It supplies the lock page's object names, a
 * separate button panel, and no extra grid panel. The list is a TLocksGrid, and the current lock's
 * id and version serve as the current record. The picture shows the pin stacks of the shown lock.
 */
#include "ui/workspace/upgLocks.h"

#include "core/engine/uSystemType.h"
#include "ui/workspace/uLocksGrid.h"

namespace {

constexpr TRecordPageNames kLocksPage{
    .Form = "pgLocks",
    .Locks = true,
    .PicturePanel = "_pnlEdit",
    .Picture = "imgPins",
    .ButtonPanel = "_pnlButtons",
    .ListPanel = "_pnlLocks",
    .GridPanel = nullptr,
    .Splitter = "_Splitter",
    .JobPanel = "_pnlJobDetail",
    .InsertAction = "actInsertLock",
    .DeleteAction = "actDeleteLock",
    .ImportAction = "actImportLocksCSV",
};

} // namespace

TpgLocks::TpgLocks(QWidget* parent)
    : TpgRecords(parent, kLocksPage)
{
    InitializeForm();
}

TLocksGrid* TpgLocks::LocksGrid() const
{
    // The cast relies on the grid being the TLocksGrid that CreateGrid below returns.
    return static_cast<TLocksGrid*>(Grid());
}

TRecordGrid* TpgLocks::CreateGrid(QWidget* parent)
{
    return new TLocksGrid(parent);
}

bool TpgLocks::CurrentRecord(int64_t& id, int64_t& version) const
{
    const RLock* lock = LocksGrid() ? LocksGrid()->CurrentLock() : nullptr;
    if (!lock)
        return false;
    id = lock->lock_id;
    // The shared page allows deleting only when this version is 0 or less, and allows ordering
    // only when it is above 0.
    version = lock->lock_version;
    return true;
}

QImage TpgLocks::DrawPicture() const
{
    // The pin stacks on a white picture 400 wide and 600 high.
    const auto* shown = LocksGrid() ? LocksGrid()->ShownLock() : nullptr;
    // Taller than wide, unlike the key picture; DrawOn crops it to the rectangle DrawLockPins
    // leaves in used.
    return DrawOn(400, 600, [shown](TSystemType& type, TCanvas& canvas, TRect& used) {
        type.DrawLockPins(canvas, shown, used);
    });
}
