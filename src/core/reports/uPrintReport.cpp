/*
 * Prints a system's report on a print device's canvas: a general page, key and lock listings,
 * hardware totals and a keying matrix, in that order, as Sections allows. UseProject or UseJob
 * fills Keys, Locks and Job before Print is called. Each section that prints anything calls
 * StartPage, which turns the page and draws the header, the footer and the centred SectionTitle.
 * Every section then moves the shared cursor Y down the page and calls StartPage again when the
 * next block would pass Bottom. Fonts are set on the shared canvas step by step, so Lh and text
 * widths depend on whichever font was chosen last.
 */
#include "core/reports/uPrintReport.h"

#include "core/common/TumbralTranslate.h"
#include "core/common/uFileNames.h"
#include "core/common/uPrintDevice.h"
#include "core/common/uTumbralException.h"
#include "core/engine/uSystemType.h"
#include "core/jobs/uHardwareTotals.h"
#include "core/jobs/uTumbralJob.h"
#include "core/reports/uPrnItem.h"
#include "core/reports/uSimplePrintGrid.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uRecordTraits.h"
#include "core/storage/uTumbralFile.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

// Rounds halfway cases away from zero through std::lround, so 0.1 * 45 = 4.5 gives 5.
int Round(double v)
{
    return static_cast<int>(std::lround(v));
}

// The grey is used for the keying matrix cell edges; the sizes are in points.
constexpr TColor kRuleGrey = 0x707070;
constexpr int kBodyPoints = 10;
constexpr int kHeadingPoints = 16;

// Counts code points rather than bytes by skipping UTF-8 continuation bytes (10xxxxxx); an "é"
// stored in two bytes counts as 1.
size_t Utf8Length(const std::string& s)
{
    size_t n = 0;
    for (unsigned char c : s)
        n += (c & 0xC0) != 0x80;
    return n;
}

// The label is right-aligned in plain text so that labels line up against their values; the value
// is left-aligned in bold.
void AddValueRow(TSimplePrintGrid& grid, const std::string& label, const std::string& value)
{
    TSimplePrintRow& row = grid.AddRow();
    row.AddCell(label, TLayoutAlign::End, TFontStyle::Normal);
    row.AddCell(value, TLayoutAlign::Start, TFontStyle::Bold);
}

} // namespace

// System notes print only for a project report outside release mode, and hardware totals only for
// a job; the other flags keep their defaults.
TPrintSections TPrintSections::ForCaller(bool job, bool releaseMode)
{
    TPrintSections s;
    s.SystemNotes = !job && !releaseMode;
    s.HardwareTotals = job;
    return s;
}

TPrintReport::TPrintReport(TTumbralFile& file, TPrintDevice& device)
    : m_file(file)
    , m_device(device)
    , m_type(file.GetSystemType())
{}

// Replaces any earlier lists with copies of the file's keys and locks in display order; Job is
// left as it is.
void TPrintReport::UseProject()
{
    Keys.clear();
    Locks.clear();
    for (PKey k : m_file.KeysByOrder())
        Keys.push_back(*k);
    for (PLock l : m_file.LocksByOrder())
        Locks.push_back(*l);
}

// Keeps a pointer to the job, so the job must outlive the printing, and lists its lines converted
// to records through KeyOfLine and LockOfLine.
void TPrintReport::UseJob(TTumbralJob& job)
{
    Job = &job;
    Keys.clear();
    Locks.clear();
    for (PJobKey k : job.KeysByOrder())
        Keys.push_back(KeyOfLine(*k));
    for (PJobLock l : job.LocksByOrder())
        Locks.push_back(LockOfLine(*l));
}

// Only text is upper-cased (ASCII a-z) while numbers are compared as stored, so "k12" finds "K12"
// but not "k12". Returns the first match, or -1 for empty text or no match.
int TPrintReport::FindNumber(const std::vector<std::string>& numbers, const std::string& text)
{
    if (text.empty())
        return -1;
    std::string wanted = text;
    for (char& c : wanted)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    for (size_t i = 0; i < numbers.size(); ++i)
        if (numbers[i] == wanted)
            return static_cast<int>(i);
    return -1;
}

