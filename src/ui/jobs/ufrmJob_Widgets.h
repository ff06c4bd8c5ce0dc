#pragma once

// The job window's own widgets and grid models (private to the window's files).
#include "core/common/TumbralTypes.h"

#include <QAbstractTableModel>
#include <QImage>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>

class TfrmJob;
class TTumbralJob;

// A picture drawn at its top-left corner, as large as the drawing.
class TJobPicture : public QWidget
{
public:
    using QWidget::QWidget;

    void SetImage(const QImage& image);

    const QImage& Image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
};

// A padlock, open or closed, that reacts to a click.
class TJobStatusImage : public QWidget
{
public:
    TJobStatusImage(QWidget* parent, bool open);

    std::function<void()> OnClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool m_open;
};

// The key lines or the lock lines of the job, in display order: number, description, cuts (keys)
// or part number (locks), quantity.
class TJobLinesModel : public QAbstractTableModel
{
public:
    TJobLinesModel(TfrmJob* form, bool locks);

    void Reset();
    void RowChanged(int row);
    void SetCaptions();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    PJobKey KeyAt(int row) const;
    PJobLock LockAt(int row) const;

private:
    TTumbralJob& Job() const;

    TfrmJob* m_form;
    bool m_locks;
    QString m_captions[4];
};

// The stamped instances of the selected line.
class TJobInstancesModel : public QAbstractTableModel
{
public:
    TJobInstancesModel(TfrmJob* form, bool locks);

    void SetInstances(AIDCaptions instances);

    const AIDCaptions& Instances() const { return m_instances; }

    void SetCaption();
    void SetCaptionAt(int row, const std::string& caption);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    TfrmJob* m_form;
    bool m_locks;
    AIDCaptions m_instances;
    QString m_caption;
};

// The editors of the line grids: the quantity (a whole number, reported as it is typed) and the
// lock line's hardware (a pick list led by "no hardware").
class TJobLinesDelegate : public QStyledItemDelegate
{
public:
    TJobLinesDelegate(TfrmJob* form, bool locks);

    QWidget* createEditor(QWidget* parent,
                          const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor,
                      QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

private:
    TfrmJob* m_form;
    bool m_locks;
};
