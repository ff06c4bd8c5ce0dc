// The xlsx and ods readers: both are zip packages of XML parts, read with libzip and pugixml.
// Every part is read with a size cap and refused when it declares a document type, so that a
// zip bomb or an entity expansion ends as a damaged file instead of eating the machine.
#include "core/io/uWorkbook.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>
#include <unordered_map>

#include <pugixml.hpp>
#include <zip.h>

namespace {

// Every reader error ends here, so callers see one exception type whose message starts with the
// reader's tag and names the part or value at fault.
[[noreturn]] void Fail(const std::string& what)
{
    throw std::runtime_error("[ReadWorkbook] " + what);
}

// Owns a libzip archive opened over a caller's byte string; parts are looked up by their exact
// names in the zip directory.
class TZipPackage
{
public:
    explicit TZipPackage(const std::string& bytes)
    {
        zip_error_t error;
        zip_error_init(&error);
        // With freep 0 libzip does not take the buffer, so the string must stay alive and
        // unchanged for as long as this package is used.
        zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
        if (!source) {
            zip_error_fini(&error);
            Fail("not a zip package");
        }
        // ZIP_CHECKCONS makes libzip check the archive's consistency when it is opened, so a
        // malformed directory fails here rather than on a later read.
        m_zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
        zip_error_fini(&error);
        if (!m_zip) {
            // When opening fails the source still belongs to the caller and has to be freed here;
            // on success the archive owns it.
            zip_source_free(source);
            Fail("not a zip package");
        }
    }

    ~TZipPackage()
    {
        // zip_discard closes the read-only archive without writing anything back.
        if (m_zip)
            zip_discard(m_zip);
    }

    TZipPackage(const TZipPackage&) = delete;
    TZipPackage& operator=(const TZipPackage&) = delete;

    // Flags 0 compare names as stored, case included.
    bool Has(const std::string& name) const { return zip_name_locate(m_zip, name.c_str(), 0) >= 0; }

