// M&C Holland Matrix: shear lines with the snake and the half-26 rules, pin charts, pictures,
// job totals and the key machine header.
#include "core/common/TumbralTranslate.h"
#include "core/manufacturers/uInlineExtras.h"
#include "core/manufacturers/uSystemType_MCH_Matrix.h"
#include "core/storage/uTumbralFile.h"

#include <algorithm>
#include <cmath>

namespace {

// Mirrors the class constants so the code below can use the short names; positions 0..4 of a cut
// array and of its shear lines are dimples, 5..9 are the snake.
constexpr int kDimples = TSystemType_MCH_Matrix::kDimples;
constexpr int kSnakeLength = TSystemType_MCH_Matrix::kSnakeLength;
// Every bit set: a shear-line mask with this value admits any cut, as the 26 mm half rule below
// needs.
constexpr uint64_t kAllOnes = ~uint64_t{0};

} // namespace

// Touches only the snake positions, clipped to the mask count, and widens only a mask that is
// exactly 0b101 (bits 0 and 2, nothing else); any other combination is left as it is.
void TSystemType_MCH_Matrix::WidenSnake(TShearLines& shearLines)
{
    // A snake pin between depths 1 and 3 lets depth 2 pass as well.
    for (size_t i = kDimples; i < std::min(shearLines.size(), size_t{kDimples + kSnakeLength}); ++i)
        if (shearLines[i] == 0b101)
            shearLines[i] = 0b111;
}

// Always leaves ten empty masks, whatever size the vector had before, so later indexing by
// position is in range.
void TSystemType_MCH_Matrix::ClearShearLines(TShearLines& shearLines) const
{
    shearLines.assign(kDimples + kSnakeLength, 0);
}

// ORs each cut's bit into the mask of its position; the lock and the extra flag are ignored here.
// Widening runs after every key and is idempotent, so repeating it across keys gives the same
// result as running it once at the end.
void TSystemType_MCH_Matrix::AddCutsToShearLines(TShearLines& shearLines,
                                                 const TCuts& cuts,
                                                 const RLock*,
                                                 bool) const
{
    // Clamps to the shortest of the three, so a short or overlong cut array never writes past the
    // ten masks.
    size_t n = std::min({shearLines.size(), cuts.size(), size_t{kDimples + kSnakeLength}});
    for (size_t c = 0; c < n; ++c)
        shearLines[c] |= CutBit(cuts[c]);
    WidenSnake(shearLines);
}

// Clears, ORs in every key linked to the lock except excludeKey, then the extra cuts, and last
// applies the 26 mm half rule. A null lock leaves the masks empty, and extraCuts is then ignored.
void TSystemType_MCH_Matrix::ComputeShearLines(TShearLines& shearLines,
                                               const RLock* lock,
                                               const TCuts& extraCuts,
                                               const RKey* excludeKey) const
{
    ClearShearLines(shearLines);
    if (!lock)
        return;
    const auto& links = m_file.KeyLocksByLock();
    // A negative value means the lock has no links. The scan stops at the first link of another
    // lock, so it relies on one lock's links lying together from index first onward.
    int first = m_file.FirstKeyLockOfLock(lock->lock_id);
    if (first >= 0) {
        for (size_t i = static_cast<size_t>(first);
             i < links.size() && links[i]->lock_id == lock->lock_id;
             ++i) {
            PKey key = m_file.FindKey(links[i]->key_id);
            // Keys that cannot be found, the excluded key, and keys with no cut text add nothing;
            // cut text that parses to an empty array is skipped too.
            if (!key || key == excludeKey || key->key_cuts.empty())
                continue;
            TCuts cuts = StringToCuts(key->key_cuts);
            if (!cuts.empty())
                AddCutsToShearLines(shearLines, cuts, lock, false);
        }
    }
    if (!extraCuts.empty())
        AddCutsToShearLines(shearLines, extraCuts, lock, true);
    // A 26 mm half has no pin in the fifth chamber: every cut passes there.
    int64_t hw = lock->hardware_id ? lock->hardware_id : m_file.DefaultHardwareId();
    if (shearLines.size() >= static_cast<size_t>(kDimples) && IsHalf26(hw))
        shearLines[kDimples - 1] = kAllOnes;
}

// After the generic split, a first chamber containing nine consecutive '1' characters is replaced
// by the text "0".
std::vector<std::string> TSystemType_MCH_Matrix::SplitPinning(const std::string& pinning) const
{
    std::vector<std::string> chambers = TSystemType_GenericInline::SplitPinning(pinning);
    if (!chambers.empty() && chambers[0].find("111111111") != std::string::npos)
        chambers[0] = "0";
    return chambers;
}

