/*
 * Helpers for the generic inline system type: a rule check for a cut sequence, bitmask helpers for
 * choosing which pin positions carry a pattern, accumulation of cylinder and chamber-pin counts,
 * reading a number out of a pinning text, and canvas drawing of pin stacks, extra pins and a
 * dimple key. The three drawing functions size everything from the width and height of the "0"
 * glyph in the current font. Each reads its position from the TRect it is given and writes back
 * right and bottom as the extent drawn, so callers can place the next piece beside or below it.
 */
#include "core/manufacturers/uInlineExtras.h"

#include "core/storage/uTumbralFile.h"

#include <cmath>
#include <cstdlib>

bool InlineRulesHold(const TSystemType_GenericInline& type,
                     const TCuts& cuts,
                     size_t count,
                     bool isMaster)
{
    // Only the first count cuts are checked, and count must equal NumberPins; a longer cuts list
    // is allowed.
    if (count == 0 || cuts.size() < count || static_cast<int>(count) != type.NumberPins)
        return false;
    if (cuts[0] > type.DeepestFirstCut)
        return false;
    const TCuts& tmk = type.TopMasterCuts;
    // A non-master key is compared position by position with TopMasterCuts, so that list must
    // cover every checked position.
    if (!isMaster && tmk.size() < count)
        return false;
    int run = 0;
    for (size_t i = 0; i < count; ++i) {
        int c = cuts[i];
        if (c > type.DeepestCut || c < type.ShallowestCut)
            return false;
        // Unless RelaxedRules is set or MinCutDiff is not positive, each cut must differ from the
        // top master cut by a multiple of MinCutDiff. With MinCutDiff 2 and a master cut of 5, cut
        // 3 passes and cut 4 fails; a negative remainder is still non-zero.
        if (!isMaster && !type.RelaxedRules && type.MinCutDiff > 0
            && (static_cast<int>(tmk[i]) - c) % type.MinCutDiff != 0)
            return false;
        if (i > 0) {
            int p = cuts[i - 1];
            if (std::abs(p - c) > type.MaxAdjDiff)
                return false;
            // run counts equal neighbours ending at i: cuts 2,2,2 give runs 1,2,3, which fails at
            // the third cut when MaxAlikeAdjCuts is 2.
            run = (p == c) ? run + 1 : 1;
        } else {
            run = 1;
        }
        if (run > type.MaxAlikeAdjCuts)
            return false;
    }
    return true;
}

// Counts set bits among the lowest bits positions only.
int PinCount(uint32_t mask, int bits)
{
    int n = 0;
    for (int b = 0; b < bits; ++b)
        n += (mask >> b) & 1u;
    return n;
}

// Lists, in ascending order, every subset of mask with exactly kOf(pins in mask) bits; bits must
// be below 32 for the shift. Mask 1011b over 4 bits has 3 pins, and with kOf(3) = 2 the result is
// 0011b, 1001b, 1010b (3, 9, 10).
std::vector<uint8_t> PinPatterns(uint32_t mask, int bits, int (*kOf)(int pins))
{
    std::vector<uint8_t> patterns;
    int k = kOf(PinCount(mask, bits));
    if (k <= 0)
        return patterns;
    for (uint32_t b = 0; b < (1u << bits); ++b)
        if ((b & ~mask) == 0 && PinCount(b, bits) == k)
            patterns.push_back(static_cast<uint8_t>(b));
    return patterns;
}

// Moves value to the next pattern in the list and returns true when that step lands on the first
// pattern again. With patterns 3, 9, 10 and base 0: value 9 matches index 1 and becomes 10
// (false), then 10 becomes 3 (true).
bool PatternStep(uint8_t& value, uint8_t base, const std::vector<uint8_t>& patterns)
{
    // With no patterns, value becomes 0 and the step reports completion at once.
    if (patterns.empty()) {
        value = 0;
        return true;
    }
    int count = static_cast<int>(patterns.size());
    int i = -1;
    for (int p = 0; p < count; ++p) {
        // The first pattern whose bits are all contained in value is taken as the current one.
        if ((patterns[p] & value) == patterns[p]) {
            i = p;
            break;
        }
    }
    bool differs = value != base;
    // A value equal to base is not advanced: it keeps its contained pattern, or takes the first
    // one when nothing matches.
    if (differs)
        i = (i + 1) % count;
    else if (i < 0)
        i = 0;
    value = patterns[static_cast<size_t>(i)];
    return i == 0 && differs;
}

