// The in-line type's pinning: shear lines, pinning texts, openings, pin charts, the key and
// pin-stack pictures and the counting of pins for jobs.
#include "core/common/TumbralTranslate.h"
#include "core/common/uPrompts.h"
#include "core/engine/uSystemType_GenericInline.h"
#include "core/storage/uTumbralFile.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// Only cut indexes 0 to 31 are represented in a shear-line set.
inline uint64_t Bit(int index)
{
    // A cut index becomes one bit of a 64-bit set, so Bit(3) is 8. Any index outside 0 to 31
    // yields 0, which adds nothing to a set and makes Opens fail for that chamber.
    return (index >= 0 && index < 32) ? (uint64_t{1} << index) : 0;
}

// A set with all 64 bits on, which Bit alone never builds. ShearLinesToPinning writes it as an
// empty chamber and CheckMinPinSize skips it.
constexpr uint64_t kAllOnes = ~uint64_t{0};

} // namespace

// Digits map to 0 to 9 and any character at or above 'A' maps to its code minus 55, so 'A' is 10
// and 'V' is 31. Any other character below 'A', such as '!' or '/', gives -1, which callers treat
// as no pin.
int TSystemType_GenericInline::PinValue(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    unsigned char u = static_cast<unsigned char>(ch);
    if (u >= 'A')
        return u - 55;
    return -1;
}

// The inverse of PinValue for 0 to 35: 0 to 9 become digits, 10 becomes 'A', and 31, the largest
// step a 32-bit set can give, becomes 'V'.
char TSystemType_GenericInline::PinDigit(int value)
{
    if (value <= 9)
        return static_cast<char>('0' + value);
    return static_cast<char>('A' + value - 10);
}

// The set of chamber c collects, as bits, the cut in position c of every key linked to the lock
// except excludeKey, plus extraCuts. For example, keys 2-5 and 4-5 on a two-chamber type give
// {2,4} and {5}. Keys with empty cut text add nothing.
void TSystemType_GenericInline::ComputeShearLines(TShearLines& shearLines,
                                                  const RLock* lock,
                                                  const TCuts& extraCuts,
                                                  const RKey* excludeKey) const
{
    // The chamber count is the type's, never the master key's length: a file whose master key
    // is empty or invalid keeps its pinnings.
    size_t n = static_cast<size_t>(std::max(0, NumberPins));
    // Chambers start empty, so a lock with no usable key ends with every set at 0, which
    // ShearLinesToPinning writes as '!'.
    shearLines.assign(n, 0);
    if (!lock)
        return;
    const auto& links = m_file.KeyLocksByLock();
    int first = m_file.FirstKeyLockOfLock(lock->lock_id);
    if (first >= 0) {
        // KeyLocksByLock keeps one lock's links together. The walk starts at the index
        // FirstKeyLockOfLock returns and stops at the first link of another lock; a negative index
        // skips the walk.
        for (size_t i = static_cast<size_t>(first);
             i < links.size() && links[i]->lock_id == lock->lock_id;
             ++i) {
            PKey key = m_file.FindKey(links[i]->key_id);
            // excludeKey is compared by address, giving the shear lines the lock would have
            // without that key.
            if (!key || key == excludeKey)
                continue;
            const std::string& text = key->key_cuts;
            if (text.empty())
                continue;
            TCuts cuts = StringToCuts(text);
            // Only the first NumberPins cuts count, and a shorter key marks only its leading
            // chambers.
            for (size_t c = 0; c < std::min(n, cuts.size()); ++c)
                shearLines[c] |= Bit(cuts[c]);
        }
    }
    // extraCuts is merged the same way whether or not the lock has links, so a key that is not
    // linked can be tried against the lock.
    for (size_t c = 0; c < std::min(n, extraCuts.size()); ++c)
        shearLines[c] |= Bit(extraCuts[c]);
}

// Merges cuts into sets the caller has already sized and never grows them; the lock and flag
// arguments are not read here.
void TSystemType_GenericInline::AddCutsToShearLines(TShearLines& shearLines,
                                                    const TCuts& cuts,
                                                    const RLock*,
                                                    bool) const
{
    for (size_t c = 0; c < std::min(shearLines.size(), cuts.size()); ++c)
        shearLines[c] |= Bit(cuts[c]);
}