std::vector<std::string> TPrintReport::KeyNumbers() const
{
    std::vector<std::string> numbers;
    for (const auto& k : Keys)
        numbers.push_back(k.key_number);
    return numbers;
}

std::vector<std::string> TPrintReport::LockNumbers() const
{
    std::vector<std::string> numbers;
    for (const auto& l : Locks)
        numbers.push_back(l.lock_number);
    return numbers;
}

// "A1" and "Main" give "TMB-" followed by CleanFileName("A1-Main"); when both are empty a fixed
// name is used.
std::string TPrintReport::DocumentTitle(const std::string& number, const std::string& name)
{
    std::string t = number;
    if (!name.empty())
        t = t.empty() ? name : t + "-" + name;
    if (t.empty())
        t = "Unnamed System";
    return "TMB-" + CleanFileName(t);
}

// Makes the same choice as DocumentTitle, but joins with " - " and falls back to a translated
// text, for the page header.
std::string TPrintReport::HeaderTitle(const std::string& number, const std::string& name)
{
    if (!number.empty() && !name.empty())
        return number + " - " + name;
    if (!number.empty())
        return number;
    if (!name.empty())
        return name;
    return Translate("Print.UnNamedSystem");
}

TCanvas& TPrintReport::Canvas()
{
    return m_device.Canvas();
}

// Every report font is built from this fixed-pitch body font; the bold and heading fonts change
// only the weight and size.
TCanvasFont TPrintReport::BodyFontValue() const
{
    TCanvasFont f;
    f.name = m_fontName;
    f.pointSize = kBodyPoints;
    f.fixedPitch = true;
    return f;
}

void TPrintReport::BodyFont()
{
    Canvas().SetFont(BodyFontValue());
}

void TPrintReport::BoldFont()
{
    TCanvasFont f = BodyFontValue();
    f.bold = true;
    Canvas().SetFont(f);
}

void TPrintReport::HeadingFont()
{
    TCanvasFont f = BodyFontValue();
    f.pointSize = kHeadingPoints;
    f.bold = true;
    Canvas().SetFont(f);
}

void TPrintReport::RulePen()
{
    Canvas().SetPen(kClBlack, 1);
    Canvas().SetPenStyle(TPenStyle::Solid);
}

// This is the height of a digit in the font set last, so callers set the body font first when they
// want the body line height.
int TPrintReport::Lh()
{
    return Canvas().TextHeight("0");
}

// Returns the page count. With no section enabled nothing is begun and 0 is returned, and EndDoc
// is called only once StartPage has begun the document.
int TPrintReport::Print()
{
    if (!Sections.Any())
        return 0;
    if (Sections.TitlePage)
        PrintTitlePage();
    if (Sections.Keys)
        PrintKeys(FirstKey, LastKey);
    if (Sections.Locks)
        PrintLocks(FirstLock, LastLock);
    if (Sections.HardwareTotals)
        PrintHardwareTotals();
    if (Sections.KeyingMatrix)
        PrintKeyingMatrix();
    if (PageNumber > 0)
        m_device.EndDoc();
    return PageNumber;
}

// The first call begins the document and fixes the page frame; later calls only turn the page. Set
// SectionTitle before calling, because it is printed on every new page.
void TPrintReport::StartPage()
{
    if (PageNumber == 0) {
        m_device.SetTitle(
            DocumentTitle(m_file.GetInfo("SystemNumber"), m_file.GetInfo("SystemName")));
        m_device.BeginDoc();
        int width = m_device.PageWidth();
        int height = m_device.PageHeight();
        // When the device reports no printable size, the paper size is used instead.
        if (width <= 0)
            width = m_device.PaperWidth();
        if (height <= 0)
            height = m_device.PaperHeight();
        PageNumber = 1;
        BodyFont();
        // The margin on every side is eight body-font digit widths, so it follows the canvas's
        // font metrics.
        const int margin = 8 * Canvas().TextWidth("0");
        Left = Top = margin;
        Right = width - margin;
        Bottom = height - margin;
        Y = Top;
        PrintPageHeader();
        PrintPageFooter();
    } else {
        m_device.NewPage();
        ++PageNumber;
        Y = Top;
        PrintPageHeader();
        PrintPageFooter();
    }
    BodyFont();
    // Prints a blank line and then the centred bold title, and content starts on the line below
    // it.
    if (!SectionTitle.empty()) {
        BoldFont();
        const int lh = Lh();
        Y += lh;
        Canvas().TextOut(
            Left + (Right - Left) / 2 - Canvas().TextWidth(SectionTitle) / 2, Y, SectionTitle);
        Y += lh;
        BodyFont();
    }
    // The keying matrix sizes its bands from ContentTop.
    ContentTop = Y;
}

