#pragma once

#include "core/common/TumbralTypes.h"
#include "ui/workspace/uRecordGrid.h"

class TLocksPageModel;

// The Locks page's grid: the project's cylinders in lock order (or those the search finds),
// their number, description and the part number of their hardware item (the default item's in
// grey). Number and description are edited in place, the hardware from a pick list; rows are
// dragged by their handle or moved with Ctrl+Up and Ctrl+Down.
class TLocksGrid : public TRecordGrid
{
    Q_OBJECT

public:
    explicit TLocksGrid(QWidget* parent);

    TLocksPageModel& Locks() const;

    // Makes the cylinder's row current; no row when it is not listed.
    void SelectLock(const RLock* lock);
    PLock CurrentLock() const;
    const RLock* ShownLock() const;
};
