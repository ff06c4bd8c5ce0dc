/*
 * Lays out and draws one key or lock entry of a printed report on the printer canvas. The caller
 * fills the texts, stampings, record, KeyMode and W, then calls MeasurePicture so the system
 * type's picture height is known, then Measure to wrap the texts and work out H and TotalHeight,
 * and finally Draw at a position. The picture is sized on a canvas that passes text metrics
 * through to the printer but draws nothing, so the same system type code serves both passes. Every
 * drawing step starts again from the body font and a thin black pen.
 */
#include "core/reports/uPrnItem.h"

#include "core/engine/uSystemType.h"
#include "core/reports/uSimplePrintGrid.h"

#include <algorithm>
#include <cmath>

namespace {

int Round(double v)
{
    return static_cast<int>(std::lround(v));
}

constexpr TColor kDarkGrey = 0x404040;
constexpr TColor kRuleGrey = 0x707070;

// Takes the printer canvas's text metrics and draws nothing: the system type's picture is
// measured here, in printer pixels, and then drawn straight onto the printer canvas.
class TMeasuringCanvas : public TCanvas
{
public:
    explicit TMeasuringCanvas(TCanvas& printer)
        : m_printer(printer)
        , m_height(printer.TextHeight("0"))
        , m_font(printer.GetFont())
    {}

    int TextWidth(const std::string& text) override { return m_printer.TextWidth(text); }

    // The text is ignored: every call returns the height of "0" in the printer font that was
    // current when this canvas was made.
    int TextHeight(const std::string&) override { return m_height; }

    void SetPen(TColor, int) override {}

    void SetBrush(TColor, bool) override {}

    using TCanvas::SetFont;

    // Font changes are dropped, so TextWidth always measures in the printer canvas's current font,
    // which ResetCanvas has set to the body font beforehand.
    void SetFont(const std::string&, int, bool, TColor, int) override {}

    TCanvasFont GetFont() override { return m_font; }

    TColor PenColor() override { return kClBlack; }

    int PenWidth() override { return 1; }

    void Line(int, int, int, int) override {}

    void Rectangle(const TRect&) override {}

    void FillRect(const TRect&) override {}

    void Polygon(const std::vector<TPoint>&) override {}

    void TextOut(int, int, const std::string&) override {}

    int PageWidth() override { return m_printer.PageWidth(); }

    int PageHeight() override { return m_printer.PageHeight(); }

    int Resolution() override { return m_printer.Resolution(); }

private:
    TCanvas& m_printer;
    int m_height;
    TCanvasFont m_font;
};

} // namespace

TPrnItem::TPrnItem(TCanvas& canvas, const TCanvasFont& bodyFont)
    : m_canvas(canvas)
    , m_bodyFont(bodyFont)
{}

void TPrnItem::Reset()
{
    NumberLines.clear();
    DescriptionLines.clear();
    Number.clear();
    Description.clear();
    KeysLine.clear();
    ExtraLine.clear();
    Stampings.clear();
    Key = nullptr;
    Lock = nullptr;
    HasPicture = false;
    PictureHeight = 0;
    m_type = nullptr;
}

void TPrnItem::ResetCanvas()
{
    m_canvas.SetFont(m_bodyFont);
    m_canvas.SetPen(kClBlack, 1);
    m_canvas.SetPenStyle(TPenStyle::Solid);
}

void TPrnItem::MeasurePicture(TSystemType* type)
{
    m_type = type;
    HasPicture = false;
    PictureHeight = 0;
    if (!type)
        return;
    ResetCanvas();
    TMeasuringCanvas measuring(m_canvas);
    // The type grows r.bottom to the picture's height. That height is kept only when the type
    // reports that it drew something, and a negative bottom counts as 0.
    TRect r{0, 0, 0, 0};
    HasPicture =
        KeyMode ? type->DrawKey(measuring, Key, r) : type->DrawLockPins(measuring, Lock, r);
    if (HasPicture)
        PictureHeight = std::max(0, r.bottom);
}

void TPrnItem::Measure()
{
    ResetCanvas();
    // At least 1, so the divisions by lh below can never divide by zero.
    const int lh = std::max(1, m_canvas.TextHeight("0"));
    TotalHeight = 0;
    PictureWidth = Round(0.25 * W);
    NumberWidth = Round(W / 6.0);
    StampingWidth = 0;
    for (const auto& s : Stampings)
        StampingWidth = std::max(StampingWidth, m_canvas.TextWidth(s.caption));
    // The description takes what is left of W. Example: W=1200 and a widest stamping of 120 give a
    // picture column of 300, a number column of 200 and a description column of 580.
    DescriptionWidth = W - PictureWidth - NumberWidth - StampingWidth;
    NumberLines = WrapText(Number, m_canvas, NumberWidth);
    DescriptionLines = WrapText(Description, m_canvas, DescriptionWidth);
    if (!HasPicture)
        PictureHeight = 0;
    NumberHeight = lh * static_cast<int>(NumberLines.size());
    DescriptionHeight = lh * static_cast<int>(DescriptionLines.size());
    // H is the tallest of the picture, the number and the description, plus one line when there is
    // an extra line.
    H = std::max({PictureHeight, NumberHeight, DescriptionHeight});
    if (!ExtraLine.empty())
        H += lh;
    TotalHeight = H;
    const int c = static_cast<int>(Stampings.size());
    if (c >= 1) {
        // At least one column per row, also for a stamping wider than the item.
        const int pitch = std::max(1, Round(1.2 * StampingWidth));
        const int perRow = std::max(1, W / pitch);
        // The right-hand column holds one stamping per line of H, and the rest go in rows below
        // the entry, perRow to a row. Example: lh=50, H=200, 10 stampings 100 wide, W=1200: pitch
        // 120, perRow 10, overflow 6, so TotalHeight = 200 + 50*(6/10) + 100 = 300.
        const int overflow = c - H / lh;
        if (overflow > 0)
            TotalHeight = H + lh * (overflow / perRow) + 2 * lh;
    }
    OverflowHeight = TotalHeight - H;
    // Half a line of space follows every entry. It is added after OverflowHeight is taken, so
    // OverflowHeight does not include it.
    TotalHeight += lh / 2;
    H += lh / 2;
}