void TPrintReport::PrintPageHeader()
{
    const std::string title =
        HeaderTitle(m_file.GetInfo("SystemNumber"), m_file.GetInfo("SystemName"));
    BodyFont();
    // d is 0 when there is no release date, so the title may use the whole width; otherwise the
    // title wraps short of the date.
    const int d = ReleaseDate.empty() ? 0 : Canvas().TextWidth(ReleaseDate);
    HeadingFont();
    const int headingLh = Lh();
    for (const auto& line : WrapText(title, Canvas(), Right - Left - d)) {
        Canvas().TextOut(Left, Y, line);
        Y += headingLh;
    }
    BodyFont();
    const int lh = Lh();
    // Y - lh places the date one body line above the cursor, inside the band of the last heading
    // line.
    if (!ReleaseDate.empty())
        Canvas().TextOut(Right - d, Y - lh, ReleaseDate);
    // The rule has a quarter-line gap on each side: with lh 40 it sits 10 below the title, and
    // content begins 20 below the title.
    const int q = lh / 4;
    Y += q;
    RulePen();
    Canvas().Line(Left, Y, Right, Y);
    Y += q;
}

void TPrintReport::PrintPageFooter()
{
    RulePen();
    // The rule is drawn on Bottom, and the page number is right-aligned in the margin below it,
    // offset by a tenth of its height.
    Canvas().Line(Left, Bottom, Right, Bottom);
    const std::string s =
        TumbralFormat(Translate("Print.PageNumber"), {std::to_string(PageNumber)});
    BodyFont();
    const int w = Canvas().TextWidth(s);
    const int h = Canvas().TextHeight(s);
    const int ty = Bottom + Round(0.1 * h);
    Canvas().TextOut(Right - w, ty, s);
    // With Bottom 1000 and h 40, ty is 1004 and ContentLimit is 964. Only the keying matrix uses
    // ContentLimit; the other sections check against Bottom.
    ContentLimit = ty - h;
}