// Maps a snake chamber's text to kinds 0..5; "02" and "011" both give kind 5. Any other text gives
// -1, which the totals skip and the picture shows as ".".
int TSystemType_MCH_Matrix::SnakeKindOfText(const std::string& text)
{
    if (text == "0")
        return 0;
    if (text == "1")
        return 1;
    if (text == "2")
        return 2;
    if (text == "01")
        return 3;
    if (text == "11")
        return 4;
    if (text == "02" || text == "011")
        return 5;
    return -1;
}

// Collapses each of the last five columns into one snake kind held in row 0 and clears those
// columns in every other row to 255. Rows after the first that are then entirely 255 are removed;
// row 0 is always kept.
APinningRows TSystemType_MCH_Matrix::GetPinningRows(const RLock* lock)
{
    APinningRows rows = TSystemType_GenericInline::GetPinningRows(lock);
    if (rows.empty() || rows[0].Values.size() < static_cast<size_t>(kSnakeLength))
        return rows;
    size_t columns = rows[0].Values.size();
    for (size_t c = columns - kSnakeLength; c < columns; ++c) {
        // The pin values from the bottom up read as one decimal number of digits value + 1.
        int number = 0;
        bool any = false;
        for (auto& row : rows) {
            int v = row.Values[c];
            // Values 4 and above, including the empty marker 255, add no digit.
            if (v < 4) {
                // Example: bottom value 0, then 1, gives 1, then 1*10+2 = 12, so kind 3. The cap
                // at 100000 keeps long stacks from overflowing; any number other than 1, 2, 3, 12
                // or 22 falls to kind 5.
                number = std::min(number * 10 + v + 1, 100000);
                any = true;
            }
            row.Values[c] = 255;
        }
        int kind = number == 1    ? 0
                   : number == 2  ? 1
                   : number == 3  ? 2
                   : number == 12 ? 3
                   : number == 22 ? 4
                                  : 5;
        // A lock without keys has no snake pin to show.
        rows[0].Values[c] = any ? static_cast<uint8_t>(kind) : 255;
    }
    rows.erase(std::remove_if(rows.begin() + 1,
                              rows.end(),
                              [](const RPinningRow& row) {
                                  return std::all_of(row.Values.begin(),
                                                     row.Values.end(),
                                                     [](uint8_t v) { return v == 255; });
                              }),
               rows.end());
    return rows;
}

// Prints rows from the last to the first, so row 0 ends up at the bottom, joined by CRLF with no
// trailing line break. Dimple cells show PinText or "." and snake cells show kind+1 after a space,
// so kind 3 prints as "4". In rows above row 0 the snake cells are 255 and print as ".".
std::string TSystemType_MCH_Matrix::PinningChartText(const RLock* lock)
{
    APinningRows rows = GetPinningRows(lock);
    std::string text;
    for (size_t r = rows.size(); r-- > 0;) {
        const auto& values = rows[r].Values;
        size_t dimples =
            values.size() >= static_cast<size_t>(kSnakeLength) ? values.size() - kSnakeLength : 0;
        std::string line;
        for (size_t c = 0; c < dimples; ++c) {
            std::string cell =
                values[c] >= 254 ? std::string() : PinText(values[c], rows[r].RowType);
            line += cell.empty() ? "." : cell;
        }
        line += ' ';
        for (size_t c = dimples; c < values.size(); ++c)
            line += values[c] >= 254 ? std::string(".") : std::to_string(values[c] + 1);
        if (r + 1 != rows.size())
            text += "\r\n";
        text += line;
    }
    return text;
}

void TSystemType_MCH_Matrix::AddSnakePinsToTotals(const std::vector<std::string>& chambers,
                                                  int32_t quantity,
                                                  THardwareCounter& counter) const
{
    // from is the first snake chamber; with fewer than five chambers it is 0, and every chamber is
    // then also read as a snake chamber.
    size_t from =
        chambers.size() >= static_cast<size_t>(kSnakeLength) ? chambers.size() - kSnakeLength : 0;
    AddChamberPinsToTotals(chambers, from, quantity, counter);
    for (size_t c = from; c < chambers.size(); ++c) {
        int kind = SnakeKindOfText(chambers[c]);
        // Only recognised kinds count, each adding quantity at its kind index of SnakePins.
        if (kind >= 0)
            THardwareCounter::AddAt(counter.SnakePins, kind, quantity);
    }
}

