#pragma once

#include "core/reports/uLayoutGrid.h"

#include <QPointer>
#include <QWidget>

#include <initializer_list>
#include <memory>
#include <unordered_map>
#include <vector>

// Qt side of the layout grid. A window's ArrangeControls reads:
//
//     TQtLayout grid;
//     grid.AddRow({lblName, edtName});
//     grid.AddRow({lblCity, edtCity});
//     grid.AddRow({nullptr, btnOK});
//     grid.SetColumnAlignment(TLayoutAlign::End, 0);
//     grid.Arrange(grpAddress); // Measure, then size the group box around the grid
//
// Positions are in the parent's client area (inside a group box's frame and title), so the
// same numbers work for windows, panels and group boxes.

// Border spacing kept on the widget itself (a dynamic property), read by every grid pass.
void SetBorderSpacing(QWidget* widget, const TBorderSpacing& spacing);
void SetBorderSpacing(QWidget* widget, int left, int top, int right, int bottom, int around = 0);
void SetBorderSpacingAround(QWidget* widget, int around);
// The gap a container keeps between its client edge and the controls it holds.
void SetInnerBorder(QWidget* container, int innerBorder);
TBorderSpacing BorderSpacingOf(const QWidget* widget);

// Whether a grid pass first sizes a widget to its content, as captions change with the
// language. Labels and buttons take their whole size hint; edit boxes, drop-down lists and
// spin boxes only its height (their width is the window's choice); anything else is left
// alone. A wrapping label keeps its width and takes the height its text needs there.
// Minimum and maximum sizes are honoured, so setFixedWidth on a button keeps its width.
enum class TLayoutAutoSize
{
    Default, // by the kind of widget, as above
    None,
    Height,
    Both
};
void SetLayoutAutoSize(QWidget* widget, TLayoutAutoSize mode);
// Sizes the widget as its auto-size mode says.
void AutoSizeWidget(QWidget* widget);

// A widget seen by the grid. Holds a guarded pointer: a widget destroyed meanwhile counts as
// an empty 0x0 control and is never touched.
class TQtLayoutControl : public TLayoutContainer
{
public:
    explicit TQtLayoutControl(QWidget* widget);

    QWidget* Widget() const { return m_widget; }

    int Width() const override;
    int Height() const override;
    TBorderSpacing BorderSpacing() const override;
    void MoveTo(int left, int top) override;
    int ClientWidth() const override;
    int ClientHeight() const override;
    int MinWidth() const override;
    int MinHeight() const override;
    void SetMinSize(int width, int height) override;
    void Resize(int width, int height) override;

private:
    QPointer<QWidget> m_widget;
};

// One layout pass over widgets: a TLayoutGrid plus the adapters of the widgets put into it.
// Widgets are auto-sized (see TLayoutAutoSize) when they first enter the grid. Keep it for
// one ArrangeControls only.
class TQtLayout
{
public:
    TQtLayout() = default;
    TQtLayout(const TQtLayout&) = delete;
    TQtLayout& operator=(const TQtLayout&) = delete;

    TLayoutGrid& Grid() { return m_grid; }

    // A row with one cell per widget; a null widget leaves its cell empty.
    TLayoutRow& AddRow(std::initializer_list<QWidget*> widgets);
    TLayoutRow& AddRow(const std::vector<QWidget*>& widgets);
    // Puts a widget into a cell (rows and cells are made as needed).
    TLayoutCell& SetWidget(int col, int row, QWidget* widget);

    TLayoutCell& Cell(int col, int row) { return m_grid.GetCell(col, row); }

    void SetColumnAlignment(TLayoutAlign alignment, int col)
    {
        m_grid.SetColumnAlignment(alignment, col);
    }

    void SetRowAlignment(TLayoutAlign alignment, int row)
    {
        m_grid.SetRowAlignment(alignment, row);
    }

    // Where the first column and row begin inside the container.
    void SetMargins(int left, int top)
    {
        m_grid.LeftMargin = left;
        m_grid.TopMargin = top;
    }

    void Measure() { m_grid.Measure(); }

    // After Measure: sizes the container around the grid.
    void ApplyTo(QWidget* container, bool keepLarger);
    // Measure, then ApplyTo.
    void Arrange(QWidget* container, bool keepLarger = false);

    // The adapter of a widget for this pass (made on first use, auto-sizing the widget);
    // null for a null widget.
    TQtLayoutControl* Adapt(QWidget* widget);

private:
    std::vector<std::unique_ptr<TQtLayoutControl>> m_adapters;
    std::unordered_map<const QWidget*, TQtLayoutControl*> m_byWidget;
    TLayoutGrid m_grid;
};
