#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Colours are toolkit colour values in blue-green-red byte order ($0000FF is red).
using TColor = uint32_t;

constexpr TColor RGBColor(int r, int g, int b)
{
    return static_cast<TColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

constexpr int RedOf(TColor c)
{
    return c & 0xFF;
}

constexpr int GreenOf(TColor c)
{
    return (c >> 8) & 0xFF;
}

constexpr int BlueOf(TColor c)
{
    return (c >> 16) & 0xFF;
}

constexpr TColor kClBlack = 0x000000;
constexpr TColor kClWhite = 0xFFFFFF;
constexpr TColor kClRed = 0x0000FF;

struct TPoint
{
    int x = 0;
    int y = 0;
};

struct TRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// A canvas's font as one value, so that a caller can remember it and put it back.
struct TCanvasFont
{
    std::string name;    // empty: the surface's default family
    int pixelHeight = 0; // 0: the surface's default size
    bool bold = false;
    TColor color = kClBlack;
    int orientation = 0;
    // Above 0: the size in points, which the surface's resolution turns into pixels (and
    // pixelHeight is only what that came to).
    int pointSize = 0;
    // Without a name: the system's fixed-width family.
    bool fixedPitch = false;
};

enum class TTextAlign
{
    Left,
    Centre,
    Right
};

enum class TPenStyle
{
    Solid,
    Dash,
    Dot,
    Clear
};

// Everything the core draws (key and pin pictures, the key matrix cells, printed reports)
// goes through this surface; the desktop supplies a QPainter one, tests a recording one.
class TCanvas
{
public:
    virtual ~TCanvas() = default;

    virtual int TextWidth(const std::string& text) = 0;
    virtual int TextHeight(const std::string& text) = 0;

    virtual void SetPen(TColor color, int width = 1) = 0;
    // A clear brush fills nothing.
    virtual void SetBrush(TColor color, bool clear = false) = 0;
    // Orientation in tenths of a degree, anticlockwise (900 = text running upwards).
    virtual void SetFont(
        const std::string& name, int pixelHeight, bool bold, TColor color, int orientation = 0) = 0;
    // The font last set, as SetFont(TCanvasFont) takes it back.
    virtual TCanvasFont GetFont() = 0;

    // A font by point size, as printed reports choose theirs.
    virtual void SetFontPoints(const std::string& name,
                               int pointSize,
                               bool bold,
                               TColor color,
                               int orientation,
                               bool fixedPitch)
    {
        (void)fixedPitch;
        SetFont(name, (pointSize * Resolution() + 36) / 72, bold, color, orientation);
    }

    void SetFont(const TCanvasFont& font)
    {
        if (font.pointSize > 0)
            SetFontPoints(font.name,
                          font.pointSize,
                          font.bold,
                          font.color,
                          font.orientation,
                          font.fixedPitch);
        else
            SetFont(font.name, font.pixelHeight, font.bold, font.color, font.orientation);
    }

    virtual TColor PenColor() = 0;
    virtual int PenWidth() = 0;

    // Kept until the next SetPen, which draws solid again.
    virtual void SetPenStyle(TPenStyle) {}

    virtual void Line(int x1, int y1, int x2, int y2) = 0;
    // Outlined with the pen and filled with the brush.
    virtual void Rectangle(const TRect& r) = 0;
    // Filled with the brush, no outline.
    virtual void FillRect(const TRect& r) = 0;
    virtual void Polygon(const std::vector<TPoint>& points) = 0;
    // Writes text with its top-left corner at (x, y), turned by the font's orientation.
    virtual void TextOut(int x, int y, const std::string& text) = 0;

    // Writes one line of text in the rectangle: at its left edge, centred or against its right
    // edge; at its top, or centred from top to bottom. A surface that can clips it to the
    // rectangle.
    virtual void
    TextRect(const TRect& r, const std::string& text, TTextAlign align, bool middle = false)
    {
        int x = r.left;
        if (align == TTextAlign::Right)
            x = r.right - TextWidth(text);
        else if (align == TTextAlign::Centre)
            x = r.left + (r.right - r.left - TextWidth(text)) / 2;
        const int y = middle ? r.top + (r.bottom - r.top - TextHeight(text)) / 2 : r.top;
        TextOut(x, y, text);
    }

    // Size of the drawing surface in pixels and its resolution in dots per inch.
    virtual int PageWidth() = 0;
    virtual int PageHeight() = 0;
    virtual int Resolution() = 0;
};

// A canvas with fixed metrics that records every call; used by tests and headless tools.
class TRecordingCanvas : public TCanvas
{
public:
    struct TOp
    {
        std::string kind; // "line", "rect", "fill", "polygon", "text"
        std::vector<TPoint> points;
        std::string text;
        TColor pen = kClBlack;
        int penWidth = 1;
        TColor brush = kClWhite;
        bool brushClear = false;
        TColor fontColor = kClBlack;
        int orientation = 0;
        TCanvasFont font;
    };

    int charWidth = 8;
    int charHeight = 16;
    std::vector<TOp> ops;

    int TextWidth(const std::string& text) override
    {
        return static_cast<int>(text.size()) * charWidth;
    }

    int TextHeight(const std::string&) override { return charHeight; }

    void SetPen(TColor color, int width) override
    {
        m_pen = color;
        m_penWidth = width;
    }

    TColor PenColor() override { return m_pen; }

    int PenWidth() override { return m_penWidth; }

    void SetBrush(TColor color, bool clear) override
    {
        m_brush = color;
        m_brushClear = clear;
    }

    using TCanvas::SetFont;

    void SetFont(
        const std::string& name, int pixelHeight, bool bold, TColor color, int orientation) override
    {
        m_font = {name, pixelHeight, bold, color, orientation};
    }

    void SetFontPoints(const std::string& name,
                       int pointSize,
                       bool bold,
                       TColor color,
                       int orientation,
                       bool fixedPitch) override
    {
        m_font = {name, 0, bold, color, orientation, pointSize, fixedPitch};
    }

    TCanvasFont GetFont() override { return m_font; }

    void Line(int x1, int y1, int x2, int y2) override { Add("line", {{x1, y1}, {x2, y2}}); }

    void Rectangle(const TRect& r) override { Add("rect", {{r.left, r.top}, {r.right, r.bottom}}); }

    void FillRect(const TRect& r) override { Add("fill", {{r.left, r.top}, {r.right, r.bottom}}); }

    void Polygon(const std::vector<TPoint>& points) override { Add("polygon", points); }

    void TextOut(int x, int y, const std::string& text) override { Add("text", {{x, y}}, text); }

    int PageWidth() override { return 2480; }

    int PageHeight() override { return 3508; }

    int Resolution() override { return 300; }

private:
    void Add(const char* kind, std::vector<TPoint> pts, const std::string& text = {})
    {
        TOp op;
        op.kind = kind;
        op.points = std::move(pts);
        op.text = text;
        op.pen = m_pen;
        op.penWidth = m_penWidth;
        op.brush = m_brush;
        op.brushClear = m_brushClear;
        op.fontColor = m_font.color;
        op.orientation = m_font.orientation;
        op.font = m_font;
        ops.push_back(std::move(op));
    }

    TColor m_pen = kClBlack;
    int m_penWidth = 1;
    TColor m_brush = kClWhite;
    bool m_brushClear = false;
    TCanvasFont m_font;
};