void TPrintReport::PrintTitlePage()
{
    SectionTitle = Translate("Print.General");
    StartPage();
    BodyFont();
    const int lh = Lh();
    TSimplePrintGrid grid(Canvas());
    // One grid is reused for every block, and LineColor is set to white again after each Clear.
    const auto begin = [&] {
        grid.Clear();
        grid.LineColor = kClWhite;
        BodyFont();
    };
    // extra is room that must fit on the same page besides the grid and its heading line. The
    // whole block moves to a new page if it doesn't fit. The grid is indented one line height and
    // followed by a blank line.
    const auto place = [&](const std::string& heading, int extra) {
        grid.Measure();
        if (Y + grid.TotalHeight() + lh + extra > Bottom)
            StartPage();
        BoldFont();
        Canvas().TextOut(Left, Y, heading);
        Y += lh;
        BodyFont();
        grid.Draw(Left + lh, Y);
        Y += grid.TotalHeight() + lh;
    };
    // Pages break line by line here, so long text can run across pages.
    const auto writeLines = [&](const std::vector<std::string>& lines, int x) {
        for (const auto& line : lines) {
            if (Y + lh > Bottom)
                StartPage();
            Canvas().TextOut(x, Y, line);
            Y += lh;
        }
    };

    begin();
    AddValueRow(grid, Translate("lblSystemNumber.Caption"), m_file.GetInfo("SystemNumber"));
    AddValueRow(grid, Translate("lblSystemName.Caption"), m_file.GetInfo("SystemName"));
    // Without a system type the master key row still prints, with an empty value.
    AddValueRow(grid,
                Translate("Print.TopMasterKeyCode"),
                m_type ? m_type->DisplayOrder(m_type->MasterKey) : std::string());
    if (m_type && m_type->HasControlKey())
        AddValueRow(grid,
                    Translate("lblICControlCode.Caption") + ":",
                    m_type->DisplayOrder(m_type->GetControlKey()));
    const std::string blank = m_file.GetInfo("BlankPartCode");
    if (!blank.empty()) {
        const std::string description = m_file.GetInfo("BlankDescription");
        AddValueRow(grid,
                    Translate("Print.BlankPartNumber") + ":",
                    description.empty() ? blank : blank + " (" + description + ")");
    }
    place(Translate("gbSystemDetails.Caption"), 0);

    begin();
    AddValueRow(grid, Translate("lblCustomerName.Caption"), m_file.GetInfo("CustomerName"));
    AddValueRow(grid, Translate("lblEmail.Caption"), m_file.GetInfo("CustomerEmail"));
    AddValueRow(grid, Translate("lblPhoneNumber.Caption"), m_file.GetInfo("PhoneNumber"));
    AddValueRow(grid, Translate("lblContactPerson.Caption"), m_file.GetInfo("ContactPerson"));
    place(Translate("gbCustomerInformation.Caption"), 0);

    TGlobal& global = Global();
    begin();
    // Each address gets 40% of the width, so the two fit side by side.
    const int a = Round(0.4 * (Right - Left));
    const auto physical =
        WrapText(TrimmedText(global.GetSetting("Locksmith.Physical")), Canvas(), a);
    const auto postal = WrapText(TrimmedText(global.GetSetting("Locksmith.Postal")), Canvas(), a);
    // The taller address is passed as extra, so the addresses stay on the same page as the
    // locksmith grid.
    const int addressHeight = lh * static_cast<int>(std::max(physical.size(), postal.size()));
    AddValueRow(grid, Translate("lblCompanyName.Caption"), global.GetSetting("CompanyName"));
    AddValueRow(grid, Translate("lblPhoneNumber.Caption"), global.GetSetting("Phone"));
    AddValueRow(grid, Translate("lblEmail.Caption"), global.GetSetting("Email"));
    place(Translate("gbLocksmithDetails.Caption"), addressHeight);
    int x = Left + lh;
    int bottomMost = Y;
    // Each address is its own one-column grid drawn at the same Y, and bottomMost keeps the lower
    // end of the two plus a blank line.
    const auto address = [&](const std::string& caption, const std::vector<std::string>& lines) {
        begin();
        grid.AddRow().AddCell(caption, TLayoutAlign::Start, TFontStyle::Normal);
        for (const auto& line : lines)
            grid.AddRow().AddCell(line, TLayoutAlign::Start, TFontStyle::Normal);
        grid.Measure();
        grid.Draw(x, Y);
        bottomMost = std::max(bottomMost, Y + grid.TotalHeight() + lh);
    };
    // The postal address moves to the right half only when a physical address took the left;
    // otherwise it starts at the left.
    if (!physical.empty()) {
        address(Translate("lblPhysicalAddress.Caption"), physical);
        x = Left + (Right - Left) / 2 + lh;
    }
    if (!postal.empty())
        address(Translate("lblPostalAddress.Caption"), postal);
    Y = bottomMost;

    if (Sections.SystemNotes) {
        if (Y + lh > Bottom)
            StartPage();
        BoldFont();
        Canvas().TextOut(Left, Y, Translate("Print.SystemNotes"));
        Y += lh;
        BodyFont();
        const int nx = Left + lh;
        writeLines(WrapText(m_file.GetInfo("SystemNotes"), Canvas(), Right - nx), nx);
        // The trailing blank line is added only while it still fits above Bottom.
        if (Y + lh < Bottom)
            Y += lh;
    }

    if (ReleaseMode) {
        begin();
        AddValueRow(grid, Translate("lblReleaseNumber.Caption"), ReleaseNumber);
        AddValueRow(grid, Translate("lblReleaseDate.Caption"), ReleaseDate);
        grid.Measure();
        if (Y + grid.TotalHeight() + lh > Bottom)
            StartPage();
        BoldFont();
        Canvas().TextOut(Left, Y, Translate("Print.Release"));
        Y += lh;
        BodyFont();
        grid.Draw(Left, Y);
        Y += grid.TotalHeight();
        // Release notes wrap to the full width, and the release grid is not indented.
        writeLines(WrapText(ReleaseNotes, Canvas(), Right - Left), Left);
        Y += lh;
    }

    if (Job) {
        begin();
        AddValueRow(grid, Translate("lblJobTitle.Caption"), Job->Title);
        AddValueRow(grid, Translate("lblContactPerson.Caption"), Job->ContactName);
        AddValueRow(grid, Translate("lblEmail.Caption"), Job->ContactEmail);
        AddValueRow(grid, Translate("lblPhoneNumber.Caption"), Job->ContactNumber);
        AddValueRow(grid, Translate("lblTheirReference.Caption"), Job->TheirReference);
        AddValueRow(grid, Translate("lblOurReference.Caption"), Job->OurReference);
        // The address wraps to 70% of the width, one value row per line, with the label only on
        // the first row.
        const auto lines =
            WrapText(TrimmedText(Job->Address), Canvas(), Round(0.7 * (Right - Left)));
        for (size_t i = 0; i < lines.size(); ++i)
            AddValueRow(
                grid, i == 0 ? Translate("lblJobAddress.Caption") : std::string(), lines[i]);
        grid.Measure();
        if (Y + grid.TotalHeight() + lh > Bottom)
            StartPage();
        BoldFont();
        Canvas().TextOut(Left, Y, Translate("Print.Job"));
        Y += lh;
        BodyFont();
        grid.Draw(Left, Y);
        Y += grid.TotalHeight();

        const std::string notes = TrimmedText(Job->Notes);
        // Before the heading and again before the notes, the cursor either moves down a line or,
        // when there is no room, goes to a new page whose top takes that line.
        if (!notes.empty()) {
            if (Y + lh > Bottom)
                StartPage();
            else
                Y += lh;
            BoldFont();
            Canvas().TextOut(Left, Y, Translate("Print.JobNotes"));
            if (Y + lh > Bottom)
                StartPage();
            else
                Y += lh;
            BodyFont();
            const int nx = Left + lh;
            writeLines(WrapText(notes, Canvas(), Right - nx), nx);
        }
    }
}