// Each set becomes one chamber after a '/': 0 writes '!', all ones writes nothing, and any other
// set writes its bits from the lowest up as steps. The first step is measured from 0 and each
// later one from the previous bit. Example: {2,5,9} gives "234", so the sets {2,5,9}, {0} and {}
// give "234/0/!".
std::string TSystemType_GenericInline::ShearLinesToPinning(const TShearLines& shearLines) const
{
    std::string text;
    for (uint64_t set : shearLines) {
        text += '/';
        if (set == 0) {
            text += '!';
            continue;
        }
        if (set == kAllOnes)
            continue;
        int previous = 0;
        for (int j = 0; j < 32; ++j) {
            if (set & Bit(j)) {
                text += PinDigit(j - previous);
                previous = j;
            }
        }
    }
    // Drops the leading '/', leaving separators only between chambers; with no chambers the text
    // is empty.
    if (!text.empty())
        text.erase(0, 1);
    return text;
}

// Every '/' ends a piece and empty pieces are kept, so there is always one more piece than
// slashes. "" gives one empty piece, and "23//0" gives "23", "" and "0".
std::vector<std::string> TSystemType_GenericInline::SplitPinning(const std::string& pinning) const
{
    std::vector<std::string> chambers;
    size_t pos = 0;
    while (true) {
        size_t cut = pinning.find('/', pos);
        chambers.push_back(
            pinning.substr(pos, cut == std::string::npos ? std::string::npos : cut - pos));
        if (cut == std::string::npos)
            break;
        pos = cut + 1;
    }
    return chambers;
}

// A key opens only if each chamber's set holds its cut. A key with fewer cuts than chambers never
// opens, cuts past the last chamber are ignored, and with no chambers every key opens.
bool TSystemType_GenericInline::Opens(const TCuts& cuts, const TShearLines& shearLines) const
{
    if (cuts.size() < shearLines.size())
        return false;
    for (size_t i = 0; i < shearLines.size(); ++i)
        if ((shearLines[i] & Bit(cuts[i])) == 0)
            return false;
    return true;
}

// In each of the first NumberPins chambers, two neighbouring shear lines closer than MinPinSize
// fail the check. With MinPinSize 2, the set {3,4} fails and {3,5} passes. The lowest bit has no
// neighbour below it, and all-ones sets are skipped.
bool TSystemType_GenericInline::CheckMinPinSize(const TShearLines& shearLines, const RLock*) const
{
    if (MinPinSize == 0)
        return true;
    size_t n = std::min(shearLines.size(), static_cast<size_t>(std::max(0, NumberPins)));
    for (size_t i = 0; i < n; ++i) {
        uint64_t set = shearLines[i];
        if (set == kAllOnes)
            continue;
        int previous = -1;
        for (int j = 0; j < 32; ++j) {
            if (!(set & Bit(j)))
                continue;
            if (previous >= 0 && j - previous < MinPinSize)
                return false;
            previous = j;
        }
    }
    return true;
}

// The shear lines come from the lock's linked keys, so a linked key with a cut for every chamber
// opens it. An unlinked key opens it only if each of its cuts matches some linked key's cut in
// that chamber.
bool TSystemType_GenericInline::KeyOpensLock(const RKey* key, const RLock* lock)
{
    if (!key || !lock || key->key_cuts.empty())
        return false;
    TShearLines shearLines;
    ComputeShearLines(shearLines, lock);
    return Opens(StringToCuts(key->key_cuts), shearLines);
}

