/*
 * Holds the job window's picture widget, the clickable padlock, the grid models for the key or
 * lock lines and for the selected line's stamped copies, and the delegate that edits quantities
 * and lock hardware. The line model keeps no copy of the lines: each call reads them from the
 * form's job, and the form calls Reset or RowChanged after changing them. No edit is written
 * through a model's setData into the lines. The quantity editor reports every keystroke to the
 * form, and the hardware choice, the stamping edits and the end of a quantity edit are posted to
 * the form as queued calls, so the form's handlers run after the editor has gone.
 */
#include "ui/jobs/ufrmJob_Widgets.h"

#include "core/engine/uSystemType.h"
#include "core/jobs/uTumbralJob.h"
#include "core/storage/uTumbralFile.h"
#include "ui/common/uTranslateWidgets.h"
#include "ui/jobs/ufrmJob.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

void TJobPicture::SetImage(const QImage& image)
{
    m_image = image;
    // At least 10×10, so a null image still leaves a small widget: a null image gives 10×10, while
    // a 450×300 image gives 450×300.
    setFixedSize(std::max(10, image.width()), std::max(10, image.height()));
    update();
}

void TJobPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!m_image.isNull())
        p.drawImage(0, 0, m_image);
}

TJobStatusImage::TJobStatusImage(QWidget* parent, bool open)
    : QWidget(parent)
    , m_open(open)
{
    // The paint coordinates below assume this 40×40 size.
    setFixedSize(40, 40);
    setCursor(Qt::PointingHandCursor);
}

void TJobStatusImage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor body = m_open ? QColor(0, 140, 0) : QColor(180, 0, 0);
    // The shackle: closed it enters the body on both sides, open it stands off to the right.
    QPen shackle(QColor(80, 80, 80), 4);
    p.setPen(shackle);
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    // When open, the shackle moves 6 px right and 4 px up, and its right leg (x 34) ends at y 12,
    // clear of the body that starts at y 19. When closed, both legs end at y 20, inside the body.
    const int shift = m_open ? 6 : 0;
    path.moveTo(12 + shift, 20);
    path.lineTo(12 + shift, 13 - (m_open ? 4 : 0));
    path.arcTo(QRectF(12 + shift, 4 - (m_open ? 4 : 0), 16, 16), 180, -180);
    path.lineTo(28 + shift, m_open ? 12 : 20);
    p.drawPath(path);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(body);
    // The body is drawn after the shackle so that it covers the lower ends of the legs.
    p.drawRoundedRect(QRectF(7, 19, 26, 18), 3, 3);
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(20, 26), 2.5, 2.5);
}

void TJobStatusImage::mousePressEvent(QMouseEvent* event)
{
    // Only a left click fires, and only when OnClick has been set.
    if (event->button() == Qt::LeftButton && OnClick)
        OnClick();
}

TJobLinesModel::TJobLinesModel(TfrmJob* form, bool locks)
    : QAbstractTableModel(form)
    , m_form(form)
    , m_locks(locks)
{}

TTumbralJob& TJobLinesModel::Job() const
{
    return m_form->Job();
}

// A reset with nothing done between begin and end: the views re-read the row count and all cells
// from the job, as needed after lines are added, removed or restored behind the model.
void TJobLinesModel::Reset()
{
    beginResetModel();
    endResetModel();
}

// Repaints all four columns of one row; the row is not range-checked.
void TJobLinesModel::RowChanged(int row)
{
    emit dataChanged(index(row, 0), index(row, 3));
}

// Column 2 is the cuts for keys and the part number for locks, and column 3 is the quantity for
// both. The header change signal makes the views repaint their captions.
void TJobLinesModel::SetCaptions()
{
    const char* codes[4] = {m_locks ? "colLockNumber" : "colKeyNumber",
                            m_locks ? "colLockDescription" : "colKeyDescription",
                            m_locks ? "col_PartNumber" : "colKeyCuts",
                            "colQuantity"};
    for (int i = 0; i < 4; ++i)
        m_captions[i] = Tr(codes[i]);
    emit headerDataChanged(Qt::Horizontal, 0, 3);
}