void TPrintReport::PrintKeys(int first, int last)
{
    const int n = static_cast<int>(Keys.size());
    if (n == 0)
        return;
    SectionTitle = Translate("Print.Keys");
    StartPage();
    TPrnItem item(Canvas(), BodyFontValue());
    item.KeyMode = true;
    item.W = Right - Left;
    // A negative last means the end and a negative first means 0; reversed bounds are swapped and
    // last is capped. With 10 keys, first 12 and last -1 become 9..12, which the cap turns into
    // key 9 alone. A range wholly past the end prints no item after the section page has started.
    if (last < 0)
        last = n - 1;
    if (first < 0)
        first = 0;
    if (last < first)
        std::swap(first, last);
    if (last >= n)
        last = n - 1;
    // Stampings are looked up by key_id; a key with captions gets them plus an "N x " line, N
    // being the caption count.
    std::unordered_map<int64_t, AIDCaptions> stampings;
    if (Job)
        stampings = Job->KeyStampingsByLine();
    for (int i = first; i <= last; ++i) {
        const RKey& key = Keys[static_cast<size_t>(i)];
        item.Reset();
        BodyFont();
        RulePen();
        item.Key = &key;
        item.MeasurePicture(m_type);
        item.Number = key.key_number;
        item.Description = key.key_description;
        if (Job) {
            auto it = stampings.find(key.key_id);
            if (it != stampings.end() && !it->second.empty()) {
                item.Stampings = it->second;
                item.ExtraLine = std::to_string(item.Stampings.size()) + " x ";
            }
        }
        // The item is measured before the page check, so the whole item moves to the next page
        // when it would pass Bottom.
        item.Measure();
        if (Y + item.TotalHeight > Bottom)
            StartPage();
        item.Draw(Left, Y);
        Y += item.TotalHeight;
    }
}

