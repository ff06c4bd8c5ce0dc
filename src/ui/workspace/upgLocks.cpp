#include "ui/workspace/upgLocks.h"

#include "core/engine/uSystemType.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"
#include "ui/common/uQtPlatform.h"
#include "ui/workspace/uLocksGrid.h"

#include <QPainter>

#include <algorithm>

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
    version = lock->lock_version;
    return true;
}

QImage TpgLocks::DrawPicture() const
{
    // The pin stacks are drawn from the top-left corner of a white picture 400 wide and 600
    // high; what they used is kept.
    QImage image(400, 600, QImage::Format_ARGB32);
    image.fill(Qt::white);
    TRect used{0, 0, 10, 10};
    TTumbralFile& file = Global().ProjectFile();
    if (file.IsOpen() && file.GetSystemType()) {
        used = TRect{0, 0, image.width(), image.height()};
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(font());
        TQtCanvas canvas(painter, image.width(), image.height());
        file.GetSystemType()->DrawLockPins(
            canvas, LocksGrid() ? LocksGrid()->ShownLock() : nullptr, used);
    }
    return image.copy(0, 0, std::clamp(used.right, 0, 400), std::clamp(used.bottom, 0, 600));
}
