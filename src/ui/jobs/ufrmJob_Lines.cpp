// The job window's key and lock pages: the lines with their quantities and hardware, the
// pictures, the stamped instances, adding lines and the CSV export.
#include "core/common/TumbralTranslate.h"
#include "core/common/uFileNames.h"
#include "core/common/uPrompts.h"
#include "core/engine/uSystemType.h"
#include "core/jobs/uJobExport.h"
#include "core/jobs/uJobFormat.h"
#include "core/jobs/uJobLines.h"
#include "core/jobs/uTumbralJob.h"
#include "core/storage/uTumbralFile.h"
#include "ui/common/uErrorHandler.h"
#include "ui/common/uFileDialogs.h"
#include "ui/common/uQtPlatform.h"
#include "ui/jobs/ufrmJob.h"
#include "ui/jobs/ufrmJob_Widgets.h"
#include "ui/jobs/ufrmLookup.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QTableView>

#include <algorithm>

// Returns the id of the key or lock line at a grid row, or 0 when that row holds no line of the
// asked kind (row -1 from an empty selection, a row past the end, or a model of the other kind);
// every caller treats 0 as no line.
int64_t TfrmJob::LineIdAt(bool locks, int row) const
{
    if (locks) {
        PJobLock l = m_lockLines->LockAt(row);
        return l ? l->lock_id : 0;
    }
    PJobKey k = m_keyLines->KeyAt(row);
    return k ? k->key_id : 0;
}

// Draws the line's key, or the lock's pins, on a white canvas (600×400 for keys, 400×600 for
// locks) through the file's system type, then crops to the area the drawing reports. A null image
// comes back when the file is closed, the row has no line, the draw reports failure, or the area
// used is empty.
QImage TfrmJob::DrawLine(bool locks, int row) const
{
    TTumbralFile& file = m_job->File();
    TSystemType* type = file.IsOpen() ? file.GetSystemType() : nullptr;
    PJobKey key = locks ? nullptr : m_keyLines->KeyAt(row);
    PJobLock lock = locks ? m_lockLines->LockAt(row) : nullptr;
    if (!type || (!key && !lock))
        return {};
    const int width = locks ? 400 : 600, height = locks ? 600 : 400;
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::white);
    // Starts as the whole canvas; after the draw call, the crop below reads its right and bottom.
    TRect used{0, 0, width, height};
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QFont f = font();
        f.setPixelSize(16);
        painter.setFont(f);
        TQtCanvas canvas(painter, width, height);
        bool drawn = false;
        if (key) {
            const RKey record = KeyOfLine(*key);
            drawn = type->DrawKey(canvas, &record, used);
        } else {
            const RLock record = LockOfLine(*lock);
            drawn = type->DrawLockPins(canvas, &record, used);
        }
        // A failed draw gives no picture at all rather than a blank white one.
        if (!drawn)
            return {};
    }
    // Example: a key drawing that reports right 450 and bottom 300 is cropped to 450×300; a right
    // of 700 is clamped to 600, and a right of 0 or below gives a null image.
    const int w = std::clamp(used.right, 0, width), h = std::clamp(used.bottom, 0, height);
    if (w == 0 || h == 0)
        return {};
    return image.copy(0, 0, w, h);
}

void TfrmJob::KeyRowSelected()
{
    const int row = grdKeys->currentIndex().row();
    // Read before the new picture is set, since setting it resizes the picture widget.
    const int height = _pnlKeyDetails->height();
    imgKey->SetImage(DrawLine(false, row));
    // The details panel keeps at least its height, so the grid does not jump up and down.
    _pnlKeyDetails->setMinimumHeight(
        std::max(_pnlKeyDetails->minimumHeight(), std::min(height, imgKey->height())));
    ShowInstances(false);
}

