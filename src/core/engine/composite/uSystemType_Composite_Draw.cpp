// Pictures of a composite: the axes side by side in axis order, each drawing its own part.
#include "core/engine/composite/uAxis_Inline.h"
#include "core/engine/composite/uSystemType_Composite.h"
#include "core/storage/uTumbralFile.h"

#include <algorithm>
#include <cmath>

namespace {

TPoint Pt(double x, double y)
{
    return TPoint{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
}

std::vector<TPoint> Circle(double cx, double cy, double r)
{
    std::vector<TPoint> points;
    for (int i = 0; i < 24; ++i) {
        double a = i * 3.14159265358979 / 12;
        points.push_back(Pt(cx + r * std::cos(a), cy + r * std::sin(a)));
    }
    return points;
}

void Collapse(TRect& rect)
{
    rect.right = rect.left;
    rect.bottom = rect.top;
}

// The axes' parts one beside the other, a "0" width apart, lettered with two or more axes.
template <class TDrawPart>
bool DrawParts(TCanvas& canvas, const TSystemType_Composite& type, TRect& rect, TDrawPart draw)
{
    const int gap = canvas.TextWidth("0");
    const int h = canvas.TextHeight("0");
    const bool lettered = type.Axes.size() >= 2;
    int x = rect.left, bottom = rect.top;
    bool any = false;
    for (size_t i = 0; i < type.Axes.size(); ++i) {
        // Each part starts as a zero-width rectangle at x; with letters its top is pushed down one
        // text line to leave room for the axis letter above it, and the axis's draw call sets its
        // right and bottom.
        TRect part{x, rect.top + (lettered ? h : 0), x, rect.top};
        // An axis that draws nothing gets no letter and no gap, so the next axis takes its place;
        // letters follow the axis index, so with axes A, B, C and B empty, A and C stand side by
        // side.
        if (!draw(*type.Axes[i], part))
            continue;
        if (lettered) {
            canvas.SetFont({}, h, true, kClBlack);
            canvas.TextOut(x, rect.top, TSystemType_Composite::AxisLetter(i));
        }
        any = true;
        x = part.right + gap;
        bottom = std::max(bottom, part.bottom);
    }
    if (!any) {
        Collapse(rect);
        return false;
    }
    // The last gap is taken back: parts spanning 0..40 and 50..90 with gap 10 leave x at 100, so
    // right becomes 90.
    rect.right = x - gap;
    rect.bottom = bottom;
    return true;
}

} // namespace

bool TSystemType_Composite::DrawKey(TCanvas& canvas, const RKey* key, TRect& rect)
{
    // A missing key or one without cuts draws nothing and returns false, before any axis is asked.
    if (!key || key->key_cuts.empty()) {
        Collapse(rect);
        return false;
    }
    return DrawParts(canvas, *this, rect, [&](TAxis& axis, TRect& part) {
        return axis.DrawKeyPart(canvas, key, part);
    });
}

bool TSystemType_Composite::DrawLockPins(TCanvas& canvas, const RLock* lock, TRect& rect)
{
    if (!lock || lock->lock_pinning.empty()) {
        Collapse(rect);
        return false;
    }
    return DrawParts(canvas, *this, rect, [&](TAxis& axis, TRect& part) {
        return axis.DrawLockPart(canvas, lock, part);
    });
}

bool TAxis_Inline::DrawKeyPart(TCanvas& canvas, const RKey* key, TRect& rect)
{
    return DrawAxisKey(canvas, key, rect);
}

bool TAxis_Inline::DrawLockPart(TCanvas& canvas, const RLock* lock, TRect& rect)
{
    return DrawAxisLockPins(canvas, lock, rect);
}

bool TAxis_Inline::DrawAxisKey(TCanvas& canvas, const RKey* key, TRect& rect)
{
    if (!key || key->key_cuts.empty()) {
        Collapse(rect);
        return false;
    }
    // The owner parses the whole key text into one array over all chambers; this axis reads only
    // indexes FirstChamber to LastChamber.
    TCuts cuts = Owner.StringToCuts(key->key_cuts);
    // Cuts too short to reach LastChamber mean the key has no part on this axis, so nothing is
    // drawn.
    if (static_cast<int64_t>(cuts.size()) <= LastChamber) {
        Collapse(rect);
        return false;
    }
    const double w = canvas.TextWidth("0");
    const double h = canvas.TextHeight("0");
    // Each chamber is one unit, two digit widths, wide; dy scales depths so the deepest cut lies
    // one unit below the blade top.
    const double unit = 2 * w;
    const double notch = std::round(unit / 4);
    const int deepest = std::max(1, DeepestCut);
    const double dy = unit / deepest;
    // The slope makes a notch's half-width at the blade top grow by (unit - notch) / MaxAdjCutDiff
    // per cut step: with unit 16 and notch 4, MaxAdjCutDiff 3 and cut 3 give 4 + 3 * 12 / 3 = 16,
    // a full unit each side.
    const double slope = (unit - notch) / (std::max(1, MaxAdjCutDiff) * dy);
    const double x0 = rect.left;
    const double y0 = rect.top;
    // One unit of shoulder before the first chamber, the chambers, then one unit more to the tip;
    // the blade top yb lies one text line under y0, which holds the cut symbols.
    const double xs = x0 + unit;
    const double xe = xs + ChamberCount * unit;
    const double xt = xe + unit;
    const double yb = y0 + h;
    const double ybot = yb + deepest * dy;
    const double yend = ybot + deepest * dy / 2;
    const TColor blade = RGBColor(144, 160, 255);
    canvas.SetPen(blade, 1);
    canvas.SetBrush(blade);
    // The blade runs flat from the shoulder to the last chamber, slopes down to the tip at the
    // deepest-cut level, and its bottom lies half a deepest depth lower.
    canvas.Polygon(
        {Pt(x0, yb + 1), Pt(xe, yb + 1), Pt(xt, ybot), Pt(xe + unit / 2, yend), Pt(x0, yend)});
    canvas.SetFont({}, static_cast<int>(h), false, kClBlack);
    // Each chamber is cut as a white trapezoid, widest at the blade top and notch-wide at depth
    // cut * dy, with its cut symbol centred above it.
    for (int32_t c = FirstChamber; c <= LastChamber; ++c) {
        const int cut = cuts[static_cast<size_t>(c)];
        const double cx = xs + (c - FirstChamber) * unit + unit / 2;
        const double cy = yb + cut * dy;
        const double top = notch + (cy - yb) * slope;
        canvas.SetPen(kClWhite, 1);
        canvas.SetBrush(kClWhite);
        canvas.Polygon(
            {Pt(cx - top, yb), Pt(cx + top, yb), Pt(cx + notch, cy), Pt(cx - notch, cy)});
        const std::string symbol(1, CutToChar(cut));
        canvas.TextOut(static_cast<int>(std::lround(cx - canvas.TextWidth(symbol) / 2.0)),
                       static_cast<int>(y0),
                       symbol);
    }
    // The axis's part ends at the blade tip and the blade bottom.
    rect.right = static_cast<int>(std::lround(xt));
    rect.bottom = static_cast<int>(std::lround(yend));
    return true;
}

bool TAxis_Inline::DrawAxisLockPins(TCanvas& canvas, const RLock* lock, TRect& rect)
{
    APinningRows rows;
    // The first row is drawn as the pointed bottom pin and each later row as a rectangle stacked
    // above it; values of 254 or more are not drawn.
    GetAxisPinningRows(rows, lock);
    if (rows.empty()) {
        Collapse(rect);
        return false;
    }
    const int w = canvas.TextWidth("0");
    const int h = canvas.TextHeight("0");
    // Setting the low bit makes both widths odd, so a pin spans cx - pinW/2 to cx + pinW/2 evenly:
    // a digit width of 8 gives 12 | 1 = 13.
    const int pinW = static_cast<int>(std::lround(1.5 * w)) | 1;
    const int colW = static_cast<int>(std::lround(2.5 * w)) | 1;
    const int deepest = std::max(1, DeepestCut);
    const double dy = static_cast<double>(h) / deepest;
    int depth = deepest;
    // depth is the largest total of drawn values over the axis's chambers, at least DeepestCut, so
    // the tallest stack fits; the extra h in yb covers the bottom pin's point.
    for (int32_t c = FirstChamber; c <= LastChamber; ++c) {
        int sum = 0;
        for (const auto& row : rows)
            if (static_cast<size_t>(c) < row.Values.size()
                && row.Values[static_cast<size_t>(c)] < 254)
                sum += row.Values[static_cast<size_t>(c)];
        depth = std::max(depth, sum);
    }
    const int top = rect.top;
    const int yb = static_cast<int>(std::lround(top + depth * dy + h));
    // Under the pins a table holds one text line per row.
    const int tableBottom = yb + static_cast<int>(rows.size()) * h;
    canvas.SetFont({}, h, false, kClBlack);
    std::string text;
    for (int32_t c = FirstChamber; c <= LastChamber; ++c) {
        const size_t ci = static_cast<size_t>(c);
        const int cx = rect.left + (c - FirstChamber) * colW + colW / 2;
        canvas.SetPen(RGBColor(208, 208, 208), 1);
        canvas.SetBrush(RGBColor(208, 208, 208));
        // A gray shaft is filled behind each chamber's pins, from the top down to yb.
        canvas.FillRect({cx - pinW / 2 - 1, top, cx + pinW / 2 + 2, yb});
        double y = yb;
        for (size_t r = 0; r < rows.size(); ++r) {
            if (ci >= rows[r].Values.size())
                continue;
            const int v = rows[r].Values[ci];
            if (v >= 254)
                continue;
            canvas.SetPen(kClBlack, 1);
            canvas.SetBrush(r == 0 ? RGBColor(112, 112, 224) : RGBColor(112, 224, 112));
            if (r == 0) {
                // The bottom pin is h taller than its value, with its tip at y and its sides
                // starting h/4 higher.
                const double height = v * dy + h;
                // Stacks taller than the shaft are clipped at its top rather than drawn above the
                // rectangle.
                const int yTop = static_cast<int>(std::lround(std::max<double>(top, y - height)));
                const int side = static_cast<int>(std::lround(y - h / 4.0));
                canvas.Polygon({{cx, static_cast<int>(std::lround(y))},
                                {cx - pinW / 2, side},
                                {cx - pinW / 2, yTop},
                                {cx + pinW / 2, yTop},
                                {cx + pinW / 2, side}});
                y -= height;
            } else {
                const double height = v * dy;
                const int yTop = static_cast<int>(std::lround(std::max<double>(top, y - height)));
                canvas.Rectangle(
                    {cx - pinW / 2, yTop, cx + pinW / 2 + 1, static_cast<int>(std::lround(y))});
                y -= height;
            }
        }
        for (size_t r = 0; r < rows.size(); ++r) {
            if (ci >= rows[r].Values.size())
                continue;
            // Rows whose value gives no text leave their line empty.
            RowValueText(text, rows[r].Values[ci], rows[r].RowType);
            if (text.empty())
                continue;
            // Row 0 takes the table's bottom line and each later row the line above, the reverse
            // of the table rows' order.
            const int lineTop = tableBottom - static_cast<int>(r + 1) * h;
            canvas.TextOut(cx - canvas.TextWidth(text) / 2, lineTop, text);
        }
    }
    const int right = rect.left + ChamberCount * colW;
    canvas.SetPen(RGBColor(192, 192, 192), 1);
    const int lineTop = tableBottom - h;
    // A light line marks the top of row 0's line, parting the bottom pins' row from the rest.
    canvas.Line(rect.left, lineTop, right, lineTop);
    rect.right = right;
    rect.bottom = tableBottom;
    return true;
}

bool TAxis_Dimple::DrawKeyPart(TCanvas& canvas, const RKey* key, TRect& rect)
{
    // A missing key or empty cuts give an empty array, which the length check below turns into an
    // empty part.
    TCuts cuts = key && !key->key_cuts.empty() ? Owner.StringToCuts(key->key_cuts) : TCuts();
    if (static_cast<int64_t>(cuts.size()) <= LastChamber) {
        Collapse(rect);
        return false;
    }
    const int w = canvas.TextWidth("0");
    const int h = canvas.TextHeight("0");
    const int cell = 2 * w;
    const double r = 0.6 * w;
    canvas.SetFont({}, h, false, kClBlack);
    for (int32_t c = FirstChamber; c <= LastChamber; ++c) {
        const uint8_t cut = cuts[static_cast<size_t>(c)];
        const int x = rect.left + (c - FirstChamber) * cell;
        const double cx = x + cell / 2.0;
        const double cy = rect.top + h + cell / 2.0;
        const std::string symbol(1, CutToChar(cut));
        canvas.TextOut(static_cast<int>(cx) - canvas.TextWidth(symbol) / 2, rect.top, symbol);
        canvas.SetPen(RGBColor(160, 160, 160), 1);
        // A chamber with no dimple gets the white brush; any other cut is filled gray.
        if (cut == kNoDimple)
            canvas.SetBrush(kClWhite, true);
        else
            canvas.SetBrush(RGBColor(160, 160, 160));
        canvas.Polygon(Circle(cx, cy, r));
    }
    // One cell per chamber wide; one text line for the symbols plus one cell for the circles high.
    rect.right = rect.left + ChamberCount * cell;
    rect.bottom = rect.top + h + cell;
    return true;
}

bool TAxis_Dimple::DrawLockPart(TCanvas& canvas, const RLock* lock, TRect& rect)
{
    std::string chart;
    // The chart text gives each chamber three characters, the symbol third: the axis's first
    // chamber reads index 2, the next index 5; past its end the symbol is empty.
    ChartText(chart, lock);
    if (!lock || chart.empty()) {
        Collapse(rect);
        return false;
    }
    const int w = canvas.TextWidth("0");
    const int h = canvas.TextHeight("0");
    const int cell = 2 * w;
    const double r = 0.6 * w;
    canvas.SetFont({}, h, false, kClBlack);
    // The pinning parts are indexed by the chamber's place among all chambers, unlike the chart
    // text, which counts from the axis's first chamber.
    std::vector<std::string> parts = Owner.SplitPinning(lock->lock_pinning);
    for (int32_t c = FirstChamber; c <= LastChamber; ++c) {
        const size_t k = static_cast<size_t>(c - FirstChamber) * 3 + 2;
        const std::string symbol = k < chart.size() ? chart.substr(k, 1) : std::string();
        const int x = rect.left + (c - FirstChamber) * cell;
        const double cx = x + cell / 2.0;
        const double cy = rect.top + h + cell / 2.0;
        canvas.TextOut(static_cast<int>(cx) - canvas.TextWidth(symbol) / 2, rect.top, symbol);
        // A chamber shows a pin when its pinning part exists, is not empty and starts with a
        // character PinValue accepts.
        const bool pin = static_cast<size_t>(c) < parts.size()
                         && !parts[static_cast<size_t>(c)].empty()
                         && PinValue(parts[static_cast<size_t>(c)][0]) >= 0;
        canvas.SetPen(RGBColor(160, 160, 160), 1);
        if (pin)
            canvas.SetBrush(RGBColor(160, 160, 160));
        else
            canvas.SetBrush(kClWhite, true);
        canvas.Polygon(Circle(cx, cy, r));
    }
    rect.right = rect.left + ChamberCount * cell;
    rect.bottom = rect.top + h + cell;
    return true;
}