void AddCylinderToTotals(const TTumbralFile& file,
                         const RLock* lock,
                         int32_t quantity,
                         THardwareCounter& counter)
{
    // Every cylinder is counted in the total, even when its hardware id matches no hardware item
    // and so lands in neither bucket below.
    counter.Cylinders += quantity;
    int64_t hw = lock->hardware_id;
    // A line without hardware falls back to the file's default only when the counter asks for it.
    if (hw == 0 && counter.UseDefaultHardware)
        hw = file.DefaultHardwareId();
    if (hw == 0) {
        counter.CylindersWithoutHardware += quantity;
    } else if (PHardware item = file.FindHardware(hw)) {
        THardwareCounter::AddAt(counter.CylindersPerHardware, file.HardwareIndex(item), quantity);
    }
}

void AddChamberPinsToTotals(const std::vector<std::string>& chambers,
                            size_t count,
                            int32_t quantity,
                            THardwareCounter& counter)
{
    // Only the first count chambers are read, bounded by how many exist.
    for (size_t c = 0; c < std::min(count, chambers.size()); ++c) {
        const std::string& chamber = chambers[c];
        for (size_t i = 0; i < chamber.size(); ++i) {
            int v = TSystemType_GenericInline::PinValue(chamber[i]);
            if (v < 0)
                continue;
            // Character 0 of a chamber counts as a bottom pin and every later one as a master pin,
            // each added at the index of its pin value.
            THardwareCounter::AddAt(i == 0 ? counter.BottomPins : counter.MasterPins, v, quantity);
        }
    }
}

// Skips n '^' separators and reads the decimal digits that follow; fewer than n separators gives
// 0, and the value is capped at 255. "A^B^12x" with n 2 gives 12; with n 0 the digits are read
// from the start.
int PinningMask(const std::string& pinning, int n)
{
    size_t pos = std::string::npos;
    size_t from = 0;
    for (int i = 0; i < n; ++i) {
        pos = pinning.find('^', from);
        if (pos == std::string::npos)
            return 0;
        from = pos + 1;
    }
    int value = 0;
    for (size_t i = from; i < pinning.size() && pinning[i] >= '0' && pinning[i] <= '9'; ++i) {
        value = value * 10 + (pinning[i] - '0');
        if (value > 255)
            return 255;
    }
    return value;
}

