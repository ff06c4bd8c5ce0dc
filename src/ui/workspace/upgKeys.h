#pragma once

#include "ui/workspace/upgRecords.h"

class TKeysGrid;

// The Keys page: the project's keys in key order with search, in-place editing of number,
// description and cuts, reordering, insert and delete; the current key's picture, its quantity in
// a chosen open job and every stamped copy of it.
class TpgKeys : public TpgRecords
{
    Q_OBJECT

public:
    explicit TpgKeys(QWidget* parent = nullptr);

    TKeysGrid* KeysGrid() const;

protected:
    TRecordGrid* CreateGrid(QWidget* parent) override;
    bool CurrentRecord(int64_t& id, int64_t& version) const override;
    QImage DrawPicture() const override;
};