void TPrintReport::PrintLocks(int first, int last)
{
    const int n = static_cast<int>(Locks.size());
    if (n == 0)
        return;
    SectionTitle = Translate("Print.Locks");
    StartPage();
    TPrnItem item(Canvas(), BodyFontValue());
    item.KeyMode = false;
    item.W = Right - Left;
    // Uses the same range handling as PrintKeys.
    if (last < 0)
        last = n - 1;
    if (first < 0)
        first = 0;
    if (last < first)
        std::swap(first, last);
    if (last >= n)
        last = n - 1;
    std::unordered_map<int64_t, AIDCaptions> stampings;
    if (Job)
        stampings = Job->LockStampingsByLine();
    const std::string keysCaption = Translate("Print.Keys") + ": ";
    const std::string partCaption = Translate("Print.PartNumber") + ": ";
    for (int i = first; i <= last; ++i) {
        const RLock& lock = Locks[static_cast<size_t>(i)];
        item.Reset();
        BodyFont();
        RulePen();
        item.Lock = &lock;
        item.MeasurePicture(m_type);
        item.Number = lock.lock_number;
        item.Description = lock.lock_description;
        std::string q;
        if (Job) {
            auto it = stampings.find(lock.lock_id);
            if (it != stampings.end() && !it->second.empty()) {
                item.Stampings = it->second;
                q = std::to_string(item.Stampings.size()) + " x ";
            }
        }
        // A lock with no hardware falls back to the default hardware only in a project report
        // outside release mode.
        int64_t hw = lock.hardware_id;
        if (hw == 0 && !Job && !ReleaseMode)
            hw = m_file.DefaultHardwareId();
        const RHardware* hardware = hw != 0 ? m_file.FindHardware(hw) : nullptr;
        // When no hardware is found, the extra line is just the quantity prefix, which is empty
        // outside a job.
        item.ExtraLine =
            hardware ? q + partCaption + hardware->part_number + " - " + hardware->part_description
                     : q;
        item.Measure();
        if (Y + item.TotalHeight > Bottom)
            StartPage();
        // The keys line is set only after Measure and the page check.
        item.KeysLine = keysCaption + KeysOfLockText(lock.lock_id);
        item.Draw(Left, Y);
        Y += item.TotalHeight;
    }
}

std::string TPrintReport::KeysOfLockText(int64_t lockId) const
{
    std::vector<PKey> keys;
    const auto& links = m_file.KeyLocksByLock();
    // Walks forward from the lock's first link for as long as links keep its lock_id, so one
    // lock's links must be contiguous; links whose key FindKey doesn't return are skipped.
    int i = m_file.FirstKeyLockOfLock(lockId);
    if (i < 0)
        return {};
    for (; i < static_cast<int>(links.size()) && links[i]->lock_id == lockId; ++i)
        if (PKey key = m_file.FindKey(links[i]->key_id))
            keys.push_back(key);
    // stable_sort keeps the link order among keys with equal key_order.
    std::stable_sort(
        keys.begin(), keys.end(), [](PKey a, PKey b) { return a->key_order < b->key_order; });
    std::string text;
    for (size_t k = 0; k < keys.size(); ++k) {
        if (k > 0)
            text += ", ";
        text += keys[k]->key_number;
        // The length is checked after each number is added, so the text can pass 80 code points by
        // one number before "..." ends it.
        if (Utf8Length(text) > 80) {
            text += "...";
            break;
        }
    }
    return text;
}