void TSystemType_GenericInline::UpdateLockPinning(RLock* lock, bool save)
{
    if (!lock)
        return;
    // The old text is kept so that only a real change marks the lock and resets lock_version to 0.
    std::string old = lock->lock_pinning;
    TShearLines shearLines;
    ComputeShearLines(shearLines, lock);
    // The flag is cleared before the prompt, so one warning is shown until WarnMinPinViolation is
    // set again. While Busy, no check is made.
    if (!Busy && WarnMinPinViolation && !CheckMinPinSize(shearLines, lock)) {
        WarnMinPinViolation = false;
        GlobalPrompts().Warning(Translate("Warning"), Translate("Warning_MinPinViolation"));
    }
    lock->lock_pinning = ShearLinesToPinning(shearLines);
    if (lock->lock_pinning != old) {
        lock->changed = true;
        lock->lock_version = 0;
        // Without save, the lock is only marked changed in memory and UpdateLock is not called.
        if (save)
            m_file.UpdateLock(*lock);
    }
}

// Builds one column per chamber and one row per pin position: row 0 holds each chamber's first
// digit as the bottom pin, and later rows hold the master steps. Example: "23/5" gives row 0 [2,5]
// and row 1 [3,255]; ReverseBitting swaps the columns to [5,2] and [255,3].
APinningRows TSystemType_GenericInline::GetPinningRows(const RLock* lock)
{
    APinningRows rows;
    if (!lock || lock->lock_pinning.empty())
        return rows;
    std::vector<std::string> chambers = SplitPinning(lock->lock_pinning);
    if (ReverseBitting)
        std::reverse(chambers.begin(), chambers.end());
    size_t height = 0;
    for (const auto& c : chambers)
        height = std::max(height, c.size());
    rows.resize(height);
    for (size_t r = 0; r < height; ++r) {
        rows[r].RowType = r == 0 ? TPinningRowType::pr_Bottom : TPinningRowType::pr_Master;
        // 255 marks a place with no pin, so a '!' chamber, or a chamber shorter than the tallest,
        // keeps 255 in those rows.
        rows[r].Values.assign(chambers.size(), 255);
    }
    for (size_t c = 0; c < chambers.size(); ++c) {
        for (size_t r = 0; r < chambers[c].size(); ++r) {
            int v = PinValue(chambers[c][r]);
            // Values above 253 become 255, which keeps 254 apart; PinningChartText and
            // DrawLockPins treat 254 as a blank cell rather than a pin.
            rows[r].Values[c] = (v < 0 || v > 253) ? 255 : static_cast<uint8_t>(v);
        }
    }
    return rows;
}

// 255 gives empty text. A bottom pin's value equals the chamber's lowest cut, so it shows as that
// cut's symbol, while master rows show the plain step number.
std::string TSystemType_GenericInline::PinText(int value, TPinningRowType rowType) const
{
    if (value == 255)
        return {};
    if (rowType == TPinningRowType::pr_Bottom)
        return CutSymbol(value);
    return std::to_string(value);
}

// Rows are written from the highest down to row 0, so the bottom pins come last, like the foot of
// a pin stack. Each cell is right-aligned in three characters, 255 shows '.', 254 shows blanks,
// and lines are joined by CR LF. "23/5" gives "  3  ." followed by the cut symbols of 2 and 5.
std::string TSystemType_GenericInline::PinningChartText(const RLock* lock)
{
    APinningRows rows = GetPinningRows(lock);
    std::string text;
    for (size_t r = rows.size(); r-- > 0;) {
        std::string line;
        for (uint8_t v : rows[r].Values) {
            std::string cell;
            if (v != 254) {
                cell = PinText(v, rows[r].RowType);
                if (cell.empty())
                    cell = ".";
            }
            if (cell.size() < 3)
                cell.insert(0, 3 - cell.size(), ' ');
            line += cell;
        }
        if (!text.empty())
            text += "\r\n";
        text += line;
    }
    return text;
}