// Redraws the pins of the current lock line, lets the panel's minimum width grow but never shrink,
// shows the line's hardware part number and description (both blank when there is no line or the
// hardware is not found), then reloads the instances grid.
void TfrmJob::LockRowSelected()
{
    const int row = grdLocks->currentIndex().row();
    imgPins->SetImage(DrawLine(true, row));
    _pnlLockDetails->setMinimumWidth(std::max(_pnlLockDetails->minimumWidth(), imgPins->width()));
    PJobLock line = m_lockLines->LockAt(row);
    PHardware hw = line ? m_job->File().FindHardware(line->hardware_id) : nullptr;
    _lblPartNumber->setText(hw ? QString::fromStdString(hw->part_number) : QString());
    _lblPartDescription->setText(hw ? QString::fromStdString(hw->part_description) : QString());
    ShowInstances(true);
}

// Loads the stamped copies of the selected key or lock line into its instances grid; the grid is
// emptied when no line is selected or the job's JobId is 0.
void TfrmJob::ShowInstances(bool locks)
{
    QTableView* grid = locks ? grdLocks : grdKeys;
    const int64_t id = LineIdAt(locks, grid->currentIndex().row());
    AIDCaptions list;
    if (id != 0 && m_job->JobId != 0)
        list = locks ? m_job->GetLockStampings(id) : m_job->GetKeyStampings(id);
    (locks ? m_lockInstances : m_keyInstances)->SetInstances(std::move(list));
}

// Runs on every keystroke in a quantity editor. The new quantity goes straight into the in-memory
// line, so the grid shows it at once, but the file write is only recorded as pending and happens
// when the edit ends or when another line of the same kind is changed.
void TfrmJob::QuantityTextChanged(bool locks, int row, const QString& text)
{
    if (m_filling)
        return;
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // Not a whole number: refused, the line keeps its quantity.
    if (!ok)
        return;
    // Negative numbers become 0, and surrounding spaces are trimmed first: "-5" gives 0, " 12 "
    // gives 12.
    const int32_t quantity = std::max(0, value);
    const int64_t id = LineIdAt(locks, row);
    if (id == 0)
        return;
    // A reference into the job's own line object, so the assignment below changes what the grid
    // shows. The line is not null here, because a row without a line gave id 0 above.
    int32_t& lineQuantity =
        locks ? m_lockLines->LockAt(row)->quantity : m_keyLines->KeyAt(row)->quantity;
    // Retyping the same value creates no pending write.
    if (quantity == lineQuantity)
        return;
    lineQuantity = quantity;
    TPending& pending = locks ? m_pendingLock : m_pendingKey;
    // A change of another line is written before this one takes its place.
    if (pending.LineId != 0 && pending.LineId != id)
        Guarded([this] { WritePendingQuantities(); });
    // Each kind holds only one pending change; further keystrokes on the same line overwrite it,
    // so typing "1" and then "12" leaves {id, 12}.
    pending = {id, quantity};
}

// Posted by the delegate once the quantity editor is gone. WritePendingQuantities writes the
// pending changes of both kinds, not just the one asked for.
void TfrmJob::QuantityEditFinished(bool locks)
{
    TPending& pending = locks ? m_pendingLock : m_pendingKey;
    if (pending.LineId == 0)
        return;
    Guarded([this] { WritePendingQuantities(); });
}

