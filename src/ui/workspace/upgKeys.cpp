/*
 * Configures the shared records page for keys: the key page's object names, a TKeysGrid as the
 * list, and the current key's id and version as the current record. The picture is the shown key
 * drawn by the project's system type and cropped by DrawOn.
 */
#include "ui/workspace/upgKeys.h"

#include "core/engine/uSystemType.h"
#include "ui/workspace/uKeysGrid.h"

namespace {

constexpr TRecordPageNames kKeysPage{
    .Form = "pgKeys",
    .Locks = false,
    .PicturePanel = "_pnlRight",
    .Picture = "imgKey",
    .ButtonPanel = nullptr,
    .ListPanel = "_pnlLeft",
    .GridPanel = "_pnlGrid",
    .Splitter = "_Splitter1",
    .JobPanel = "_pnlJobDetails",
    .InsertAction = "actInsertKey",
    .DeleteAction = "actDeleteKey",
    .ImportAction = "actImportKeysCSV",
};

} // namespace

TpgKeys::TpgKeys(QWidget* parent)
    : TpgRecords(parent, kKeysPage)
{
    InitializeForm();
}

TKeysGrid* TpgKeys::KeysGrid() const
{
    // The cast relies on the grid being the TKeysGrid that CreateGrid below returns.
    return static_cast<TKeysGrid*>(Grid());
}

TRecordGrid* TpgKeys::CreateGrid(QWidget* parent)
{
    return new TKeysGrid(parent);
}

bool TpgKeys::CurrentRecord(int64_t& id, int64_t& version) const
{
    const RKey* key = KeysGrid() ? KeysGrid()->CurrentKey() : nullptr;
    if (!key)
        return false;
    id = key->key_id;
    // The shared page allows deleting only when this version is 0 or less, and allows ordering
    // only when it is above 0.
    version = key->key_version;
    return true;
}

QImage TpgKeys::DrawPicture() const
{
    // The key on a white 600 x 400 picture.
    const auto* shown = KeysGrid() ? KeysGrid()->ShownKey() : nullptr;
    // DrawKey may shrink the used rectangle; DrawOn crops the picture to it.
    return DrawOn(600, 400, [shown](TSystemType& type, TCanvas& canvas, TRect& used) {
        type.DrawKey(canvas, shown, used);
    });
}