// With no key or no cuts, the rect collapses to its top-left corner and false is returned.
// Otherwise the blade, one white notch per cut and the cut symbols above it are drawn, and rect is
// widened to cover the drawing.
bool TSystemType_GenericInline::DrawKey(TCanvas& canvas, const RKey* key, TRect& rect)
{
    if (!key || key->key_cuts.empty()) {
        rect.right = rect.left;
        rect.bottom = rect.top;
        return false;
    }
    TCuts cuts = StringToCuts(DisplayOrder(key->key_cuts));
    const double w = canvas.TextWidth("0");
    const double h = canvas.TextHeight("0");
    // One chamber is two digit widths wide, and dy is chosen so that the deepest cut reaches ybot,
    // one unit below the blade edge yb.
    const double unit = 2 * w;
    const double notch = std::round(unit / 4);
    const int deepest = std::max(1, DeepestCut);
    const double dy = unit / deepest;
    // A notch's half-width at the edge is notch + cut × (unit − notch) / MaxAdjDiff, so a cut of
    // depth MaxAdjDiff opens a full unit on each side. With unit 16, notch 4 and MaxAdjDiff 4, cut
    // 2 gives a half-width of 10.
    const double slope = (unit - notch) / (std::max(1, MaxAdjDiff) * dy);
    const double x0 = rect.left;
    const double y0 = rect.top;
    const double xs = x0 + unit;
    const double xe = xs + NumberPins * unit;
    const double xt = xe + unit;
    const double yb = y0 + h;
    const double ybot = yb + DeepestCut * dy;
    const double yend = ybot + DeepestCut * dy / 2;
    auto pt = [](double x, double y) {
        return TPoint{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
    };

    canvas.SetPen(RGBColor(160, 160, 240), 1);
    canvas.SetBrush(RGBColor(160, 160, 240));
    // The blade's tip is at xt on the right. With ReverseBitting the slope moves to the left end,
    // and xs leaves one unit of shoulder before the first chamber.
    if (!ReverseBitting) {
        canvas.Polygon(
            {pt(x0, yb + 1), pt(xe, yb + 1), pt(xt, ybot), pt(xe + unit / 2, yend), pt(x0, yend)});
    } else {
        canvas.Polygon(
            {pt(x0, ybot), pt(xs, yb + 1), pt(xt, yb + 1), pt(xt, yend), pt(xs - unit / 2, yend)});
    }
    canvas.SetFont({}, static_cast<int>(h), false, kClBlack);
    // Cuts are taken in DisplayOrder, so column i shows the i-th cut of that order. Each notch is
    // a trapezoid that narrows from its width at yb to 2 × notch at depth cy.
    for (size_t i = 0; i < cuts.size(); ++i) {
        double cx = xs + i * unit + unit / 2;
        double cy = yb + cuts[i] * dy;
        double top = notch + (cy - yb) * slope;
        canvas.SetPen(kClWhite, 1);
        canvas.SetBrush(kClWhite);
        canvas.Polygon(
            {pt(cx - top, yb), pt(cx + top, yb), pt(cx + notch, cy), pt(cx - notch, cy)});
        std::string symbol = CutSymbol(cuts[i]);
        canvas.TextOut(static_cast<int>(std::lround(cx - canvas.TextWidth(symbol) / 2.0)),
                       static_cast<int>(y0),
                       symbol);
    }
    rect.right = static_cast<int>(std::lround(xt));
    rect.bottom = static_cast<int>(std::lround(yend));
    return true;
}

// With no pinning rows, the rect collapses and false is returned. Otherwise each chamber is drawn
// as a grey bore with its pins stacked upward from yb, a table of pin texts is written beneath,
// and rect ends at the table's lower right.
bool TSystemType_GenericInline::DrawLockPins(TCanvas& canvas, const RLock* lock, TRect& rect)
{
    APinningRows rows = GetPinningRows(lock);
    if (rows.empty()) {
        rect.right = rect.left;
        rect.bottom = rect.top;
        return false;
    }
    const int w = canvas.TextWidth("0");
    const int h = canvas.TextHeight("0");
    // OR-ing with 1 makes both widths odd, so a pin is symmetric about cx. With a digit width of
    // 7, pinW is 11 and colW is 19.
    int pinW = static_cast<int>(std::lround(1.5 * w)) | 1;
    int colW = static_cast<int>(std::lround(2.5 * w)) | 1;
    const double dy = static_cast<double>(h) / std::max(1, DeepestCut);
    int chambers = static_cast<int>(rows[0].Values.size());
    int depth = std::max(1, DeepestCut);
    // depth is the largest sum of pin values in any column, never below DeepestCut or 1, so yb
    // leaves room for every stack plus the extra h that a bottom pin is drawn taller by.
    for (int c = 0; c < chambers; ++c) {
        int sum = 0;
        for (const auto& row : rows)
            if (row.Values[c] != 255 && row.Values[c] != 254)
                sum += row.Values[c];
        depth = std::max(depth, sum);
    }
    const int top = rect.top;
    const int yb = static_cast<int>(std::lround(top + depth * dy + h));
    const int tableBottom = yb + static_cast<int>(rows.size()) * h;

    canvas.SetFont({}, h, false, kClBlack);
    for (int c = 0; c < chambers; ++c) {
        int left = rect.left + c * colW;
        int cx = left + colW / 2;
        canvas.SetPen(RGBColor(208, 208, 208), 1);
        canvas.SetBrush(RGBColor(208, 208, 208));
        canvas.FillRect({cx - pinW / 2 - 1, top, cx + pinW / 2 + 2, yb});
        double y = yb;
        for (size_t r = 0; r < rows.size(); ++r) {
            int v = rows[r].Values[c];
            if (v == 255 || v == 254)
                continue;
            TColor fill = RGBColor(112, 112, 224);
            if (rows[r].RowType == TPinningRowType::pr_Master)
                fill = RGBColor(112, 224, 112);
            else if (rows[r].RowType == TPinningRowType::pr_Control)
                fill = RGBColor(234, 108, 6);
            canvas.SetPen(kClBlack, 1);
            canvas.SetBrush(fill);
            // The bottom pin is h taller than its value and drawn as a pentagon pointed at y;
            // master pins are plain rectangles v × dy high. Both are clipped so that no pin starts
            // above top.
            if (r == 0) {
                double height = v * dy + h;
                int yTop = static_cast<int>(std::lround(std::max<double>(top, y - height)));
                int side = static_cast<int>(std::lround(y - h / 4.0));
                canvas.Polygon({{cx, static_cast<int>(std::lround(y))},
                                {cx - pinW / 2, side},
                                {cx - pinW / 2, yTop},
                                {cx + pinW / 2, yTop},
                                {cx + pinW / 2, side}});
                y -= height;
            } else {
                double height = v * dy;
                int yTop = static_cast<int>(std::lround(std::max<double>(top, y - height)));
                canvas.Rectangle(
                    {cx - pinW / 2, yTop, cx + pinW / 2 + 1, static_cast<int>(std::lround(y))});
                y -= height;
            }
        }
        for (size_t r = 0; r < rows.size(); ++r) {
            if (rows[r].Values[c] == 254)
                continue;
            std::string t = PinText(rows[r].Values[c], rows[r].RowType);
            if (t.empty())
                continue;
            // Row r is written on the r-th line up from tableBottom, so the bottom pins' line is
            // the lowest, as in PinningChartText.
            int lineTop = tableBottom - static_cast<int>(r + 1) * h;
            canvas.TextOut(cx - canvas.TextWidth(t) / 2, lineTop, t);
        }
    }
    // A rule is drawn along the top of the bottom pins' text line and along the foot of each
    // control row's line.
    canvas.SetPen(RGBColor(192, 192, 192), 1);
    int right = rect.left + chambers * colW;
    for (size_t r = 0; r < rows.size(); ++r) {
        int lineTop = tableBottom - static_cast<int>(r + 1) * h;
        if (rows[r].RowType == TPinningRowType::pr_Bottom)
            canvas.Line(rect.left, lineTop, right, lineTop);
        if (rows[r].RowType == TPinningRowType::pr_Control)
            canvas.Line(rect.left, lineTop + h, right, lineTop + h);
    }
    rect.right = right;
    rect.bottom = tableBottom;
    return true;
}

// Only blanks are counted, quantity at a time. The key itself is not read, and a quantity of 0 or
// less adds nothing.
void TSystemType_GenericInline::AddKeyToTotals(const RKey*,
                                               int32_t quantity,
                                               THardwareCounter& counter)
{
    if (quantity > 0)
        counter.KeyBlanks += quantity;
}

// Adds quantity cylinders and books them under the lock's hardware. When the lock has none and
// UseDefaultHardware is on, the default hardware is used; if the id is still 0, they count as
// without hardware. An id that FindHardware cannot find is counted in neither. Pins are tallied by
// value, each chamber's first digit as a bottom pin and the rest as master pins. "23/5" with
// quantity 2 adds 2 to BottomPins[2], BottomPins[5] and MasterPins[3].
void TSystemType_GenericInline::AddLockToTotals(const RLock* lock,
                                                int32_t quantity,
                                                THardwareCounter& counter)
{
    if (quantity <= 0 || !lock)
        return;
    counter.Cylinders += quantity;
    int64_t hw = lock->hardware_id;
    if (hw == 0 && counter.UseDefaultHardware)
        hw = m_file.DefaultHardwareId();
    if (hw == 0) {
        counter.CylindersWithoutHardware += quantity;
    } else if (PHardware item = m_file.FindHardware(hw)) {
        THardwareCounter::AddAt(counter.CylindersPerHardware, m_file.HardwareIndex(item), quantity);
    }
    for (const auto& chamber : SplitPinning(lock->lock_pinning)) {
        for (size_t i = 0; i < chamber.size(); ++i) {
            int v = PinValue(chamber[i]);
            if (v < 0)
                continue;
            THardwareCounter::AddAt(i == 0 ? counter.BottomPins : counter.MasterPins, v, quantity);
        }
    }
}

// The callbacks give the index a lock's shear lines and a key's cuts by this type's rules, and
// SetOpensEveryLock hands it KeyOpensEveryLock. Both callers here call Rebuild(false) before any
// query.
std::unique_ptr<TProjectOpenings> TSystemType_GenericInline::NewOpenings() const
{
    // Every cut index a shear-line set can hold has its row.
    auto openings = std::make_unique<TProjectOpenings>(
        m_file,
        std::max(0, NumberPins),
        32,
        [this](TShearLines& lines, const RLock* lock) { ComputeShearLines(lines, lock); },
        [this](const RKey* key) { return StringToCuts(key->key_cuts); });
    openings->SetOpensEveryLock([this](const TCuts& cuts) { return KeyOpensEveryLock(cuts); });
    return openings;
}

// Goes through the batch form with a one-key list and returns its only list. When the opening
// index does not apply, the base class's method is used instead.
std::vector<PLock> TSystemType_GenericInline::GetPhantomLocks(const RKey* key)
{
    if (!OpeningIndexApplies())
        return TSystemType::GetPhantomLocks(key);
    return GetPhantomLocksOfKeys({key}).front();
}

std::vector<std::vector<PLock>>
TSystemType_GenericInline::GetPhantomLocksOfKeys(const std::vector<const RKey*>& keys)
{
    if (!OpeningIndexApplies())
        return TSystemType::GetPhantomLocksOfKeys(keys);
    // Holds one list per input key, in input order; a null key or a key without cuts keeps an
    // empty list.
    std::vector<std::vector<PLock>> result(keys.size());
    auto openings = NewOpenings();
    openings->Rebuild(false);
    // Each list in the order of the lock list, as the pairwise walk gives it.
    const auto& locksById = m_file.LocksById();
    const auto& byOrder = m_file.LocksByOrder();
    // rank maps an index slot, which is also the position in LocksById, to that lock's position in
    // LocksByOrder. Slots not reached from LocksByOrder keep rank 0.
    std::vector<size_t> rank(locksById.size(), 0);
    for (size_t i = 0; i < byOrder.size(); ++i) {
        int slot = openings->LockSlot(byOrder[i]->lock_id);
        if (slot >= 0)
            rank[static_cast<size_t>(slot)] = i;
    }
    for (size_t k = 0; k < keys.size(); ++k) {
        if (!keys[k] || keys[k]->key_cuts.empty())
            continue;
        std::vector<size_t> slots = openings->PhantomLockSlots(keys[k]);
        std::sort(
            slots.begin(), slots.end(), [&](size_t a, size_t b) { return rank[a] < rank[b]; });
        for (size_t slot : slots)
            result[k].push_back(locksById[slot]);
    }
    return result;
}

// When the index applies, each key with cuts is marked if PhantomLockSlots(key, 1) returns any
// slot; otherwise the pairwise walk does the work. KeysWithPhantomIds ends sorted by key id, and
// its size is returned.
int TSystemType_GenericInline::FindKeysWithPhantoms()
{
    if (!OpeningIndexApplies())
        return FindKeysWithPhantomsPairwise();
    KeysWithPhantomIds.clear();
    auto openings = NewOpenings();
    openings->Rebuild(false);
    const auto& keys = m_file.KeysById();
    int n = static_cast<int>(keys.size());
    auto last = std::chrono::steady_clock::now();
    for (int k = 0; k < n; ++k) {
        const RKey* key = keys[static_cast<size_t>(k)];
        if (!key->key_cuts.empty() && !openings->PhantomLockSlots(key, 1).empty())
            KeysWithPhantomIds.push_back(key->key_id);
        // (k & 255) == 255 holds at k = 255, 511 and so on, so the clock is read once per 256 keys
        // and progress is sent at most every 250 ms. The percentage is (k + 1) × 100 / n.
        if ((k & 255) == 255) {
            auto now = std::chrono::steady_clock::now();
            if (now - last >= std::chrono::milliseconds(250)) {
                last = now;
                DoProgress((k + 1) * 100 / n);
            }
        }
    }
    // 100 is always reported, even for a project without keys where the loop never runs.
    DoProgress(100);
    std::sort(KeysWithPhantomIds.begin(), KeysWithPhantomIds.end());
    return static_cast<int>(KeysWithPhantomIds.size());
}

// The reference: each lock's shear lines once, then every key against every lock.
int TSystemType_GenericInline::FindKeysWithPhantomsPairwise()
{
    KeysWithPhantomIds.clear();
    const auto& locks = m_file.LocksById();
    const auto& keys = m_file.KeysById();
    const auto& links = m_file.KeyLocksByKey();
    // Shear lines are computed once per lock and indexed like LocksById, so each key costs one
    // Opens per lock instead of a recomputation.
    std::vector<TShearLines> shearLines(locks.size());
    for (size_t i = 0; i < locks.size(); ++i)
        ComputeShearLines(shearLines[i], locks[i]);
    int n = static_cast<int>(keys.size());
    auto last = std::chrono::steady_clock::now();
    TCuts cuts;
    for (int k = 0; k < n; ++k) {
        const RKey* key = keys[k];
        if (!key->key_cuts.empty()) {
            cuts = StringToCuts(key->key_cuts);
            // The key's own locks, sorted by lock id like the lock list.
            int own = m_file.FirstKeyLockOfKey(key->key_id);
            for (size_t l = 0; l < locks.size(); ++l) {
                int64_t id = locks[l]->lock_id;
                // own is a cursor over this key's links in KeyLocksByKey. Locks come in ascending
                // id, so the cursor only moves forward, and a lock counts as assigned when the
                // cursor sits on a link with the same id. Example: links to locks 3 and 7, walked
                // against locks 1, 3, 5 and 7, mark 3 and 7 as assigned and leave 1 and 5 to
                // Opens. A negative own means the key has no links.
                while (own >= 0 && own < static_cast<int>(links.size())
                       && links[own]->key_id == key->key_id && links[own]->lock_id < id)
                    ++own;
                bool assigned = own >= 0 && own < static_cast<int>(links.size())
                                && links[own]->key_id == key->key_id && links[own]->lock_id == id;
                // The first unassigned lock the key opens is enough; the break skips the remaining
                // locks.
                if (!assigned && Opens(cuts, shearLines[l])) {
                    KeysWithPhantomIds.push_back(key->key_id);
                    break;
                }
            }
        }
        // Unlike the index path, the clock is read after every key.
        auto now = std::chrono::steady_clock::now();
        if (now - last >= std::chrono::milliseconds(250)) {
            last = now;
            DoProgress((k + 1) * 100 / n);
        }
    }
    DoProgress(100);
    std::sort(KeysWithPhantomIds.begin(), KeysWithPhantomIds.end());
    return static_cast<int>(KeysWithPhantomIds.size());
}