void TPrintReport::PrintHardwareTotals()
{
    // One totals rule with the job window: a job counts its lines with their quantities (the
    // lines' own hardware); otherwise each given record once, a lock without hardware under
    // the default hardware unless the records are a release's.
    AHardwareTotalsRows rows;
    // Without a job and without a system type, rows stays empty and only the titled section page
    // is printed.
    if (Job) {
        rows = JobHardwareTotals(*Job, THardwareTotalsStyle::Print());
    } else if (m_type) {
        AKeyQuantities keys;
        ALockQuantities locks;
        for (const auto& k : Keys)
            keys.emplace_back(&k, 1);
        for (const auto& l : Locks)
            locks.emplace_back(&l, 1);
        rows = HardwareTotals(*m_type, keys, locks, !ReleaseMode, THardwareTotalsStyle::Print());
    }
    std::vector<TTotalsRow> printed;
    for (const auto& row : rows)
        printed.push_back({row.IsHeading(), row.Count, row.Times, row.Caption});
    PrintTotalsRows(printed);
}

void TPrintReport::PrintTotalsRows(const std::vector<TTotalsRow>& rows)
{
    SectionTitle = Translate("Print.HardwareTotals");
    StartPage();
    BodyFont();
    const int lh = Lh();
    TSimplePrintGrid grid(Canvas());
    const auto begin = [&] {
        grid.Clear();
        grid.LineColor = kClWhite;
        BodyFont();
    };
    const auto flush = [&] {
        if (grid.RowCount() == 0)
            return;
        // Giving the first row's count cell the width of "00000" makes every block's count column
        // at least five digits wide. Each block is printed whole, on a new page if it would pass
        // Bottom.
        grid.GetRow(0).GetCell(0).MinWidth = Canvas().TextWidth("00000");
        grid.Measure();
        if (Y + grid.TotalHeight() + lh > Bottom)
            StartPage();
        grid.Draw(Left, Y);
        Y += grid.TotalHeight() + lh;
        begin();
    };
    begin();
    // The rows before the first heading are the key blanks and cylinders, in bold; each heading
    // begins a block of its own.
    bool firstBlock = true;
    for (const auto& row : rows) {
        if (row.Heading) {
            flush();
            firstBlock = false;
            TSimplePrintRow& h = grid.AddRow();
            // A heading leaves the count and times cells empty, so its caption sits in the caption
            // column.
            h.AddCell({}, TLayoutAlign::End, TFontStyle::Normal);
            h.AddCell({}, TLayoutAlign::Centre, TFontStyle::Normal);
            h.AddCell(row.Caption, TLayoutAlign::Start, TFontStyle::Bold);
            continue;
        }
        TSimplePrintRow& r = grid.AddRow();
        r.AddCell(row.Count, TLayoutAlign::End, TFontStyle::Normal);
        r.AddCell(row.Times, TLayoutAlign::Centre, TFontStyle::Normal);
        r.AddCell(
            row.Caption, TLayoutAlign::Start, firstBlock ? TFontStyle::Bold : TFontStyle::Normal);
    }
    // Prints the last block; an empty grid is skipped.
    flush();
}