    // The unpacked part; at most the part size limit, whatever the directory claims.
    std::string Read(const std::string& name) const
    {
        const zip_int64_t index = zip_name_locate(m_zip, name.c_str(), 0);
        if (index < 0)
            Fail("missing part " + name);
        zip_file_t* f = zip_fopen_index(m_zip, static_cast<zip_uint64_t>(index), 0);
        if (!f)
            Fail("unreadable part " + name);
        std::string data;
        // Decompressed bytes arrive in 64 KiB chunks, and the cap is tested before each append, so
        // the counted size is what actually came out of the stream, not the size the directory
        // claims.
        char buffer[65536];
        while (true) {
            const zip_int64_t n = zip_fread(f, buffer, sizeof buffer);
            // On every failure the open file is closed before throwing, because the throw leaves
            // this method.
            if (n < 0) {
                zip_fclose(f);
                Fail("damaged part " + name);
            }
            if (n == 0)
                break;
            if (data.size() + static_cast<uint64_t>(n) > RWorkbookLimits::kMaxPartSize) {
                zip_fclose(f);
                Fail("part too large " + name);
            }
            data.append(buffer, static_cast<size_t>(n));
        }
        // zip_fclose can report errors found at the end of the stream, so a part is accepted only
        // after it closes cleanly.
        if (zip_fclose(f) != 0)
            Fail("damaged part " + name);
        return data;
    }

private:
    zip_t* m_zip = nullptr;
};

// Parses an XML part in place. A document type declaration is refused outright: no workbook
// needs one, and it is the door to entity expansion.
void ParseXml(pugi::xml_document& doc, std::string& data, const std::string& name)
{
    // A plain substring search over the raw bytes, so the markers are refused even inside text or
    // comments.
    if (data.find("<!DOCTYPE") != std::string::npos || data.find("<!ENTITY") != std::string::npos)
        Fail("document type in " + name);
    // Parsing in place makes the document point into data, so data must outlive doc;
    // parse_ws_pcdata keeps text nodes made only of whitespace, so a cell holding just spaces
    // keeps them.
    const auto result = doc.load_buffer_inplace(
        data.data(), data.size(), pugi::parse_default | pugi::parse_ws_pcdata);
    if (!result)
        Fail("bad XML in " + name);
}

// Element and attribute names without their namespace prefix.
const char* Local(const char* name)
{
    // The last colon counts, so "x:row" gives "row" and a name with no prefix comes back
    // unchanged.
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

// Elements match by local name only, so any namespace prefix the writer chose works; text and
// other node kinds never match.
bool Is(const pugi::xml_node& node, const char* local)
{
    return node.type() == pugi::node_element && std::strcmp(Local(node.name()), local) == 0;
}

// Returns the first matching child or an empty node; an empty node has no children, so chained
// Child calls on a missing element end in empty loops.
pugi::xml_node Child(const pugi::xml_node& node, const char* local)
{
    for (pugi::xml_node c : node.children())
        if (Is(c, local))
            return c;
    return {};
}

// With prefixed set only a prefixed attribute counts, which tells a sheet's r:id apart from a
// plain id; otherwise the first attribute with the local name wins, whatever its prefix. An absent
// attribute gives an empty value and as_int 0.
pugi::xml_attribute Attr(const pugi::xml_node& node, const char* local, bool prefixed = false)
{
    for (pugi::xml_attribute a : node.attributes()) {
        const bool hasPrefix = std::strchr(a.name(), ':') != nullptr;
        if (std::strcmp(Local(a.name()), local) == 0 && (!prefixed || hasPrefix))
            return a;
    }
    return {};
}

// Three bytes are enough because the only caller passes at most four hex digits, so cp stays below
// 0x10000; for example 0xE9 becomes the bytes 0xC3 0xA9.
void AppendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// xlsx writes characters XML cannot carry as "_xHHHH_" (a carriage return is "_x000D_").
std::string DecodeOoxmlEscapes(const char* text)
{
    std::string out;
    const size_t n = std::strlen(text);
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        // i + 6 < n makes sure the closing underscore exists; "_x000D_" at i = 0 needs n of at
        // least 7.
        if (text[i] == '_' && i + 6 < n && text[i + 1] == 'x' && text[i + 6] == '_') {
            uint32_t cp = 0;
            auto r = std::from_chars(text + i + 2, text + i + 6, cp, 16);
            // Only four hex digits ending exactly at the closing underscore count; anything else,
            // such as "_xZZZZ_", is copied as it stands.
            if (r.ec == std::errc() && r.ptr == text + i + 6) {
                AppendUtf8(out, cp);
                // Together with the loop's ++i this steps past all seven characters of the escape.
                i += 6;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

double ParseNumber(const char* text)
{
    // Leading spaces and one plus sign are skipped because std::from_chars accepts neither; the
    // rest must be consumed whole, so " +1.5" gives 1.5 while "1.5 " or an empty text fails, and
    // so do NaN and infinities.
    const char* end = text + std::strlen(text);
    while (text < end && *text == ' ')
        ++text;
    if (text < end && *text == '+')
        ++text;
    double value = 0;
    auto r = std::from_chars(text, end, value);
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(value))
        Fail("bad number");
    return value;
}

// A missing attribute yields the fallback; a present one must parse as an integer of at least 1,
// so zero, negatives and non-numbers fail.
int64_t ParseCount(const pugi::xml_attribute& a, int64_t fallback)
{
    if (!a)
        return fallback;
    int64_t value = 0;
    const char* text = a.value();
    auto r = std::from_chars(text, text + std::strlen(text), value);
    if (r.ec != std::errc() || value < 1)
        Fail("bad count");
    return value;
}

// ISO 8601 "yyyy-mm-dd" with an optional "Thh:mm:ss[.fff]" and zone, as the cell text.
std::string IsoDateText(const std::string& iso)
{
    // Only the dashes at positions 4 and 7 are checked; the first ten characters become the date.
    if (iso.size() < 10 || iso[4] != '-' || iso[7] != '-')
        Fail("bad date");
    std::string text = iso.substr(0, 10);
    // A time is kept only with a 'T' at position 10 and a full hh:mm:ss after it, and only when it
    // is not midnight; fractions of a second and any zone are dropped.
    if (iso.size() >= 19 && iso[10] == 'T') {
        const std::string time = iso.substr(11, 8);
        if (time != "00:00:00")
            text += " " + time;
    }
    return text;
}

// "PT13H20M05S" (ods time values) as "13:20:05".
std::string IsoDurationText(const std::string& value)
{
    int64_t h = 0, m = 0;
    double s = 0;
    // sscanf returns the number of fields filled; fewer than one means not even the hours matched,
    // and the text is then kept verbatim.
    if (std::sscanf(value.c_str(), "PT%ldH%ldM%lfS", &h, &m, &s) < 1)
        return value;
    char buffer[96];
    // Seconds are rounded to the nearest whole, so 05.6 seconds show as 06.
    std::snprintf(buffer, sizeof buffer, "%02ld:%02ld:%02ld", h, m, std::lround(s));
    return buffer;
}

// --- xlsx ---

// A part name of the package from a relation's target, seen from the folder of its source.
std::string ResolveTarget(const std::string& folder, const std::string& target)
{
    // A target starting with a slash is taken from the package root, anything else from the
    // source's folder.
    std::string path = !target.empty() && target[0] == '/' ? target.substr(1) : folder + target;
    std::vector<std::string> parts;
    size_t pos = 0;
    // Looping while pos <= size also takes the last segment after the final slash; pos then passes
    // the end and the loop stops.
    while (pos <= path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(pos, end - pos);
        // ".." drops the previous segment but never climbs above the root, and empty or "."
        // segments vanish, so folder "xl/worksheets/" with target "../media/a.png" gives
        // "xl/media/a.png".
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        pos = end + 1;
    }
    std::string out;
    for (const auto& p : parts)
        out += (out.empty() ? "" : "/") + p;
    return out;
}

std::string FolderOf(const std::string& part)
{
    // Keeps the trailing slash so it can be prefixed directly: "xl/workbook.xml" gives "xl/", and
    // a root-level name gives an empty folder.
    const size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// One relation of a part: its type URI and the resolved name of the part it points to.
struct RRelation
{
    std::string Type;
    std::string Target;
};

// Maps each relation id to its relation; a part without a relations part yields an empty map.
std::map<std::string, RRelation> ReadRelations(const TZipPackage& zip, const std::string& part)
{
    const std::string folder = FolderOf(part);
    // The relations of "xl/workbook.xml" live in "xl/_rels/workbook.xml.rels", and the package's
    // own ".rels" resolves to "_rels/.rels".
    const std::string relsName = folder + "_rels/" + part.substr(folder.size()) + ".rels";
    std::map<std::string, RRelation> relations;
    if (!zip.Has(relsName))
        return relations;
    std::string data = zip.Read(relsName);
    pugi::xml_document doc;
    ParseXml(doc, data, relsName);
    for (pugi::xml_node r : Child(doc, "Relationships").children()) {
        if (!Is(r, "Relationship"))
            continue;
        // External targets are not parts of the package and are left out.
        if (std::strcmp(Attr(r, "TargetMode").value(), "External") == 0)
            continue;
        // A repeated Id keeps the last relation read.
        relations[Attr(r, "Id").value()] = {Attr(r, "Type").value(),
                                            ResolveTarget(folder, Attr(r, "Target").value())};
    }
    return relations;
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    // Relation types are matched by their tail, so any type URI ending in the given segment is
    // accepted.
    return text.size() >= tail.size()
           && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The text of a shared or inline string: its own <t>, or the <t> of every rich-text run;
// phonetic runs are not part of the text.
std::string StringItemText(const pugi::xml_node& item)
{
    std::string text;
    for (pugi::xml_node c : item.children()) {
        if (Is(c, "t"))
            text += DecodeOoxmlEscapes(c.child_value());
        else if (Is(c, "r"))
            for (pugi::xml_node t : c.children())
                if (Is(t, "t"))
                    text += DecodeOoxmlEscapes(t.child_value());
        // The length is checked after each child, so one oversized child is fully appended before
        // the read fails.
        if (text.size() > RWorkbookLimits::kMaxCellText * 4)
            Fail("string too long");
    }
    return text;
}

bool IsDateFormat(int id, const std::string& code)
{
    // Built-in format ids in these ranges are date and time formats whatever numFmts says; other
    // ids depend on their format code.
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47)
        || (id >= 50 && id <= 58))
        return true;
    if (code.empty())
        return false;
    // The letters of dates and times outside quoted texts, escapes and [colour] sections.
    bool quoted = false;
    for (size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        // A double quote toggles quoted text, whose letters are ignored.
        if (c == '"') {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == '\\' || c == '_' || c == '*') {
            // A backslash escapes the next character, and "_" and "*" are followed by a padding or
            // fill character, so that character is skipped.
            ++i;
        } else if (c == '[') {
            const size_t close = code.find(']', i);
            // An unclosed bracket ends the scan with false.
            if (close == std::string::npos)
                return false;
            const std::string inner = code.substr(i + 1, close - i - 1);
            // Elapsed times ([h], [mm], [ss]) are times too.
            if (!inner.empty() && std::strchr("hHmMsS", inner[0])
                && inner.find_first_not_of("hHmMsS") == std::string::npos)
                return true;
            // Other bracket sections, such as colours or locale tags, are skipped whole.
            i = close;
        } else if (std::strchr("dDmMyYhHsS", c)) {
            return true;
        } else if (c == ';') {
            // Only the first section, before any ';', is looked at.
            break;
        }
    }
    return false;
}

// Follows relations from the package root to the workbook and from there to shared strings, styles
// and worksheets. Shared strings and styles are loaded before any sheet, since cells index into
// m_strings and m_dateStyles. Holds only a reference, so the package must outlive the reader.
class TXlsxReader
{
public:
    explicit TXlsxReader(const TZipPackage& zip)
        : m_zip(zip)
    {}

    std::unique_ptr<TWorkbook> Read()
    {
        // The default name is used when the root relations name no office document; if several do,
        // the last in id order wins.
        std::string workbookPart = "xl/workbook.xml";
        for (const auto& [id, rel] : ReadRelations(m_zip, ".rels"))
            if (EndsWith(rel.Type, "/officeDocument"))
                workbookPart = rel.Target;
        std::string data = m_zip.Read(workbookPart);
        pugi::xml_document doc;
        ParseXml(doc, data, workbookPart);
        pugi::xml_node workbook = Child(doc, "workbook");
        if (!workbook)
            Fail("no workbook");
        // Without workbookPr or date1904 the value is empty and the 1900 date system is used.
        const char* date1904 = Attr(Child(workbook, "workbookPr"), "date1904").value();
        m_date1904 = std::strcmp(date1904, "1") == 0 || std::strcmp(date1904, "true") == 0;

        const auto relations = ReadRelations(m_zip, workbookPart);
        for (const auto& [id, rel] : relations) {
            if (EndsWith(rel.Type, "/sharedStrings"))
                ReadSharedStrings(rel.Target);
            else if (EndsWith(rel.Type, "/styles"))
                ReadStyles(rel.Target);
        }
        auto book = std::make_unique<TWorkbook>();
        for (pugi::xml_node s : Child(workbook, "sheets").children()) {
            if (!Is(s, "sheet"))
                continue;
            // Sheets are matched by their prefixed relation id, not by sheetId.
            auto rel = relations.find(Attr(s, "id", true).value());
            // Chart sheets and dialog sheets hold no cells.
            if (rel == relations.end() || !EndsWith(rel->second.Type, "/worksheet"))
                continue;
            // The sheet is added before its cells are read, so sheets keep the workbook's order.
            TWorksheet& sheet = book->Sheets.emplace_back();
            sheet.Name = Attr(s, "name").value();
            ReadSheet(rel->second.Target, sheet);
            // Finish runs once per sheet, after all its cells are added.
            sheet.Finish();
        }
        return book;
    }

private:
    void ReadSharedStrings(const std::string& part)
    {
        std::string data = m_zip.Read(part);
        pugi::xml_document doc;
        ParseXml(doc, data, part);
        // Shared string indexes are positions in m_strings, counted over si elements only.
        for (pugi::xml_node si : Child(doc, "sst").children())
            if (Is(si, "si"))
                m_strings.push_back(StringItemText(si));
    }

    void ReadStyles(const std::string& part)
    {
        std::string data = m_zip.Read(part);
        pugi::xml_document doc;
        ParseXml(doc, data, part);
        pugi::xml_node styles = Child(doc, "styleSheet");
        std::unordered_map<int, std::string> codes;
        for (pugi::xml_node f : Child(styles, "numFmts").children())
            if (Is(f, "numFmt"))
                codes[Attr(f, "numFmtId").as_int()] = Attr(f, "formatCode").value();
        // The position of each xf in cellXfs is the style index a cell's s attribute names; a
        // missing numFmtId reads as 0, which is not a date id.
        for (pugi::xml_node xf : Child(styles, "cellXfs").children()) {
            if (!Is(xf, "xf"))
                continue;
            const int id = Attr(xf, "numFmtId").as_int();
            auto code = codes.find(id);
            m_dateStyles.push_back(
                IsDateFormat(id, code == codes.end() ? std::string() : code->second));
        }
    }

    void ReadSheet(const std::string& part, TWorksheet& sheet)
    {
        std::string data = m_zip.Read(part);
        pugi::xml_document doc;
        ParseXml(doc, data, part);
        pugi::xml_node sheetData = Child(Child(doc, "worksheet"), "sheetData");
        // Rows are zero-based here while the r attribute is one-based.
        int64_t rowIndex = -1;
        for (pugi::xml_node row : sheetData.children()) {
            if (!Is(row, "row"))
                continue;
            // Without r the fallback rowIndex + 2 gives the next row: from -1, a first row without
            // r becomes row 0, and one with r="5" becomes row 4.
            rowIndex = ParseCount(Attr(row, "r"), rowIndex + 2) - 1;
            if (rowIndex >= RWorkbookLimits::kMaxRows)
                Fail("row past the sheet");
            int64_t colIndex = -1;
            for (pugi::xml_node c : row.children()) {
                if (!Is(c, "c"))
                    continue;
                RCell cell;
                // A cell reference sets both column and row; cells without one go one column right
                // of the previous cell, from column 0 in each row.
                if (pugi::xml_attribute r = Attr(c, "r")) {
                    int32_t refRow = 0, refCol = 0;
                    if (!ParseCellRef(r.value(), refRow, refCol))
                        Fail("bad cell reference");
                    colIndex = refCol;
                    // The reference's row overrides the row element's, and a following row without
                    // r counts on from it.
                    rowIndex = refRow;
                } else {
                    ++colIndex;
                }
                if (colIndex >= RWorkbookLimits::kMaxCols)
                    Fail("column past the sheet");
                cell.Row = static_cast<int32_t>(rowIndex);
                cell.Col = static_cast<int32_t>(colIndex);
                if (ReadCell(c, cell))
                    sheet.Add(std::move(cell));
            }
        }
    }

    // False for a cell without a value (only a style).
    bool ReadCell(const pugi::xml_node& c, RCell& cell)
    {
        // A missing t reads as empty and falls through to a plain number.
        const std::string type = Attr(c, "t").value();
        pugi::xml_node v = Child(c, "v");
        // Inline strings carry their text in is rather than v, so they are handled before the
        // check for v.
        if (type == "inlineStr") {
            cell.Type = TCellType::Text;
            cell.Text = StringItemText(Child(c, "is"));
            return true;
        }
        if (!v)
            return false;
        const char* value = v.child_value();
        if (type == "s") {
            // The index must be a whole number inside the table, so "2" picks the third shared
            // string while "1.5" or an index equal to the table size fails.
            const double index = ParseNumber(value);
            if (index < 0 || index >= static_cast<double>(m_strings.size())
                || index != std::floor(index))
                Fail("bad shared string");
            cell.Type = TCellType::Text;
            cell.Text = m_strings[static_cast<size_t>(index)];
        } else if (type == "str") {
            cell.Type = TCellType::Text;
            cell.Text = DecodeOoxmlEscapes(value);
        } else if (type == "b") {
            cell.Type = TCellType::Boolean;
            cell.Number = ParseNumber(value) != 0 ? 1 : 0;
            cell.Text = cell.Number != 0 ? "T" : "F";
        } else if (type == "e") {
            // Error cells keep only their type.
            cell.Type = TCellType::Error;
        } else if (type == "d") {
            cell.Type = TCellType::DateTime;
            cell.Text = IsoDateText(value);
        } else {
            // An empty v holds no value, and the cell is dropped like a style-only one.
            if (*value == '\0')
                return false;
            cell.Number = ParseNumber(value);
            // A missing s reads as 0; a style outside the cellXfs list counts as not a date.
            const int style = Attr(c, "s").as_int();
            if (style >= 0 && static_cast<size_t>(style) < m_dateStyles.size()
                && m_dateStyles[static_cast<size_t>(style)]) {
                cell.Type = TCellType::DateTime;
                // Date-styled numbers are serial days, turned into text with the workbook's date
                // system.
                cell.Text = SerialDateText(cell.Number, m_date1904);
            } else {
                cell.Type = TCellType::Number;
                cell.Text = ShortestNumberText(cell.Number);
            }
        }
        return true;
    }

    const TZipPackage& m_zip;
    std::vector<std::string> m_strings;
    // One flag per cellXfs entry, true where its number format is a date or time.
    std::vector<bool> m_dateStyles;
    bool m_date1904 = false;
};

// --- ods ---

void AppendOdsText(const pugi::xml_node& node, std::string& text)
{
    // Expands space, tab and line-break elements and descends into any other element, such as
    // spans, so nested text is kept in order.
    for (pugi::xml_node c : node.children()) {
        // The length is checked before each child, so text grows past the limit only by the child
        // appended last.
        if (text.size() > RWorkbookLimits::kMaxCellText * 4)
            Fail("text too long");
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
            text += c.value();
        } else if (Is(c, "s")) {
            // A space run repeats c spaces, capped at one past the text limit so a huge count
            // cannot allocate much; the next child's check then fails.
            const int64_t n = std::min<int64_t>(ParseCount(Attr(c, "c"), 1),
                                                int64_t{RWorkbookLimits::kMaxCellText} + 1);
            text.append(static_cast<size_t>(n), ' ');
        } else if (Is(c, "tab")) {
            text += '\t';
        } else if (Is(c, "line-break")) {
            text += '\n';
        } else if (Is(c, "note") || Is(c, "annotation") || Is(c, "ruby-text")) {
            continue;
        } else if (c.type() == pugi::node_element) {
            AppendOdsText(c, text);
        }
    }
}

// False for a cell without a value.
bool ReadOdsCell(const pugi::xml_node& c, RCell& cell)
{
    const std::string type = Attr(c, "value-type").value();
    // Numeric kinds take the stored value attribute, not the displayed text.
    if (type == "float" || type == "percentage" || type == "currency") {
        cell.Type = TCellType::Number;
        cell.Number = ParseNumber(Attr(c, "value").value());
        cell.Text = ShortestNumberText(cell.Number);
        return true;
    }
    if (type == "date") {
        cell.Type = TCellType::DateTime;
        cell.Text = IsoDateText(Attr(c, "date-value").value());
        return true;
    }
    if (type == "time") {
        cell.Type = TCellType::DateTime;
        cell.Text = IsoDurationText(Attr(c, "time-value").value());
        return true;
    }
    if (type == "boolean") {
        cell.Type = TCellType::Boolean;
        cell.Number = std::strcmp(Attr(c, "boolean-value").value(), "true") == 0 ? 1 : 0;
        cell.Text = cell.Number != 0 ? "T" : "F";
        return true;
    }
    // Other cells take their text from their paragraphs, one line per p, joined with '\n'.
    bool any = false;
    for (pugi::xml_node p : c.children()) {
        if (!Is(p, "p"))
            continue;
        if (any)
            cell.Text += '\n';
        any = true;
        AppendOdsText(p, cell.Text);
    }
    // A cell with no paragraph and no value-type is empty and dropped; one with a value-type but
    // no paragraph becomes an empty text cell.
    if (!any && type.empty())
        return false;
    cell.Type = TCellType::Text;
    return true;
}

// Header rows, row groups and rows containers are walked with the same rowIndex, passed by
// reference, so rows count on across them in document order.
void ReadOdsRows(const pugi::xml_node& parent, TWorksheet& sheet, int64_t& rowIndex)
{
    for (pugi::xml_node row : parent.children()) {
        if (Is(row, "table-header-rows") || Is(row, "table-row-group") || Is(row, "table-rows")) {
            ReadOdsRows(row, sheet, rowIndex);
            continue;
        }
        if (!Is(row, "table-row"))
            continue;
        // A repeated row stands for that many identical rows.
        const int64_t rowRepeat = ParseCount(Attr(row, "number-rows-repeated"), 1);
        // The row's filled cells once; repeated rows of empty cells are only counted.
        std::vector<RCell> cells;
        int64_t colIndex = 0;
        for (pugi::xml_node c : row.children()) {
            // Covered cells, the hidden parts of merged areas, take columns just as normal cells
            // do.
            if (!Is(c, "table-cell") && !Is(c, "covered-table-cell"))
                continue;
            const int64_t colRepeat = ParseCount(Attr(c, "number-columns-repeated"), 1);
            RCell cell;
            if (ReadOdsCell(c, cell)) {
                // Both limits are checked before any copy: with rowRepeat 1000 and colRepeat 2000,
                // the product 2,000,000 is compared against the per-sheet cell limit.
                if (colIndex + colRepeat > RWorkbookLimits::kMaxCols)
                    Fail("column past the sheet");
                if (static_cast<uint64_t>(colRepeat) * static_cast<uint64_t>(rowRepeat)
                    > RWorkbookLimits::kMaxCellsPerSheet)
                    Fail("too many cells");
                for (int64_t k = 0; k < colRepeat; ++k) {
                    cell.Col = static_cast<int32_t>(colIndex + k);
                    cells.push_back(cell);
                    if (cells.size() > RWorkbookLimits::kMaxCellsPerSheet)
                        Fail("too many cells");
                }
            }
            // Empty cells still advance the column, so a trailing run of 16384 repeated empty
            // cells adds nothing but moves colIndex.
            colIndex += colRepeat;
            // The 2^40 cap keeps colIndex from overflowing when huge repeat counts add up, without
            // treating empty columns as an error.
            if (colIndex > int64_t{1} << 40)
                Fail("column past the sheet");
        }
        // Only rows with values are checked against the row limit and copied once per repeat, so
        // long runs of empty rows cost no cells.
        if (!cells.empty()) {
            if (rowIndex + rowRepeat > RWorkbookLimits::kMaxRows)
                Fail("row past the sheet");
            for (int64_t k = 0; k < rowRepeat; ++k)
                for (const RCell& cell : cells) {
                    RCell copy = cell;
                    copy.Row = static_cast<int32_t>(rowIndex + k);
                    sheet.Add(std::move(copy));
                }
        }
        // Empty rows still move rowIndex, under the same 2^40 cap as columns.
        rowIndex += rowRepeat;
        if (rowIndex > int64_t{1} << 40)
            Fail("row past the sheet");
    }
}

// Reads content.xml only; each table element becomes a sheet, in document order, with rows counted
// from 0.
std::unique_ptr<TWorkbook> ReadOds(const TZipPackage& zip)
{
    std::string data = zip.Read("content.xml");
    pugi::xml_document doc;
    ParseXml(doc, data, "content.xml");
    pugi::xml_node spreadsheet =
        Child(Child(Child(doc, "document-content"), "body"), "spreadsheet");
    if (!spreadsheet)
        Fail("no spreadsheet");
    auto book = std::make_unique<TWorkbook>();
    for (pugi::xml_node table : spreadsheet.children()) {
        if (!Is(table, "table"))
            continue;
        TWorksheet& sheet = book->Sheets.emplace_back();
        sheet.Name = Attr(table, "name").value();
        int64_t rowIndex = 0;
        ReadOdsRows(table, sheet, rowIndex);
        sheet.Finish();
    }
    return book;
}

} // namespace

std::unique_ptr<TWorkbook> ReadWorkbookPackage(const std::string& bytes)
{
    // bytes is a reference parameter that outlives zip, as TZipPackage requires.
    TZipPackage zip(bytes);
    if (zip.Has("mimetype")) {
        const std::string mime = zip.Read("mimetype");
        // rfind at position 0 is a prefix test, so a spreadsheet template type passes while other
        // OpenDocument types fail.
        if (mime.rfind("application/vnd.oasis.opendocument.spreadsheet", 0) != 0)
            Fail("not a spreadsheet");
        return ReadOds(zip);
    }
    // Without mimetype, a package with content.xml and no root relations is still read as ods;
    // anything else is read as xlsx.
    if (!zip.Has("_rels/.rels") && zip.Has("content.xml"))
        return ReadOds(zip);
    return TXlsxReader(zip).Read();
}