// Writes the pending key change and then the pending lock change. On success, every row showing
// that line and, if it is the selected line, its instances grid are refreshed from the file. On a
// failure, the line takes back the quantity stored in the file, the whole model is reset, and the
// error is rethrown so that the Guarded caller can report it.
void TfrmJob::WritePendingQuantities()
{
    TTumbralFile& file = m_job->File();
    for (bool locks : {false, true}) {
        TPending& pending = locks ? m_pendingLock : m_pendingKey;
        if (pending.LineId == 0)
            continue;
        // The change is copied and the pending slot cleared before the write, so a refused write
        // is never retried. If the key write throws, the loop ends before the lock change, and
        // that change stays pending.
        const TPending change = pending;
        pending = {};
        try {
            if (locks)
                TTumbralJob::SetLockQuantity(
                    file, m_job->JobId, change.LineId, change.Quantity, true);
            else
                TTumbralJob::SetKeyQuantity(
                    file, m_job->JobId, change.LineId, change.Quantity, true);
        } catch (...) {
            // Refused (too large): the line shows what the file holds.
            const int32_t stored =
                locks ? TTumbralJob::GetLockQuantity(file, m_job->JobId, change.LineId)
                      : TTumbralJob::GetKeyQuantity(file, m_job->JobId, change.LineId);
            if (locks) {
                if (PJobLock l = m_job->FindLock(change.LineId))
                    l->quantity = stored;
            } else if (PJobKey k = m_job->FindKey(change.LineId)) {
                k->quantity = stored;
            }
            (locks ? m_lockLines : m_keyLines)->Reset();
            throw;
        }
        TJobLinesModel* model = locks ? m_lockLines : m_keyLines;
        // Every row whose line has this id is repainted, not only the row being edited.
        for (int r = 0; r < model->rowCount(); ++r)
            if (LineIdAt(locks, r) == change.LineId)
                model->RowChanged(r);
        if (LineIdAt(locks, (locks ? grdLocks : grdKeys)->currentIndex().row()) == change.LineId)
            ShowInstances(locks);
    }
}

// Posted from the instances model's setData after the editor has closed; row indexes the instances
// list as it was shown. An empty text deletes that stamped copy, then re-reads the line's quantity
// from the file and reloads the list. Any other text is written as the stamping, and the grid
// caption changes only if that write succeeds.
void TfrmJob::StampingEdited(bool locks, int row, const QString& text)
{
    TJobInstancesModel* model = locks ? m_lockInstances : m_keyInstances;
    if (row < 0 || row >= model->rowCount())
        return;
    const int64_t detail = model->Instances()[static_cast<size_t>(row)].id;
    const std::string stamping = text.toStdString();
    TTumbralFile& file = m_job->File();
    if (stamping.empty()) {
        // An empty stamping removes that copy: the line's quantity drops by one.
        Guarded([&] {
            if (locks)
                TTumbralJob::DeleteLockStamping(file, detail);
            else
                TTumbralJob::DeleteKeyStamping(file, detail);
        });
        QTableView* grid = locks ? grdLocks : grdKeys;
        // The line whose copies are listed is the current row of the line grid.
        const int lineRow = grid->currentIndex().row();
        const int64_t id = LineIdAt(locks, lineRow);
        if (id != 0) {
            // The quantity is read back from the file rather than reduced by one locally, so it
            // matches the file even when the delete was refused.
            if (locks)
                m_lockLines->LockAt(lineRow)->quantity =
                    TTumbralJob::GetLockQuantity(file, m_job->JobId, id);
            else
                m_keyLines->KeyAt(lineRow)->quantity =
                    TTumbralJob::GetKeyQuantity(file, m_job->JobId, id);
            (locks ? m_lockLines : m_keyLines)->RowChanged(lineRow);
        }
        // The list is rebuilt because deleting shifts the rows of every later copy.
        ShowInstances(locks);
        return;
    }
    const bool ok = Guarded([&] {
        if (locks)
            TTumbralJob::SetLockStamping(file, detail, stamping);
        else
            TTumbralJob::SetKeyStamping(file, detail, stamping);
    });
    if (ok)
        model->SetCaptionAt(row, stamping);
}

// Posted by the hardware pick list. Nothing happens for a row with no line, a closed job, an
// unchanged choice or a nonzero id the file does not know. An id of 0, the list's "no hardware"
// entry, is passed on. The row is repainted afterwards, and if it is selected, its picture and
// part labels are refreshed too.
void TfrmJob::LockHardwarePicked(int row, int64_t hardwareId)
{
    PJobLock line = m_lockLines->LockAt(row);
    if (!line || !m_job->IsOpen() || line->hardware_id == hardwareId)
        return;
    if (hardwareId != 0 && !m_job->File().FindHardware(hardwareId))
        return;
    Guarded([&] {
        TTumbralJob::SetLockHardware(m_job->File(), m_job->JobId, line->lock_id, hardwareId);
        // Set only after the file write returns, so a refused write leaves the line matching the
        // file.
        line->hardware_id = hardwareId;
    });
    m_lockLines->RowChanged(row);
    if (grdLocks->currentIndex().row() == row)
        LockRowSelected();
}