void TSystemType_MCH_Matrix::AddLockToTotals(const RLock* lock,
                                             int32_t quantity,
                                             THardwareCounter& counter)
{
    // A zero or negative quantity, or a null lock, adds nothing to the totals.
    if (quantity <= 0 || !lock)
        return;
    AddCylinderToTotals(m_file, lock, quantity, counter);
    AddSnakePinsToTotals(SplitPinning(lock->lock_pinning), quantity, counter);
}

std::string TSystemType_MCH_Matrix::ExportHeader(const std::string& formatName)
{
    // Only the "SSI" format gets a header; every other format gets an empty string. The section
    // captions are translated, and the rest of the text is fixed.
    if (formatName != "SSI")
        return {};
    const std::string snake = Translate("Snake");
    const std::string dimple = Translate("Dimple");
    return "[4431 " + snake + "-" + dimple + "]\nCardNumber=4431\n"
           + "AxisInfo=#3,2,1#1,2,3,4,5,6,7\nAxisOrder=1,0\n" + "[4146 " + dimple
           + "]\nCardNumber=4146\nAxisInfo=#1,2,3,4,5,6,7\nAxisOrder=0\n" + "[4209 " + snake
           + "]\nCardNumber=4209\nAxisInfo=#3,2,1\nAxisOrder=1";
}

// Builds the dimple-only pin rows: row 0 is the bottom row and the others are master rows. Its
// height is the longest dimple chamber text, at least 1. It also fills the kinds of the last five
// chambers. With fewer than five chambers all of them count as dimples and every kind stays -1; a
// null lock or empty pinning gives no rows.
void TSystemType_MCH_Matrix::DimpleRowsAndKinds(const RLock* lock,
                                                APinningRows& rows,
                                                std::vector<int>& kinds)
{
    rows.clear();
    kinds.assign(kSnakeLength, -1);
    if (!lock || lock->lock_pinning.empty())
        return;
    std::vector<std::string> chambers = SplitPinning(lock->lock_pinning);
    size_t dimples = chambers.size() >= static_cast<size_t>(kSnakeLength)
                         ? chambers.size() - kSnakeLength
                         : chambers.size();
    for (size_t c = dimples; c < chambers.size(); ++c)
        kinds[c - dimples] = SnakeKindOfText(chambers[c]);
    size_t height = 1;
    for (size_t c = 0; c < dimples; ++c)
        height = std::max(height, chambers[c].size());
    rows.resize(height);
    for (size_t r = 0; r < height; ++r) {
        rows[r].RowType = r == 0 ? TPinningRowType::pr_Bottom : TPinningRowType::pr_Master;
        rows[r].Values.assign(dimples, 255);
    }
    for (size_t c = 0; c < dimples; ++c)
        for (size_t r = 0; r < chambers[c].size(); ++r) {
            int v = PinValue(chambers[c][r]);
            // Values outside 0..253 become 255, so they cannot be read as the 254/255 markers the
            // chart treats as empty.
            rows[r].Values[c] = (v < 0 || v > 253) ? 255 : static_cast<uint8_t>(v);
        }
}

// Draws the dimple stacks first and returns false without drawing the snake if that fails. Kinds
// 0..2 draw heights 1..3, every two-pin kind draws height 3, and no kind draws height 0; for
// example, kind 4 draws height 3 with caption "5".
bool TSystemType_MCH_Matrix::DrawLockPins(TCanvas& canvas, const RLock* lock, TRect& rect)
{
    APinningRows rows;
    std::vector<int> kinds;
    DimpleRowsAndKinds(lock, rows, kinds);
    if (!DrawPinStacks(
            canvas,
            rows,
            DeepestCut,
            [this](int v, TPinningRowType t) { return PinText(v, t); },
            rect))
        return false;
    // Snake pins: kinds 0 to 2 are one pin of depth 1 to 3, the others two pins.
    std::vector<int> heights;
    std::vector<std::string> captions;
    for (int kind : kinds) {
        heights.push_back(kind < 0 ? 0 : kind < 3 ? kind + 1 : 3);
        captions.push_back(kind < 0 ? "." : std::to_string(kind + 1));
    }
    DrawExtraPins(canvas, heights, captions, RGBColor(112, 112, 160), rect);
    return true;
}