void TPrnItem::Draw(int x, int y)
{
    ResetCanvas();
    const int lh = std::max(1, m_canvas.TextHeight("0"));
    const int mid = H / 2;

    if (HasPicture && m_type) {
        // The picture starts at x, 0.3 of a line below the top. A wider picture than measured
        // widens PictureWidth, which moves the texts to its right and stays for later calls.
        TRect r{x, y + Round(0.3 * lh), x, y};
        const bool drawn =
            KeyMode ? m_type->DrawKey(m_canvas, Key, r) : m_type->DrawLockPins(m_canvas, Lock, r);
        if (drawn)
            PictureWidth = std::max(PictureWidth, r.right - x);
    }

    ResetCanvas();
    TCanvasFont bold = m_bodyFont;
    bold.bold = true;
    m_canvas.SetFont(bold);
    // The bold font stays set for the description too. Each text block is centred vertically on H
    // and starts one line height into its column.
    int ty = y + mid - NumberHeight / 2;
    for (const auto& line : NumberLines) {
        m_canvas.TextOut(x + PictureWidth + lh, ty, line);
        ty += lh;
    }
    ty = y + mid - DescriptionHeight / 2;
    for (const auto& line : DescriptionLines) {
        m_canvas.TextOut(x + PictureWidth + NumberWidth + lh, ty, line);
        ty += lh;
    }

    ResetCanvas();
    // The extra and keys lines appear only when H is more than three lines tall. The extra line is
    // clipped to the number and description columns.
    if (!ExtraLine.empty() && 3 * lh < H) {
        TCanvasFont grey = m_bodyFont;
        grey.color = kDarkGrey;
        m_canvas.SetFont(grey);
        const int left = x + PictureWidth + lh;
        const int top = y + Round(0.25 * lh);
        m_canvas.TextRect({left, top, x + PictureWidth + NumberWidth + DescriptionWidth, top + lh},
                          ExtraLine,
                          TTextAlign::Left);
    }

    ResetCanvas();
    if (!KeysLine.empty() && 3 * lh < H) {
        TCanvasFont small = m_bodyFont;
        small.pointSize = Round(0.8 * m_bodyFont.pointSize);
        m_canvas.SetFont(small);
        // Only the first wrapped line of the keys is printed, in dark grey at 80% of the body
        // size, half a line above the bottom of H.
        const auto lines = WrapText(KeysLine, m_canvas, W - PictureWidth - 2 * lh);
        if (!lines.empty() && !lines.front().empty()) {
            small.color = kDarkGrey;
            m_canvas.SetFont(small);
            m_canvas.TextOut(
                x + PictureWidth + lh, y + H - m_canvas.TextHeight("0") - lh / 2, lines.front());
        }
    }

    ResetCanvas();
    const int c = static_cast<int>(Stampings.size());
    if (c >= 1) {
        int sy = y + lh / 2;
        // The first stampings fill the right-hand column, one per line, as far as H allows. Any
        // others continue below it.
        const int r = std::min(H / lh, c);
        for (int i = 0; i < r; ++i) {
            m_canvas.TextOut(x + W - StampingWidth, sy, Stampings[i].caption);
            sy += lh;
        }
        if (r < c) {
            const int pitch = std::max(1, Round(1.2 * StampingWidth));
            const int k = std::max(1, std::min(W / pitch, c - r));
            // Rows end at the right edge; a stamping wider than the item starts at its left.
            const int offset = std::max(0, W - pitch * k + Round(0.2 * StampingWidth));
            int cx = 0;
            for (int i = r; i < c; ++i) {
                m_canvas.TextOut(x + offset + cx, sy, Stampings[i].caption);
                cx += pitch;
                // A new row starts when the next pitch would pass W.
                if (cx + pitch > W) {
                    cx = 0;
                    sy += lh;
                }
            }
        }
    }

    ResetCanvas();
    const int q = Round(0.25 * lh);
    m_canvas.SetPen(kRuleGrey, 1);
    // A grey rule a quarter line below the entry's top separates it from the entry above.
    m_canvas.Line(x, y + q, x + W, y + q);
    m_canvas.SetPen(kClBlack, 1);
}