bool DrawPinStacks(TCanvas& canvas,
                   const APinningRows& rows,
                   int deepestCut,
                   const std::function<std::string(int value, TPinningRowType type)>& pinText,
                   TRect& rect)
{
    // Nothing to draw: the rect collapses to its top-left corner and the function returns false.
    if (rows.empty() || rows[0].Values.empty()) {
        rect.right = rect.left;
        rect.bottom = rect.top;
        return false;
    }
    const int w = canvas.TextWidth("0");
    const int h = canvas.TextHeight("0");
    // Forcing the widths odd puts each pin exactly on its column centre: a digit width of 8 gives
    // pinW 13 and colW 21.
    int pinW = static_cast<int>(std::lround(1.5 * w)) | 1;
    int colW = static_cast<int>(std::lround(2.5 * w)) | 1;
    // One cut unit is h / deepestCut pixels, so the deepest cut spans one text height.
    const double dy = static_cast<double>(h) / std::max(1, deepestCut);
    int chambers = static_cast<int>(rows[0].Values.size());
    int depth = std::max(1, deepestCut);
    // depth is the tallest stack over all chambers in cut units, at least deepestCut; rows must
    // all have as many values as the first row.
    for (int c = 0; c < chambers; ++c) {
        int sum = 0;
        for (const auto& row : rows)
            if (row.Values[static_cast<size_t>(c)] < 254)
                sum += row.Values[static_cast<size_t>(c)];
        depth = std::max(depth, sum);
    }
    const int top = rect.top;
    // yb is the stacks' base, and the caption table hangs below it with one text line per row.
    const int yb = static_cast<int>(std::lround(top + depth * dy + h));
    const int tableBottom = yb + static_cast<int>(rows.size()) * h;
    canvas.SetFont({}, h, false, kClBlack);
    for (int c = 0; c < chambers; ++c) {
        int cx = rect.left + c * colW + colW / 2;
        canvas.SetPen(RGBColor(208, 208, 208), 1);
        canvas.SetBrush(RGBColor(208, 208, 208));
        canvas.FillRect({cx - pinW / 2 - 1, top, cx + pinW / 2 + 2, yb});
        double y = yb;
        for (size_t r = 0; r < rows.size(); ++r) {
            int v = rows[r].Values[static_cast<size_t>(c)];
            // Values of 254 and above get no pin in the stack, while only 254 is left out of the
            // captions further down.
            if (v >= 254)
                continue;
            TColor fill = RGBColor(112, 112, 224);
            if (rows[r].RowType == TPinningRowType::pr_Master)
                fill = RGBColor(112, 224, 112);
            else if (rows[r].RowType == TPinningRowType::pr_Control)
                fill = RGBColor(234, 108, 6);
            canvas.SetPen(kClBlack, 1);
            canvas.SetBrush(fill);
            // Row 0 is drawn as a pointed pin one text height taller than its value; each later
            // row stacks upward from where the previous one ended, and the top is clamped to the
            // rect.
            double height = r == 0 ? v * dy + h : v * dy;
            int yTop = static_cast<int>(std::lround(std::max<double>(top, y - height)));
            if (r == 0) {
                int side = static_cast<int>(std::lround(y - h / 4.0));
                canvas.Polygon({{cx, static_cast<int>(std::lround(y))},
                                {cx - pinW / 2, side},
                                {cx - pinW / 2, yTop},
                                {cx + pinW / 2, yTop},
                                {cx + pinW / 2, side}});
            } else {
                canvas.Rectangle(
                    {cx - pinW / 2, yTop, cx + pinW / 2 + 1, static_cast<int>(std::lround(y))});
            }
            y -= height;
        }
        for (size_t r = 0; r < rows.size(); ++r) {
            int v = rows[r].Values[static_cast<size_t>(c)];
            if (v == 254)
                continue;
            std::string t = pinText(v, rows[r].RowType);
            if (t.empty())
                continue;
            // Row 0's caption sits on the lowest table line and later rows go upward.
            int lineTop = tableBottom - static_cast<int>(r + 1) * h;
            canvas.TextOut(cx - canvas.TextWidth(t) / 2, lineTop, t);
        }
    }
    int right = rect.left + chambers * colW;
    canvas.SetPen(RGBColor(192, 192, 192), 1);
    for (size_t r = 0; r < rows.size(); ++r) {
        int lineTop = tableBottom - static_cast<int>(r + 1) * h;
        // A rule is drawn above the caption line of each bottom-type row.
        if (rows[r].RowType == TPinningRowType::pr_Bottom)
            canvas.Line(rect.left, lineTop, right, lineTop);
    }
    rect.right = right;
    rect.bottom = tableBottom;
    return true;
}

void DrawExtraPins(TCanvas& canvas,
                   const std::vector<int>& heights,
                   const std::vector<std::string>& captions,
                   TColor colour,
                   TRect& rect)
{
    const int w = canvas.TextWidth("0");
    const int h = canvas.TextHeight("0");
    const int colW = static_cast<int>(std::lround(2 * w)) | 1;
    const int pinW = w | 1;
    const int gap = w;
    // The extra pins start one digit width right of the rect's current right edge, with their base
    // four text heights below the top.
    const int left = rect.right + gap;
    const int base = rect.top + 4 * h;
    canvas.SetFont({}, h, false, kClBlack);
    for (size_t i = 0; i < heights.size(); ++i) {
        int cx = left + static_cast<int>(i) * colW + colW / 2;
        canvas.SetPen(RGBColor(208, 208, 208), 1);
        canvas.SetBrush(RGBColor(208, 208, 208));
        canvas.FillRect({cx - pinW / 2 - 1, rect.top, cx + pinW / 2 + 2, base});
        if (heights[i] > 0) {
            canvas.SetPen(kClBlack, 1);
            canvas.SetBrush(colour);
            // Heights are in text heights, and a height of 0 or less leaves only the grey
            // background.
            canvas.Rectangle({cx - pinW / 2, base - heights[i] * h, cx + pinW / 2 + 1, base});
        }
        if (i < captions.size())
            canvas.TextOut(cx - canvas.TextWidth(captions[i]) / 2, base + 2, captions[i]);
    }
    rect.right = left + static_cast<int>(heights.size()) * colW;
    // The bottom only grows, so it never cuts off anything drawn earlier in the same rect.
    rect.bottom = std::max(rect.bottom, base + 2 + h);
}