// Needs exactly ten cuts; otherwise it reports a zero-size rect and returns false. On success
// rect.right and rect.bottom give the drawn extent.
bool TSystemType_MCH_Matrix::DrawKey(TCanvas& canvas, const RKey* key, TRect& rect)
{
    TCuts cuts = key ? StringToCuts(key->key_cuts) : TCuts();
    if (cuts.size() != CutArrayLength()) {
        rect.right = rect.left;
        rect.bottom = rect.top;
        return false;
    }
    const double w = canvas.TextWidth("0");
    const double h = canvas.TextHeight("0");
    const double unit = 2 * w;
    const double notch = std::round(unit / 4);
    const int deepest = std::max(1, DeepestCut);
    const double dy = unit / deepest;
    // The dimple's top half-width grows with depth and reaches one unit at MaxAdjDiff steps.
    // Example: unit 16, notch 4, deepest 4 gives dy 4; with MaxAdjDiff 2, slope is 12/8 = 1.5, and
    // a cut of 2 gives a top of 4 + 8*1.5 = 16.
    const double slope = (unit - notch) / (std::max(1, MaxAdjDiff) * dy);
    const double x0 = rect.left;
    const double y0 = rect.top;
    canvas.SetFont({}, static_cast<int>(h), false, kClBlack);
    PSnake snake = SnakeOfCuts(cuts);
    // "!!" is shown when the snake part of the cuts matches no table entry.
    const std::string code = snake ? snake->code : "!!";
    // The dimples start after the snake's code, however wide its letters are.
    const double xs = x0 + std::max(unit, canvas.TextWidth(code) + w);
    const double xe = xs + kDimples * unit;
    const double xt = xe + unit;
    const double yb = y0 + h;
    const double ybot = yb + deepest * dy;
    const double yend = ybot + deepest * dy / 2;
    const double band = h / 2; // one snake depth step
    const double bandTop = yend + 2;
    // The band is three snake steps tall, one per depth 1..3.
    const double bandBottom = bandTop + 3 * band;
    auto pt = [](double x, double y) {
        return TPoint{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
    };
    canvas.SetPen(RGBColor(160, 160, 240), 1);
    canvas.SetBrush(RGBColor(160, 160, 240));
    canvas.Polygon(
        {pt(x0, yb + 1), pt(xe, yb + 1), pt(xt, ybot), pt(xe + unit / 2, yend), pt(x0, yend)});
    canvas.SetFont({}, static_cast<int>(h), false, kClBlack);
    canvas.TextOut(static_cast<int>(x0), static_cast<int>(y0), code);
    for (int i = 0; i < kDimples; ++i) {
        double cx = xs + i * unit + unit / 2;
        double cy = yb + cuts[static_cast<size_t>(i)] * dy;
        double top = notch + (cy - yb) * slope;
        canvas.SetPen(kClWhite, 1);
        canvas.SetBrush(kClWhite);
        canvas.Polygon(
            {pt(cx - top, yb), pt(cx + top, yb), pt(cx + notch, cy), pt(cx - notch, cy)});
        std::string symbol = CutSymbol(cuts[static_cast<size_t>(i)]);
        canvas.TextOut(static_cast<int>(std::lround(cx - canvas.TextWidth(symbol) / 2.0)),
                       static_cast<int>(y0),
                       symbol);
    }
    // The snake: a band whose groove is as deep as each position's depth.
    canvas.SetPen(RGBColor(112, 112, 160), 1);
    canvas.SetBrush(RGBColor(112, 112, 160));
    canvas.FillRect({static_cast<int>(x0),
                     static_cast<int>(std::lround(bandTop)),
                     static_cast<int>(std::lround(xe)),
                     static_cast<int>(std::lround(bandBottom))});
    for (int i = 0; i < kSnakeLength; ++i) {
        // Stored snake values 0..2 become depths 1..3. Depth 3 ends its groove at bandTop + 2.5
        // steps, half a step above the band's bottom.
        int depth = cuts[static_cast<size_t>(kDimples + i)] + 1;
        double left = xs + i * unit;
        canvas.SetPen(kClWhite, 1);
        canvas.SetBrush(kClWhite);
        canvas.FillRect({static_cast<int>(std::lround(left + unit / 4)),
                         static_cast<int>(std::lround(bandTop)),
                         static_cast<int>(std::lround(left + unit * 3 / 4)),
                         static_cast<int>(std::lround(bandTop + depth * band - band / 2))});
        std::string digit(1, static_cast<char>('0' + depth));
        canvas.TextOut(
            static_cast<int>(std::lround(left + unit / 2 - canvas.TextWidth(digit) / 2.0)),
            static_cast<int>(std::lround(bandBottom + 1)),
            digit);
    }
    rect.right = static_cast<int>(std::lround(xt));
    rect.bottom = static_cast<int>(std::lround(bandBottom + 1 + h));
    return true;
}
