/*
 * Checks that TQtCanvas measures and draws text the way report output needs: CR and LF add no
 * width and draw nothing, a tab measures and draws like a blank, and a font saved with GetFont and
 * set again gives the same widths while the pen stays as it was. Each test paints through a
 * QPainter on an off-screen QImage, and the painter is ended before images are compared.
 */
#include "UiTestSupport.h"
#include "ui/common/uQtPlatform.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

// Draws the text at (5, 5) in 20-pixel black DejaVu Sans on a white 200x60 image, so two calls can
// be compared pixel for pixel; the painter is ended first so the image is finished before it is
// returned.
QImage Drawn(const std::string& text)
{
    QImage image(200, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    TQtCanvas canvas(painter, 200, 60);
    canvas.SetFont("DejaVu Sans", 20, false, kClBlack, 0);
    canvas.TextOut(5, 5, text);
    painter.end();
    return image;
}

// Wrapped report lines end with their breaking character; CR and LF must neither take room
// nor show as boxes, and a TAB counts as a blank.
TEST(QtCanvas, LineEndsAreNeitherMeasuredNorDrawn)
{
    // The application object is set up before any painter or font work; the 10x10 image only hosts
    // the painter, since here widths are measured, not drawn.
    App();
    QImage image(10, 10, QImage::Format_RGB32);
    QPainter painter(&image);
    TQtCanvas canvas(painter, 10, 10);
    canvas.SetFont("DejaVu Sans", 20, false, kClBlack, 0);
    const int a = canvas.TextWidth("Abc");
    EXPECT_GT(a, 0);
    EXPECT_EQ(canvas.TextWidth("Abc\r"), a);
    EXPECT_EQ(canvas.TextWidth("Abc\r\n"), a);
    EXPECT_EQ(canvas.TextWidth("Abc\n"), a);
    EXPECT_EQ(canvas.TextWidth("a\tb"), canvas.TextWidth("a b"));
    painter.end();

    // QImage equality compares pixels, so a box glyph drawn for CR, or a tab drawn unlike a blank,
    // would make these differ.
    EXPECT_EQ(Drawn("Abc\r"), Drawn("Abc"));
    EXPECT_EQ(Drawn("Abc\t"), Drawn("Abc "));
}

TEST(QtCanvas, FontAndPenCanBePutBack)
{
    App();
    QImage image(10, 10, QImage::Format_RGB32);
    QPainter painter(&image);
    TQtCanvas canvas(painter, 10, 10);
    canvas.SetFont("DejaVu Sans", 23, true, kClRed, 900);
    canvas.SetPen(RGBColor(1, 2, 3), 4);
    const TCanvasFont saved = canvas.GetFont();
    EXPECT_EQ(saved.pixelHeight, 23);
    EXPECT_TRUE(saved.bold);
    EXPECT_EQ(saved.color, kClRed);
    EXPECT_EQ(saved.orientation, 900);
    const int width = canvas.TextWidth("Wide text");

    // The 9-pixel font must measure differently, or putting the saved font back could not be told
    // apart from doing nothing.
    canvas.SetFont("DejaVu Sans", 9, false, kClBlack, 0);
    EXPECT_NE(canvas.TextWidth("Wide text"), width);
    canvas.SetFont(saved);
    EXPECT_EQ(canvas.TextWidth("Wide text"), width);
    EXPECT_EQ(canvas.GetFont().bold, true);
    // SetFont(saved) puts back only the font; the pen colour and width set earlier must still
    // hold.
    EXPECT_EQ(canvas.PenColor(), RGBColor(1, 2, 3));
    EXPECT_EQ(canvas.PenWidth(), 4);
    painter.end();
}

} // namespace