// Null for a lock model or any row outside the list, including -1. This lets data() pick its
// branch by asking for a key first and then a lock.
PJobKey TJobLinesModel::KeyAt(int row) const
{
    const auto& lines = Job().KeysByOrder();
    return !m_locks && row >= 0 && row < static_cast<int>(lines.size()) ? lines[row] : nullptr;
}

PJobLock TJobLinesModel::LockAt(int row) const
{
    const auto& lines = Job().LocksByOrder();
    return m_locks && row >= 0 && row < static_cast<int>(lines.size()) ? lines[row] : nullptr;
}

int TJobLinesModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return m_locks ? Job().LockCount() : Job().KeyCount();
}

int TJobLinesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 4;
}

// Columns 2 and 3 are centred, the others left-aligned. For keys, column 2 shows the cuts in the
// system type's display order, or raw when there is no type. For locks, it shows the hardware part
// number, blank when none is found. The quantity is returned as a number for display and edit
// alike, and the quantity editor starts from that number.
QVariant TJobLinesModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::TextAlignmentRole) {
        const Qt::Alignment h = index.column() >= 2 ? Qt::AlignHCenter : Qt::AlignLeft;
        return QVariant::fromValue(h | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    TTumbralFile& file = Job().File();
    if (PJobKey k = KeyAt(index.row())) {
        switch (index.column()) {
        case 0:
            return QString::fromStdString(k->key_number);
        case 1:
            return QString::fromStdString(k->key_description);
        case 2: {
            TSystemType* type = file.GetSystemType();
            return QString::fromStdString(type ? type->DisplayOrder(k->key_cuts) : k->key_cuts);
        }
        default:
            return k->quantity;
        }
    }
    if (PJobLock l = LockAt(index.row())) {
        switch (index.column()) {
        case 0:
            return QString::fromStdString(l->lock_number);
        case 1:
            return QString::fromStdString(l->lock_description);
        case 2: {
            PHardware hw = file.FindHardware(l->hardware_id);
            return QString::fromStdString(hw ? hw->part_number : std::string());
        }
        default:
            return l->quantity;
        }
    }
    return {};
}

QVariant TJobLinesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section > 3)
        return {};
    if (role == Qt::DisplayRole)
        return m_captions[section];
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

// Example: a key line's cuts column is never editable; a lock line's part-number column is
// editable, but only while the job is open.
Qt::ItemFlags TJobLinesModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Quantities (and a lock line's hardware) change only while the job is open.
    const bool editable = index.column() == 3 || (m_locks && index.column() == 2);
    if (editable && Job().IsOpen())
        f |= Qt::ItemIsEditable;
    return f;
}

TJobInstancesModel::TJobInstancesModel(TfrmJob* form, bool locks)
    : QAbstractTableModel(form)
    , m_form(form)
    , m_locks(locks)
{}

// The whole list is replaced inside a model reset, so old row indexes become invalid.
void TJobInstancesModel::SetInstances(AIDCaptions instances)
{
    beginResetModel();
    m_instances = std::move(instances);
    endResetModel();
}

void TJobInstancesModel::SetCaption()
{
    m_caption = Tr("colStamping");
    emit headerDataChanged(Qt::Horizontal, 0, 0);
}

// Changes only the caption shown; the file write is done by the caller. A row outside the list is
// ignored.
void TJobInstancesModel::SetCaptionAt(int row, const std::string& caption)
{
    if (row < 0 || row >= rowCount())
        return;
    m_instances[static_cast<size_t>(row)].caption = caption;
    emit dataChanged(index(row, 0), index(row, 0));
}

int TJobInstancesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_instances.size());
}

int TJobInstancesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant TJobInstancesModel::data(const QModelIndex& index, int role) const
{
    if (index.row() < 0 || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return QString::fromStdString(m_instances[static_cast<size_t>(index.row())].caption);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

QVariant TJobInstancesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section != 0)
        return {};
    if (role == Qt::DisplayRole)
        return m_caption;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

Qt::ItemFlags TJobInstancesModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // While the job is open, every stamping cell is editable.
    if (m_form->Job().IsOpen())
        f |= Qt::ItemIsEditable;
    return f;
}