void DrawDimpleKey(TCanvas& canvas,
                   const TCuts& cuts,
                   const TSystemType_GenericInline& type,
                   TRect& rect)
{
    const double w = canvas.TextWidth("0");
    // Each cut position takes u pixels, and the key outline extends 1.3u beyond the cuts on both
    // sides.
    const double u = 2 * w;
    // A cut equal to the number of cut symbols gets a radius of 0.9u.
    const double dy = 0.9 * u / std::max<size_t>(1, type.CutSymbols.size());
    const double x0 = rect.left;
    const double y0 = rect.top;
    const double xs = x0 + 1.3 * u;
    const double xe = xs + type.NumberPins * u;
    const double xt = xe + 1.3 * u;
    const double yc = y0 + 1 + 2.1 * u;
    const double yb = yc + u;
    const double h = (yb - y0) / 5;
    auto pt = [](double x, double y) {
        return TPoint{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
    };
    canvas.SetPen(RGBColor(160, 160, 160), 1);
    canvas.SetBrush(RGBColor(224, 224, 224));
    // The tapered 1.3u tip is at the right; ReverseBitting mirrors the outline so the tip is at
    // the left.
    if (!type.ReverseBitting)
        canvas.Polygon({pt(x0 - 1, y0),
                        pt(xt - 1.3 * u, y0),
                        pt(xt, y0 + h),
                        pt(xt, yb - h),
                        pt(xt - 1.3 * u, yb),
                        pt(x0 - 1, yb)});
    else
        canvas.Polygon({pt(xt + 1, y0),
                        pt(x0 + 1.3 * u, y0),
                        pt(x0, y0 + h),
                        pt(x0, yb - h),
                        pt(x0 + 1.3 * u, yb),
                        pt(xt + 1, yb)});
    canvas.SetFont({}, canvas.TextHeight("0"), false, kClBlack);
    for (size_t i = 0; i < cuts.size(); ++i) {
        double x = xs + static_cast<double>(i) * u + u / 2;
        int shade = 160;
        // Circles are painted from the largest inward, each 10 steps darker down to 0, so deeper
        // cuts show darker centres.
        for (int k = cuts[i]; k >= 1; --k, shade = std::max(0, shade - 10)) {
            // A filled circle of radius k * dy, drawn as a polygon without outline.
            double r = k * dy;
            std::vector<TPoint> circle;
            // 24 points at 15 degree steps.
            for (int a = 0; a < 24; ++a) {
                double t = a * 3.14159265358979 / 12;
                circle.push_back(pt(x + r * std::cos(t), yc + r * std::sin(t)));
            }
            canvas.SetPen(RGBColor(shade, shade, shade), 1);
            canvas.SetBrush(RGBColor(shade, shade, shade));
            canvas.Polygon(circle);
        }
        canvas.SetPen(kClBlack, 1);
        // A one-pixel mark at the cut's centre.
        canvas.Line(static_cast<int>(std::lround(x)),
                    static_cast<int>(std::lround(yc)),
                    static_cast<int>(std::lround(x)) + 1,
                    static_cast<int>(std::lround(yc)));
        std::string symbol = type.CutSymbol(cuts[i]);
        canvas.TextOut(static_cast<int>(std::lround(x - canvas.TextWidth(symbol) / 2.0)),
                       static_cast<int>(y0) + 1,
                       symbol);
    }
    rect.right = static_cast<int>(std::lround(xt)) + 1;
    rect.bottom = static_cast<int>(std::lround(yb)) + 1;
}
