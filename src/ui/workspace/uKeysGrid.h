#pragma once

#include "core/common/TumbralTypes.h"
#include "ui/workspace/uRecordGrid.h"

class TKeysPageModel;

// The Keys page's grid: the project's keys in key order (or those the search finds), their
// number, description and cuts edited in place, rows dragged by their handle or moved with
// Ctrl+Up and Ctrl+Down. The split cursor over the handles shows that rows can be dragged.
class TKeysGrid : public TRecordGrid
{
    Q_OBJECT

public:
    explicit TKeysGrid(QWidget* parent);

    TKeysPageModel& Keys() const;

    // Makes the key's row current; no row when the key is not listed.
    void SelectKey(const RKey* key);
    PKey CurrentKey() const;
    // The current key as the page shows it: with the text being typed into its cells.
    const RKey* ShownKey() const;
};