namespace {

// Lines of the chosen records that are missing or below one copy get one, in one commit.
template <class TFind, class TSet>
void AddChosen(TTumbralFile& file, const std::vector<int64_t>& ids, TFind findLine, TSet set)
{
    RunJobWork(file, [&] {
        for (int64_t id : ids) {
            auto* line = findLine(id);
            if (!line || line->quantity < 1)
                set(id);
        }
    });
}

} // namespace

// Flushes the window's changes, then opens the lookup for keys with releasedOnly set. Each chosen
// key gets quantity 1 when it is missing from the job or below one copy, and then the job is
// reloaded and the keys page shown. A cancelled dialog, or OK with nothing selected (which the
// lookup reports as rejected), changes nothing.
void TfrmJob::AddKeys()
{
    FlushChanges();
    TfrmLookup lookup(this, TfrmLookup::TMode::Keys, true);
    if (lookup.exec() != QDialog::Accepted)
        return;
    TTumbralFile& file = m_job->File();
    const int64_t jobId = m_job->JobId;
    AddChosen(
        file,
        lookup.SelectedIds(),
        [this](int64_t id) { return m_job->FindKey(id); },
        [&](int64_t id) { TTumbralJob::SetKeyQuantity(file, jobId, id, 1, false); });
    ReloadJob();
    ShowPage(pgKeys);
}

// Works the same way as AddKeys, for locks and the locks page.
void TfrmJob::AddLocks()
{
    FlushChanges();
    TfrmLookup lookup(this, TfrmLookup::TMode::Locks, true);
    if (lookup.exec() != QDialog::Accepted)
        return;
    TTumbralFile& file = m_job->File();
    const int64_t jobId = m_job->JobId;
    AddChosen(
        file,
        lookup.SelectedIds(),
        [this](int64_t id) { return m_job->FindLock(id); },
        [&](int64_t id) { TTumbralJob::SetLockQuantity(file, jobId, id, 1, false); });
    ReloadJob();
    ShowPage(pgLocks);
}

// Exports the lines of the active keys or locks page; the details page has none, so nothing is
// done there. Yes chooses the instances layout, No the lines layout, and Cancel stops.
void TfrmJob::ExportCsv()
{
    const TPage page = ActivePage();
    if (page == pgDetails)
        return;
    FlushChanges();
    // Any page other than pgLocks and pgDetails exports the keys.
    const bool locks = page == pgLocks;
    const TAnswer answer = GlobalPrompts().QuestionYesNoCancel(Translate("JobCsvLayout_Title"),
                                                               Translate("JobCsvLayout_Text"));
    if (answer == TAnswer::Cancel)
        return;
    const TJobCsvLayout layout =
        answer == TAnswer::Yes ? TJobCsvLayout::Instances : TJobCsvLayout::Lines;
    TFileDialogRequest request;
    request.Name = "dlgSaveJobCsv";
    request.Save = true;
    request.Filter = "CSV (*.csv);;All (*)";
    request.DefaultSuffix = "csv";
    // Example: a job titled "North wing" on the locks page suggests the cleaned "North wing - "
    // plus the locks tab caption, followed by ".csv".
    request.SuggestedName = CleanFileName(m_job->Title
                                          + (locks ? " - " + Translate("tsJobLocks.Caption")
                                                   : " - " + Translate("tsJobKeys.Caption")))
                            + ".csv";
    const std::string path = GlobalFileDialogs().Choose(this, request);
    // An empty path means no file was chosen.
    if (path.empty())
        return;
    ExportJobCsv(*m_job, locks, layout, path);
}