bool TJobInstancesModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // The model itself is not changed here; the caption changes later through SetCaptionAt or a
    // refill. The call returns true even if the queued write is later refused.
    if (role != Qt::EditRole || index.row() < 0 || index.row() >= rowCount())
        return false;
    // Applied once the editor has gone: deleting an instance refills this model.
    const int row = index.row();
    const QString text = value.toString();
    QMetaObject::invokeMethod(
        m_form,
        [form = m_form, locks = m_locks, row, text] { form->StampingEdited(locks, row, text); },
        Qt::QueuedConnection);
    return true;
}

TJobLinesDelegate::TJobLinesDelegate(TfrmJob* form, bool locks)
    : QStyledItemDelegate(form)
    , m_form(form)
    , m_locks(locks)
{}

// Column 2 of a lock grid gets a pick list: "no hardware" with id 0 first, then every hardware
// entry of the file in its order, each carrying its hardware_id. Any other editable cell, meaning
// the quantity, gets a line edit.
QWidget* TJobLinesDelegate::createEditor(QWidget* parent,
                                         const QStyleOptionViewItem&,
                                         const QModelIndex& index) const
{
    if (index.column() == 2 && m_locks) {
        auto* combo = new QComboBox(parent);
        combo->setObjectName("_cmbHardware");
        combo->addItem(Tr("NoHardware"), QVariant::fromValue<qlonglong>(0));
        TTumbralFile& file = m_form->Job().File();
        for (int i = 0; i < file.HardwareCount(); ++i) {
            PHardware hw = file.HardwareAt(i);
            combo->addItem(QString::fromStdString(hw->part_number + " - " + hw->part_description),
                           QVariant::fromValue<qlonglong>(hw->hardware_id));
        }
        return combo;
    }
    auto* edit = new QLineEdit(parent);
    edit->setObjectName("_edtQuantity");
    edit->setFrame(false);
    edit->setAlignment(Qt::AlignHCenter);
    // The row is captured when the editor is created, so every keystroke is reported for that row.
    const int row = index.row();
    connect(edit, &QLineEdit::textEdited, edit, [this, edit, row](const QString& text) {
        // The form is told before the validity check here; QuantityTextChanged refuses text that
        // is not a number on its own.
        m_form->QuantityTextChanged(m_locks, row, text);
        bool ok = false;
        text.trimmed().toInt(&ok);
        // A text that is not a whole number is refused: red until it is one.
        edit->setStyleSheet(ok ? QString() : QString("background: #ff0000; color: white;"));
    });
    return edit;
}

// The pick list selects the entry holding the line's hardware id; an id not in the list (findData
// gives -1) falls back to entry 0, "no hardware".
void TJobLinesDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        int64_t id = 0;
        if (PJobLock l = static_cast<const TJobLinesModel*>(index.model())->LockAt(index.row()))
            id = l->hardware_id;
        const int at = combo->findData(QVariant::fromValue<qlonglong>(id));
        combo->setCurrentIndex(std::max(0, at));
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        edit->setText(index.data(Qt::EditRole).toString());
}

void TJobLinesDelegate::setModelData(QWidget* editor,
                                     QAbstractItemModel*,
                                     const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // The choice is posted to the form rather than written to the model, which stays unchanged
        // until LockHardwarePicked has written the file.
        const int64_t id = combo->currentData().toLongLong();
        const int row = index.row();
        QMetaObject::invokeMethod(
            m_form,
            [form = m_form, row, id] { form->LockHardwarePicked(row, id); },
            Qt::QueuedConnection);
    }
    // Quantities are in the job already, typed; the end of the edit writes them.
}

void TJobLinesDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    // The editor's kind is checked before the base class destroys it.
    const bool quantity = qobject_cast<QLineEdit*>(editor) != nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
    if (quantity)
        QMetaObject::invokeMethod(
            m_form,
            [form = m_form, locks = m_locks] { form->QuantityEditFinished(locks); },
            Qt::QueuedConnection);
}