void TPrintReport::PrintKeyingMatrix()
{
    // Rows are keys and columns are locks, swapped by the SwapKeysAndLocks setting, taken from the
    // file's full lists rather than from Keys and Locks. If no page exists yet, the matrix begins
    // the document itself.
    const bool fresh = PageNumber == 0;
    const std::string title = Translate("Print.KeyingMatrix");
    if (fresh) {
        SectionTitle = title + " (1, 1)";
        StartPage();
    }
    MatrixWidth = Right - Left;
    // Page space is taken from the current page frame before the matrix's own pages start.
    MatrixHeight = ContentLimit - ContentTop;

    struct TItem
    {
        int64_t id;
        const std::string* number;
        const std::string* description;
    };

    std::vector<TItem> keys, locks;
    for (PKey k : m_file.KeysByOrder())
        keys.push_back({k->key_id, &k->key_number, &k->key_description});
    for (PLock l : m_file.LocksByOrder())
        locks.push_back({l->lock_id, &l->lock_number, &l->lock_description});
    const bool swap = Global().GetSetting("SwapKeysAndLocks") == "yes";
    const std::vector<TItem>& rows = swap ? locks : keys;
    const std::vector<TItem>& cols = swap ? keys : locks;

    BodyFont();
    TCanvas& c = Canvas();
    // Each cell is a square as large as a body digit's height or width, and at least 1.
    const int cell = std::max({1, c.TextHeight("0"), c.TextWidth("0")});
    const auto widest = [&](const std::vector<TItem>& items, bool number) {
        int w = 0;
        for (const auto& item : items)
            w = std::max(w, c.TextWidth(number ? *item.number : *item.description));
        // Adds one cell of gap to the widest text, or gives 0 when every text is empty.
        return w > 0 ? w + cell : 0;
    };
    const int rn = widest(rows, true), rd = widest(rows, false);
    const int cn = widest(cols, true), cd = widest(cols, false);

    // Every band holds at least one entry; with no entries there is one empty band.
    const auto bands = [&](int count, int firstSpace, int space) {
        std::vector<std::pair<int, int>> result;
        int start = 0;
        do {
            // Room divided by cell gives fit, with firstSpace for the first band and space after
            // it; end adds fit to start, capped at the last entry. With 10 entries, cell 50,
            // firstSpace 250 and space 1000, the bands are 0..5 and 6..9. A negative firstSpace
            // counts as no room.
            const int fit = (result.empty() ? std::max(0, firstSpace) : space) / cell;
            const int end = start + std::min(fit, count - 1 - start);
            result.emplace_back(start, end);
            start = end + 1;
        } while (start <= count - 1);
        return result;
    };
    // Only the first band leaves room for headers. Column captions are drawn turned, so their
    // widths cn and cd are taken from the height.
    const auto colBands =
        bands(static_cast<int>(cols.size()), MatrixWidth - rn - rd, std::max(1, MatrixWidth));
    const auto rowBands =
        bands(static_cast<int>(rows.size()), MatrixHeight - cn - cd, std::max(1, MatrixHeight));

    // Prints every column band of a row band before moving to the next row band; the title shows
    // the column band first.
    for (size_t r = 0; r < rowBands.size(); ++r) {
        for (size_t b = 0; b < colBands.size(); ++b) {
            SectionTitle =
                title + " (" + std::to_string(b + 1) + ", " + std::to_string(r + 1) + ")";
            // The new page is skipped only for the very first page, when the matrix began the
            // document itself.
            if (!(fresh && r == 0 && b == 0))
                StartPage();
            BodyFont();
            int x = Left;
            for (int j = colBands[b].first; j <= colBands[b].second; ++j) {
                // Row headers are drawn only beside column 0, so only pages of the first column
                // band carry them, with the grid shifted right by their width.
                if (j == 0)
                    x = Left + rn + rd;
                int y = ContentTop;
                for (int k = rowBands[r].first; k <= rowBands[r].second; ++k) {
                    const TItem& row = rows[static_cast<size_t>(k)];
                    const TItem& col = cols[static_cast<size_t>(j)];
                    // Column headers are drawn only above row 0, turned, with the number next to
                    // the grid and the description above it; the grid moves down by their height.
                    if (k == 0) {
                        y = ContentTop + cn + cd;
                        TCanvasFont turned = BodyFontValue();
                        turned.orientation = 900;
                        c.SetFont(turned);
                        c.TextOut(x, y - cell, *col.number);
                        c.TextOut(x, y - cn - cell, *col.description);
                        BodyFont();
                    }
                    if (j == 0) {
                        // Each header is right-aligned in a strip that ends one cell short, which
                        // is the gap that widest adds.
                        c.TextRect({x - rn, y, x - cell, y + cell}, *row.number, TTextAlign::Right);
                        c.TextRect({x - rn - rd, y, x - rn - cell, y + cell},
                                   *row.description,
                                   TTextAlign::Right);
                    }
                    c.SetPen(kRuleGrey, 1);
                    c.Line(x, y + cell, x + cell, y + cell);
                    c.Line(x + cell, y, x + cell, y + cell);
                    // Maps the ids back to key and lock in either orientation for IsKeyLock.
                    const int64_t keyId = swap ? col.id : row.id;
                    const int64_t lockId = swap ? row.id : col.id;
                    if (m_file.IsKeyLock(keyId, lockId))
                        c.TextRect({x, y, x + cell, y + cell}, "X", TTextAlign::Centre, true);
                    y += cell;
                }
                x += cell;
            }
            // Restores the black rule pen after each page.
            RulePen();
        }
    }
}
