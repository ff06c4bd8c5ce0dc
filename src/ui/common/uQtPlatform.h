/*
 * Declares the Qt side of the core's drawing, prompt and timer seams, plus the conversions between
 * TColor and QColor. TQtCanvas holds a reference to a QPainter and mirrors the pen, font colour
 * and rotation the core sets, so these can be read back. TQtPrompts maps each prompt kind to a
 * modal box. InstallQtPlatform registers both the prompts and the timer factory with the core.
 */
#pragma once

#include "core/common/uCanvas.h"
#include "core/common/uOneShotTimer.h"
#include "core/common/uPrompts.h"

#include <QColor>
#include <QFont>
#include <QPen>

class QPainter;
class QWidget;

// Only the RGB channels are converted; alpha is dropped.
QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);

// The core's drawing surface over a QPainter (a widget, a printer, a PDF or an image).
class TQtCanvas : public TCanvas
{
public:
    // The page size and dpi are only stored and handed back by PageWidth, PageHeight and
    // Resolution; they do not affect drawing.
    explicit TQtCanvas(QPainter& painter, int pageWidth = 0, int pageHeight = 0, int dpi = 96);

    int TextWidth(const std::string& text) override;
    int TextHeight(const std::string& text) override;
    void SetPen(TColor color, int width) override;
    TColor PenColor() override;
    int PenWidth() override;
    void SetBrush(TColor color, bool clear) override;
    using TCanvas::SetFont;
    // The using declaration above keeps the base's other SetFont overloads visible next to this
    // override.
    void SetFont(const std::string& name,
                 int pixelHeight,
                 bool bold,
                 TColor color,
                 int orientation) override;
    void SetFontPoints(const std::string& name,
                       int pointSize,
                       bool bold,
                       TColor color,
                       int orientation,
                       bool fixedPitch) override;
    TCanvasFont GetFont() override;
    void SetPenStyle(TPenStyle style) override;
    void TextRect(const TRect& r, const std::string& text, TTextAlign align, bool middle) override;
    void Line(int x1, int y1, int x2, int y2) override;
    void Rectangle(const TRect& r) override;
    void FillRect(const TRect& r) override;
    void Polygon(const std::vector<TPoint>& points) override;
    void TextOut(int x, int y, const std::string& text) override;

    int PageWidth() override { return m_pageWidth; }

    int PageHeight() override { return m_pageHeight; }

    int Resolution() override { return m_dpi; }

private:
    // Held by reference: the painter must outlive the canvas.
    QPainter& m_painter;
    int m_pageWidth, m_pageHeight, m_dpi;
    // Text colour is kept apart from the pen, because text is drawn with this colour while shapes
    // use m_pen.
    QColor m_fontColor = Qt::black;
    // Text rotation in tenths of a degree, applied only by TextOut.
    int m_orientation = 0;
    // A copy of the pen last set, so PenColor and PenWidth answer from it and drawing calls can
    // put it back on the painter.
    QPen m_pen;
};

// Message boxes of the core, shown with QMessageBox.
class TQtPrompts : public TPrompts
{
public:
    void Information(const std::string& title, const std::string& text) override;
    void Warning(const std::string& title, const std::string& text) override;
    void Error(const std::string& title, const std::string& text) override;
    bool Question(const std::string& title, const std::string& text) override;
    TAnswer QuestionYesNoCancel(const std::string& title, const std::string& text) override;
    void WarningList(const std::string& title,
                     const std::string& text,
                     const std::vector<std::string>& lines) override;
    bool
    InputText(const std::string& title, const std::string& prompt, std::string& value) override;
};

// Installs the Qt seams: QTimer-based one-shot timers and the message boxes.
void InstallQtPlatform();
