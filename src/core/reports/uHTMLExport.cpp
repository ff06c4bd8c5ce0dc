/*
 * Builds the project's HTML report page and registers it as an export format. BuildPage first runs
 * FillValues, which reads the swap setting and fills Values with escaped HTML fragments: the
 * project name, the details table, the matrix header lists and grid, and the key and lock tables.
 * It then expands the report template, turning phrase tags into translated text and value tags
 * into those fragments. Cuts, pin charts and system type rows appear only when IncludeCodes is
 * set, and the format's Write takes that flag from the "codes" switch. The format is one static
 * object handed out by HTMLFileFormat, and Export writes the file through it.
 */
#include "core/reports/uHTMLExport.h"

#include "core/common/TumbralTranslate.h"
#include "core/common/uClock.h"
#include "core/common/uPrompts.h"
#include "core/common/uResources.h"
#include "core/engine/uSystemType.h"
#include "core/engine/uSystemType_GenericInline.h"
#include "core/io/uFileFormats.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <unordered_map>
#include <vector>

namespace {

// Resource name of the page template, expanded by BuildPage before its tags are filled.
const char* const kTemplate = "report.html";
const char* const kCross = "\xC3\x97"; // ×

// Any byte up to and including the space counts as blank. The unsigned cast keeps bytes of 0x80
// and above, such as parts of UTF-8 characters, from comparing as negative and being trimmed.
bool IsBlankOrControl(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

// Cuts blanks and control characters from both ends only, so inner ones stay: "\t a b \n" gives "a
// b", and an all-blank string gives an empty one.
std::string Trimmed(const std::string& s)
{
    size_t first = 0;
    size_t last = s.size();
    while (first < last && IsBlankOrControl(s[first]))
        ++first;
    while (last > first && IsBlankOrControl(s[last - 1]))
        --last;
    return s.substr(first, last - first);
}

// Replaces the four characters that could open markup or end an attribute value; every other byte,
// including newlines and non-ASCII bytes, is copied unchanged.
void AppendEscaped(std::string& out, const std::string& text)
{
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
}

// Used for table cells. The text is trimmed, each inner space becomes a non-breaking space, and
// the markup characters are escaped as in AppendEscaped. An empty or all-blank text still yields a
// non-empty cell.
void AppendSafe(std::string& out, const std::string& text)
{
    const std::string trimmed = Trimmed(text);
    if (trimmed.empty()) {
        out += "&nbsp";
        return;
    }
    for (char c : trimmed) {
        switch (c) {
        case ' ':
            out += "&nbsp;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
}

// Only the date parts of the decoded clock reading are used; the text is zero-padded as
// year-month-day.
std::string TodayText()
{
    int y, m, d, h, n, s, ms;
    DecodeDateTime(GlobalClock().Now(), y, m, d, h, n, s, ms);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
    return text;
}

// Stripe class for list and table rows: index 0 is "even", 1 "odd", 2 "even" again.
const char* RowClass(size_t index)
{
    return index % 2 == 0 ? "even" : "odd";
}

// What the matrix, the header lists and the tables show of a key or a lock.
struct THeaderItem
{
    // Points into a key or lock record, so it is valid only while that record lives, which covers
    // the FillMatrixValues call that builds it.
    const std::string* number;
    const std::string* description;
};

// Export format entry for the HTML page. Its names, filters and the "codes" switch describe it to
// menus, dialogs and the command line, and Write produces the page.
class THTMLFileFormat : public TFileFormat
{
public:
    std::string Name() const override { return "HTML"; }

    std::string ActionName() const override { return "actExportHTML"; }

    std::string CliName() const override { return "export-html"; }

    std::string CliSummary() const override
    {
        return "Write the project as one HTML page (system details, key matrix, keys, locks) to "
               "OUT; cuts, pin charts and the system type's settings only with --codes. Prints "
               "the path written.";
    }

    std::string DialogName() const override { return "dlgExportHTML"; }

    std::vector<RFileFilter> Filters() const override { return {{"html", "*.html"}, {"All", "*"}}; }

    std::string DefaultExtension() const override { return "html"; }

    bool CanWrite() const override { return true; }

    std::vector<RFormatSwitch> Switches() const override
    {
        return {{"codes", "include key cuts, pin charts and the system type's settings"}};
    }

    bool AskOptions(TPrompts& prompts, RFormatOptions& options) const override
    {
        // No is an answer too: the page without codes.
        if (prompts.Question(Translate("dlgConfirm"), Translate("dlgConfirm_ExportCodes")))
            options.Switches.insert("codes");
        else
            options.Switches.erase("codes");
        // The question cannot cancel the export: this returns true for either answer.
        return true;
    }

    void Write(TTumbralFile& file, std::ostream& out, const RFormatOptions& options) const override
    {
        // A fresh exporter on the given file whose codes flag comes only from the switch, so
        // Export must pass IncludeCodes through the options.
        THTMLExport html(file);
        html.IncludeCodes = options.Has("codes");
        const std::string page = html.BuildPage();
        // The built string is written as bytes, with no encoding conversion.
        out.write(page.data(), static_cast<std::streamsize>(page.size()));
    }
};

} // namespace

THTMLExport::THTMLExport(TTumbralFile& file)
    : m_file(file)
{}

std::string THTMLExport::Escape(const std::string& text)
{
    std::string out;
    // The reservation covers the text unchanged; each escaped character grows the result beyond
    // it.
    out.reserve(text.size());
    AppendEscaped(out, text);
    return out;
}

std::string THTMLExport::Safe(const std::string& text)
{
    std::string out;
    AppendSafe(out, text);
    return out;
}

// Each pass finds the nearer of the two openings; std::min works because npos is the largest
// size_t, so an absent opening never wins. For "a{%x%}b[%y" the result is "a" + phrase("x") + "b"
// + "y": the unended "[%" is dropped and the scan resumes after it.
std::string THTMLExport::FillTags(const std::string& text,
                                  const std::function<std::string(const std::string&)>& phrase,
                                  const std::function<std::string(const std::string&)>& value)
{
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t phraseAt = text.find("{%", pos);
        const size_t valueAt = text.find("[%", pos);
        const size_t at = std::min(phraseAt, valueAt);
        if (at == std::string::npos) {
            out.append(text, pos, std::string::npos);
            break;
        }
        out.append(text, pos, at - pos);
        const bool isPhrase = at == phraseAt;
        // The end mark is searched for after the opening, so "{%%}" yields an empty name.
        const size_t end = text.find(isPhrase ? "%}" : "%]", at + 2);
        if (end == std::string::npos) {
            // The opening is dropped; what follows it is ordinary text.
            pos = at + 2;
            continue;
        }
        const std::string name = text.substr(at + 2, end - at - 2);
        out += isPhrase ? phrase(name) : value(name);
        pos = end + 2;
    }
    return out;
}

// FillValues must run before the tags are filled because the value lambda reads Values. Phrase
// tags are translated and passed through Safe, so a translation containing markup characters stays
// plain text. A value name missing from Values becomes an empty string.
std::string THTMLExport::BuildPage()
{
    FillValues();
    const std::string page = ExpandResource(kTemplate);
    return FillTags(
        page,
        [](const std::string& code) { return Safe(Translate(code)); },
        [this](const std::string& name) {
            auto it = Values.find(name);
            return it == Values.end() ? std::string() : it->second;
        });
}

// Goes through the registered format instead of calling BuildPage directly, so the file is written
// as for any other export. IncludeCodes is carried as the "codes" switch because Write builds its
// own exporter from it.
void THTMLExport::Export(const std::string& path)
{
    RFormatOptions options;
    if (IncludeCodes)
        options.Switches.insert("codes");
    ExportToFile(HTMLFileFormat(), m_file, path, options);
}

void THTMLExport::FillValues()
{
    // Swap must be set before FillMatrixValues, which picks rows, columns and titles from it. Only
    // the exact text "yes" turns it on.
    Swap = Global().GetSetting("SwapKeysAndLocks") == "yes";
    // Cleared so that entries from an earlier build cannot survive into this one.
    Values.clear();
    Values["ProjectName"] = ProjectName();
    Values["DetailsTable"] = DetailsTable();
    FillMatrixValues();
    Values["KeyTable"] = KeyTable();
    Values["LockTable"] = LockTable();
}

// Number and name are joined with a hyphen when both are set, so "12" and "North" give "12-North".
// Either one is used alone when only it is set, and the translated "Untitled" when neither is.
// Escape is used rather than Safe, so spaces stay ordinary.
std::string THTMLExport::ProjectName()
{
    const std::string number = m_file.GetInfo("SystemNumber");
    const std::string name = m_file.GetInfo("SystemName");
    std::string text;
    if (!number.empty() && !name.empty())
        text = number + "-" + name;
    else if (!number.empty())
        text = number;
    else if (!name.empty())
        text = name;
    else
        text = Translate("Untitled");
    return Escape(text);
}

namespace {

// A full-width bold row that opens a group in the details table; the code is translated and then
// made safe.
void AddHeading(std::string& out, const std::string& code)
{
    out += "<tr><td colspan=\"2\"><b>";
    AppendSafe(out, Translate(code));
    out += "</b></td></tr>";
}

void AddRow(std::string& out, const std::string& labelCode, const std::string& value)
{
    out += "<tr><td class=\"DataName\">";
    std::string label = THTMLExport::Safe(Translate(labelCode));
    // A colon is added unless the translated label already ends with one, so "Name" and "Name:"
    // both become "Name:". The value goes through AppendSafe, so an empty value still fills its
    // cell.
    if (label.empty() || label.back() != ':')
        label += ':';
    out += label;
    out += "</td><td class=\"DataValue\">";
    AppendSafe(out, value);
    out += "</td></tr>";
}

} // namespace

// Three fixed groups (system, customer, locksmith) come from the project info and the program's
// settings. The system type's group is added only with codes, and the notes follow after the table
// closes.
std::string THTMLExport::DetailsTable()
{
    TGlobal& global = Global();
    std::string out = "<table class=\"InfoTable\">";
    AddHeading(out, "gbSystemDetails.Caption");
    AddRow(out, "lblSystemNumber.Caption", m_file.GetInfo("SystemNumber"));
    AddRow(out, "lblSystemName.Caption", m_file.GetInfo("SystemName"));
    // The date is taken when the page is built; it is not a stored project value.
    AddRow(out, "lblDate.Caption", TodayText());
    AddHeading(out, "gbCustomerInformation.Caption");
    AddRow(out, "lblCustomerName.Caption", m_file.GetInfo("CustomerName"));
    AddRow(out, "lblEmail.Caption", m_file.GetInfo("CustomerEmail"));
    AddRow(out, "lblPhoneNumber.Caption", m_file.GetInfo("PhoneNumber"));
    AddHeading(out, "gbLocksmithDetails.Caption");
    AddRow(out, "lblCompanyName.Caption", global.GetSetting("CompanyName"));
    AddRow(out, "lblEmail.Caption", global.GetSetting("Email"));
    AddRow(out, "lblPhoneNumber.Caption", global.GetSetting("Phone"));
    if (IncludeCodes)
        AddSystemTypeRows(out);
    out += "</table>";
    out += SystemNotes();
    return out;
}

void THTMLExport::AddSystemTypeRows(std::string& out)
{
    TSystemType* type = m_file.GetSystemType();
    // Without a system type, the details end with the locksmith group.
    if (!type)
        return;
    AddHeading(out, type->LongName());
    // A multi-axis type shares the in-line generator, not its settings: its key and axes.
    if (!type->AxisList().empty()) {
        AddRow(out, "Print.TopMasterKeyCode", type->MasterKey);
    } else if (auto* inl = dynamic_cast<TSystemType_GenericInline*>(type)) {
        const std::string blank = m_file.GetInfo("BlankPartCode");
        // The blank row appears only when a part code is set, with any description added in
        // parentheses, e.g. "B1 (brass)".
        if (!blank.empty()) {
            const std::string description = m_file.GetInfo("BlankDescription");
            AddRow(out,
                   "Print.BlankPartNumber",
                   description.empty() ? blank : blank + " (" + description + ")");
        }
        // The master key and the cylinder order go through DisplayOrder, the same conversion the
        // key table applies to cuts.
        AddRow(out, "Print.TopMasterKeyCode", inl->DisplayOrder(inl->MasterKey));
        AddRow(out, "lblNumberPins.Caption", std::to_string(inl->NumberPins));
        AddRow(out, "lblDeepestFirstCut.Caption", inl->CutSymbol(inl->DeepestFirstCut));
        AddRow(out, "lblMinCutDif.Caption", std::to_string(inl->MinCutDiff));
        AddRow(out, "lblMaxAdjDiff.Caption", std::to_string(inl->MaxAdjDiff));
        AddRow(out, "lblMaxAlikeAdjCuts.Caption", std::to_string(inl->MaxAlikeAdjCuts));
        AddRow(out, "lblCutSymbols.Caption", inl->CutSymbols);
        AddRow(out, "lblCylinderOrder.Caption", inl->DisplayOrder(inl->CylinderOrderText()));
    }
    // The interchangeable-core types add their control key and chamber rows here.
    for (const RNameValue& row : type->ReportDetailRows())
        AddRow(out, row.name, row.value);
}

// Notes are escaped first and their line breaks are then turned into <br/>; escaping leaves \r and
// \n alone, so this scan still sees them. A CR LF pair gives one break and a lone CR or LF gives
// one each, so "a\r\nb\nc" becomes "a<br/>b<br/>c". Empty notes add nothing, not even the heading.
std::string THTMLExport::SystemNotes()
{
    const std::string notes = m_file.GetInfo("SystemNotes");
    if (notes.empty())
        return {};
    std::string out = "<b>";
    AppendEscaped(out, Translate("Print.SystemNotes"));
    out += "</b><div style=\"padding-left: 2pc\">";
    const std::string escaped = Escape(notes);
    for (size_t i = 0; i < escaped.size(); ++i) {
        const char c = escaped[i];
        if (c == '\r' && i + 1 < escaped.size() && escaped[i + 1] == '\n') {
            out += "<br/>";
            ++i;
        } else if (c == '\r' || c == '\n') {
            out += "<br/>";
        } else {
            out += c;
        }
    }
    out += "</div>";
    return out;
}

// Builds the four header lists and the cross grid for the template. Without Swap, keys are rows
// (Y) and locks are columns (X); with it they trade places, and so do the two titles.
void THTMLExport::FillMatrixValues()
{
    const std::vector<PKey>& keys = m_file.KeysByOrder();
    const std::vector<PLock>& locks = m_file.LocksByOrder();
    std::vector<THeaderItem> keyItems, lockItems;
    keyItems.reserve(keys.size());
    for (const RKey* k : keys)
        keyItems.push_back({&k->key_number, &k->key_description});
    lockItems.reserve(locks.size());
    for (const RLock* l : locks)
        lockItems.push_back({&l->lock_number, &l->lock_description});
    const std::vector<THeaderItem>& rows = Swap ? lockItems : keyItems;
    const std::vector<THeaderItem>& columns = Swap ? keyItems : lockItems;
    Values[Swap ? "X-Title" : "Y-Title"] = Safe(Translate("Keys"));
    Values[Swap ? "Y-Title" : "X-Title"] = Safe(Translate("KeySets"));

    // Label for the description lists: the trimmed description, or the number in brackets when the
    // description is blank, e.g. "[K7]".
    auto alternative = [](const THeaderItem& item) {
        const std::string description = Trimmed(*item.description);
        return description.empty() ? "[" + *item.number + "]" : description;
    };
    auto columnList = [&](bool descriptions) {
        std::string out = "<table cellspacing=\"0\" cellpadding=\"0\"><tr valign=\"top\">";
        for (const THeaderItem& item : columns) {
            out += "<td>";
            AppendSafe(out, descriptions ? alternative(item) : *item.number);
            out += "</td>";
        }
        out += "</tr></table>";
        return out;
    };
    auto rowList = [&](bool descriptions) {
        std::string out = "<table cellspacing=\"0\" cellpadding=\"0\">";
        for (size_t i = 0; i < rows.size(); ++i) {
            out += "<tr><td class=\"";
            out += RowClass(i);
            out += "\">";
            AppendSafe(out, descriptions ? alternative(rows[i]) : *rows[i].number);
            out += "</td></tr>";
        }
        out += "</table>";
        return out;
    };
    // The number and description lists come from the same vectors in the same order, so each entry
    // lines up with the same matrix column or row.
    Values["XList"] = columnList(false);
    Values["AltXList"] = columnList(true);
    Values["YList"] = rowList(false);
    Values["AltYList"] = rowList(true);

    // Each row's marks from its links: a million cells need no search each.
    std::unordered_map<int64_t, size_t> columnOf;
    // If two column records share an id, the later position wins.
    columnOf.reserve(Swap ? keys.size() : locks.size());
    if (Swap)
        for (size_t c = 0; c < keys.size(); ++c)
            columnOf[keys[c]->key_id] = c;
    else
        for (size_t c = 0; c < locks.size(); ++c)
            columnOf[locks[c]->lock_id] = c;
    // The loop below relies on the links of one row being contiguous, starting at the index
    // returned by the matching First call.
    const std::vector<PKeyLock>& links = Swap ? m_file.KeyLocksByLock() : m_file.KeyLocksByKey();

    std::string out;
    // The reservation is only an estimate; a wrong guess costs a reallocation, not wrong output.
    out.reserve(32 + rows.size() * (9 + columns.size() * 31));
    out += "<table cellspacing=\"0\" cellpadding=\"0\">";
    // One flag per column, reused across rows and reset at the start of each row.
    std::vector<char> marked(columns.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        std::fill(marked.begin(), marked.end(), 0);
        const int64_t rowId = Swap ? locks[r]->lock_id : keys[r]->key_id;
        // A negative first index means the row has no links, so every cell in it stays blank.
        const int first = Swap ? m_file.FirstKeyLockOfLock(rowId) : m_file.FirstKeyLockOfKey(rowId);
        if (first >= 0) {
            for (size_t i = static_cast<size_t>(first); i < links.size(); ++i) {
                const RKeyLock* link = links[i];
                // The first link belonging to another row ends this row's run.
                if ((Swap ? link->lock_id : link->key_id) != rowId)
                    break;
                auto it = columnOf.find(Swap ? link->key_id : link->lock_id);
                // Links to a record that is not among the columns are skipped; duplicate links
                // just set the same flag again.
                if (it != columnOf.end())
                    marked[it->second] = 1;
            }
        }
        out += "<tr>";
        const bool evenRow = r % 2 == 0;
        for (size_t c = 0; c < columns.size(); ++c) {
            out += "<td class=\"";
            // Even rows use "even" in every cell. On odd rows, even columns get "both" and odd
            // columns get "odd", so row 1, columns 0, 1 and 2 get "both", "odd", "both".
            out += evenRow ? "even" : (c % 2 == 1 ? "odd" : "both");
            out += "\">";
            // A linked cell shows the cross and any other cell shows a non-breaking space.
            out += marked[c] ? kCross : "&nbsp;";
            out += "</td>";
        }
        out += "</tr>";
    }
    out += "</table>";
    Values["Matrix"] = std::move(out);
}

std::string THTMLExport::KeyTable()
{
    TSystemType* type = m_file.GetSystemType();
    // The cuts column needs both the codes flag and a system type, because DisplayOrder is asked
    // of the type.
    const bool codes = IncludeCodes && type;
    std::string out = "<table cellspacing=\"0\"><tr class=\"TableHeader\"><td>";
    // Header captions use plain escaping, while the cells below go through AppendSafe.
    AppendEscaped(out, Translate("colKeyNumber"));
    out += "</td><td>";
    AppendEscaped(out, Translate("colKeyDescription"));
    out += "</td>";
    if (codes) {
        out += "<td>";
        AppendEscaped(out, Translate("colKeyCuts"));
        out += "</td>";
    }
    out += "</tr>";
    const std::vector<PKey>& keys = m_file.KeysByOrder();
    for (size_t i = 0; i < keys.size(); ++i) {
        out += "<tr class=\"";
        out += RowClass(i);
        out += "\"><td>";
        AppendSafe(out, keys[i]->key_number);
        out += "</td><td>";
        AppendSafe(out, keys[i]->key_description);
        out += "</td>";
        if (codes) {
            out += "<td>";
            AppendSafe(out, type->DisplayOrder(keys[i]->key_cuts));
            out += "</td>";
        }
        out += "</tr>";
    }
    out += "</table>";
    return out;
}

std::string THTMLExport::LockTable()
{
    const bool codes = IncludeCodes && m_file.GetSystemType();
    // The part column appears when the project has any hardware at all; a lock without hardware
    // writes no cell in that column.
    const bool parts = m_file.HardwareCount() > 0;
    std::string out = "<table cellspacing=\"0\"><tr class=\"TableHeader\"><td>";
    AppendEscaped(out, Translate("colLockNumber"));
    out += "</td><td>";
    AppendEscaped(out, Translate("colLockDescription"));
    out += "</td>";
    if (codes) {
        out += "<td>";
        AppendEscaped(out, Translate("colPinning"));
        out += "</td>";
    }
    if (parts) {
        out += "<td>";
        AppendEscaped(out, Translate("col_PartDescription"));
        out += "</td>";
    }
    out += "</tr>";
    const std::vector<PLock>& locks = m_file.LocksByOrder();
    for (size_t i = 0; i < locks.size(); ++i) {
        const RLock* lock = locks[i];
        out += "<tr class=\"";
        out += RowClass(i);
        out += "\"><td>";
        AppendSafe(out, lock->lock_number);
        out += "</td><td>";
        AppendSafe(out, lock->lock_description);
        out += "</td>";
        if (codes) {
            out += "<td>";
            out += PinChart(lock);
            out += "</td>";
        }
        if (parts) {
            if (const RHardware* hardware = m_file.GetLockHardware(lock)) {
                out += "<td class=\"PartDescription\"><b>";
                AppendEscaped(out, hardware->part_number);
                out += "</b><br/><i>";
                AppendEscaped(out, hardware->part_description);
                out += "</i></td>";
            }
        }
        out += "</tr>";
    }
    out += "</table>";
    return out;
}

// Multi-axis types give one preformatted chart per axis, with the axis name in its own cell only
// when there are several axes. Other types give pin rows, each written as a table row whose class
// comes from its row type. Without a type, or when a type gives no rows, the result is empty.
std::string THTMLExport::PinChart(const RLock* lock)
{
    TSystemType* type = m_file.GetSystemType();
    if (!type || !lock)
        return {};
    std::string out;
    std::vector<RAxisChart> axes;
    if (type->GetAxisCharts(lock, axes)) {
        out = "<table class=\"CompositePinning\" cellpadding=\"0\" cellspacing=\"0\">";
        for (const RAxisChart& axis : axes) {
            out += "<tr valign=\"top\">";
            if (axes.size() > 1) {
                out += "<td>";
                AppendEscaped(out, axis.AxisName);
                out += "</td>";
            }
            out += "<td><pre>";
            AppendEscaped(out, axis.ChartText);
            out += "</pre></td></tr>";
        }
        out += "</table>";
        return out;
    }
    const APinningRows rows = type->GetPinningRows(lock);
    if (rows.empty())
        return {};
    out = "<table class=\"Pinning\" cellpadding=\"0\" cellspacing=\"0\">";
    // Counts down so the last row is written at the top. The test r-- > 0 checks before
    // decrementing, so r runs from size-1 down to 0 without wrapping.
    for (size_t r = rows.size(); r-- > 0;) {
        switch (rows[r].RowType) {
        case TPinningRowType::pr_Bottom:
            out += "<tr class=\"BottomPins\">";
            break;
        case TPinningRowType::pr_Master:
            out += "<tr class=\"MasterPins\">";
            break;
        case TPinningRowType::pr_Control:
            out += "<tr class=\"ControlPins\">";
            break;
        case TPinningRowType::pr_Top:
            out += "<tr class=\"TopPins\">";
            break;
        default:
            out += "<tr>";
        }
        for (uint8_t value : rows[r].Values) {
            out += "<td>";
            // A value of 254 is given no text; it, and any value the type leaves without text,
            // appears as ".".
            std::string text = value == 254 ? std::string() : type->PinText(value, rows[r].RowType);
            if (text.empty())
                out += '.';
            else
                AppendEscaped(out, text);
            out += "</td>";
        }
        out += "</tr>";
    }
    out += "</table>";
    return out;
}

// One format object, built on the first call and shared by every caller.
const TFileFormat& HTMLFileFormat()
{
    static const THTMLFileFormat format;
    return format;
}
