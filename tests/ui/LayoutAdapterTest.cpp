#include "UiTestSupport.h"
#include "ui/common/uLayoutAdapter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <memory>

namespace {} // namespace

TEST(LayoutAdapter, PlacesLabelsAndEditsInAGroupBox)
{
    App();
    QWidget window;
    auto* group = new QGroupBox("Address", &window);
    auto* lblName = new QLabel("Name of the customer", group);
    auto* edtName = new QLineEdit(group);
    auto* lblCity = new QLabel("City", group);
    auto* edtCity = new QLineEdit(group);
    auto* btnOK = new QPushButton("OK", group);
    edtName->resize(150, 5);
    edtCity->resize(120, 5);
    btnOK->setFixedWidth(90);
    SetBorderSpacing(edtName, 4, 0, 0, 0, 2);
    SetBorderSpacingAround(edtCity, 2);
    SetInnerBorder(group, 3);
    EXPECT_EQ(BorderSpacingOf(edtName).LeftSpace(), 4);
    EXPECT_EQ(BorderSpacingOf(edtName).TopSpace(), 2);
    EXPECT_EQ(BorderSpacingOf(group).InnerBorder, 3);

    TQtLayout grid;
    grid.AddRow({lblName, edtName});
    grid.AddRow({lblCity, edtCity});
    grid.AddRow({nullptr, btnOK});
    grid.Grid().SetColumnAlignment(TLayoutAlign::End, 0);
    grid.SetColumnAlignment(TLayoutAlign::End, 1);
    grid.SetRowAlignment(TLayoutAlign::Centre, 1);
    grid.SetMargins(5, 0);
    grid.Grid().Measure();
    grid.ApplyTo(group, false);

    // Labels and the button took their size hints; edits kept their widths and took the
    // height of their hint; the fixed width of the button was honoured.
    EXPECT_EQ(lblName->size(), lblName->sizeHint());
    EXPECT_EQ(lblCity->size(), lblCity->sizeHint());
    EXPECT_EQ(edtName->size(), QSize(150, edtName->sizeHint().height()));
    EXPECT_EQ(edtCity->width(), 120);
    EXPECT_EQ(btnOK->size(), QSize(90, btnOK->sizeHint().height()));
    ASSERT_GT(lblName->width(), lblCity->width());

    // Positions as the grid computes them, in the group box's client area.
    const QPoint client = group->contentsRect().topLeft();
    ASSERT_GT(client.y(), 0); // the title lies above the client area
    const int col0 = lblName->width();
    const int col1 = 4 + 150 + 2;
    const int row0 = std::max(lblName->height(), edtName->height() + 4);
    const int row1 = std::max(lblCity->height(), edtCity->height() + 4);
    EXPECT_EQ(lblName->pos(), client + QPoint(5, 0));
    EXPECT_EQ(lblCity->pos(),
              client
                  + QPoint(5 + col0 - lblCity->width(), row0 + row1 / 2 - lblCity->height() / 2));
    EXPECT_EQ(edtName->pos(), client + QPoint(5 + col0 + col1 - (150 + 2), 2));
    EXPECT_EQ(edtCity->pos(),
              client
                  + QPoint(5 + col0 + col1 - (120 + 2), row0 + row1 / 2 - edtCity->height() / 2));
    EXPECT_EQ(btnOK->pos(), client + QPoint(5 + col0 + col1 - 90, row0 + row1));

    // The group box fits the grid exactly: margin, grid, inner border and its own frame.
    const int frameW = group->width() - group->contentsRect().width();
    const int frameH = group->height() - group->contentsRect().height();
    const int rows = row0 + row1 + btnOK->height();
    EXPECT_EQ(group->size(), QSize(5 + col0 + col1 + 3 + frameW, 3 + rows + 3 + frameH));
    EXPECT_EQ(group->minimumSize(), group->size());

    // A larger window keeps its size when asked to.
    window.resize(2000, 1000);
    TQtLayout outer;
    outer.AddRow({group});
    outer.Arrange(&window, true);
    EXPECT_EQ(window.size(), QSize(2000, 1000));
    EXPECT_EQ(window.minimumSize(), group->size());
    EXPECT_EQ(group->pos(), QPoint(0, 0));
}

TEST(LayoutAdapter, DestroyedWidgetIsAnEmptyControl)
{
    App();
    QWidget window;
    auto* label = new QLabel("Gone", &window);
    auto* edit = new QLineEdit(&window);
    edit->resize(80, 5);
    TQtLayout grid;
    grid.AddRow({label, edit});
    delete label;
    grid.Arrange(&window);
    EXPECT_EQ(edit->pos(), QPoint(0, 0));
    EXPECT_EQ(window.size(), edit->size());
}
