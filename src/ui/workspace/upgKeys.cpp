#include "ui/workspace/upgKeys.h"

#include "core/engine/uSystemType.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"
#include "ui/common/uQtPlatform.h"
#include "ui/workspace/uKeysGrid.h"

#include <QPainter>

#include <algorithm>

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
    version = key->key_version;
    return true;
}

QImage TpgKeys::DrawPicture() const
{
    // The key is drawn from the top-left corner of a white 600 x 400 picture; what it used is
    // kept.
    QImage image(600, 400, QImage::Format_ARGB32);
    image.fill(Qt::white);
    TRect used{0, 0, 10, 10};
    TTumbralFile& file = Global().ProjectFile();
    if (file.IsOpen() && file.GetSystemType()) {
        used = TRect{0, 0, image.width(), image.height()};
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(font());
        TQtCanvas canvas(painter, image.width(), image.height());
        file.GetSystemType()->DrawKey(canvas, KeysGrid() ? KeysGrid()->ShownKey() : nullptr, used);
    }
    return image.copy(0, 0, std::clamp(used.right, 0, 600), std::clamp(used.bottom, 0, 400));
}
