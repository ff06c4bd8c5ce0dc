#pragma once

#include "ui/workspace/upgRecords.h"

class TLocksGrid;

// The Locks page: the project's cylinders in lock order with search, in-place editing of number,
// description and hardware, reordering, insert and delete; the current cylinder's pin stacks, its
// quantity in a chosen open job and every stamped cylinder of it.
class TpgLocks : public TpgRecords
{
    Q_OBJECT

public:
    explicit TpgLocks(QWidget* parent = nullptr);

    TLocksGrid* LocksGrid() const;

protected:
    TRecordGrid* CreateGrid(QWidget* parent) override;
    bool CurrentRecord(int64_t& id, int64_t& version) const override;
    QImage DrawPicture() const override;
};
