/*
 * Builds the key-machine file for a job. It parses the system type's "SSI" INI header into cards
 * and picks one from typed text. Each stamped key instance then becomes a fixed block of
 * CRLF-ended lines, with cut texts reordered by the card's axis order. Every value goes through
 * Field so it cannot break a line. The UTF-8 text is built in full and converted to Windows-1252
 * before the write starts.
 */
#include "core/io/uSSIExport.h"

#include "core/common/TumbralTranslate.h"
#include "core/common/uFileNames.h"
#include "core/common/uTumbralException.h"
#include "core/engine/uSystemType.h"
#include "core/io/uFileFormats.h"
#include "core/jobs/uTumbralJob.h"
#include "core/manufacturers/uSystemType_MCH_Condor.h"
#include "core/manufacturers/uSystemType_MCH_Matrix.h"
#include "core/storage/uTumbralFile.h"

#include <array>
#include <charconv>
#include <system_error>

namespace {

// Strips blanks, tabs and CRs from both ends, so CRLF lines parse like LF lines. An all-blank
// string gives empty.
std::string TrimBlanks(const std::string& s)
{
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// Length of the UTF-8 sequence starting at text[i] (1 for a byte that starts none).
size_t SequenceLength(const std::string& text, size_t i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte sets the length: below 0xC0 (ASCII or a stray continuation byte) 1, up to 0xDF
    // 2, up to 0xEF 3, otherwise 4. A sequence cut off by the end, or one with a byte that is not
    // a continuation, falls back to 1.
    size_t n = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (i + n > text.size())
        return 1;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
            return 1;
    return n;
}

// A field of the file on one line: every control character (C0, DEL, C1) a blank. A line break
// inside a field would shift every later record, and the machine would cut keys against the
// wrong numbers.
std::string Field(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            out += ' ';
        } else if (c == 0xC2 && i + 1 < text.size()
                   && static_cast<unsigned char>(text[i + 1]) >= 0x80
                   && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // A C1 control arrives as the two bytes C2 80..C2 9F; both become one blank, and ++i
            // skips the second byte.
            out += ' ';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Splits at every comma and keeps empty parts: an empty text gives one empty part, and "1,,2"
// gives "1", "", "2". The result is never empty.
std::vector<std::string> SplitCommas(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        // When no comma is left, npos minus start as the length takes the rest of the text.
        parts.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos)
            return parts;
        start = comma + 1;
    }
}

// The code points 0x80..0x9F of Windows-1252 (0 where the code page has none).
constexpr std::array<uint16_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Describes the machine file to the save dialog: its name, dialog, filters and extension. It
// overrides no write method.
class TSSIFileFormat : public TFileFormat
{
public:
    std::string Name() const override { return "SSI"; }

    std::string DialogName() const override { return "dlgSaveSSI"; }

    std::vector<RFileFilter> Filters() const override { return {{"DAT", "*.dat"}, {"All", "*.*"}}; }

    std::string DefaultExtension() const override { return "dat"; }
};

} // namespace

std::vector<RSSICard> ReadSSICards(const std::string& header)
{
    std::vector<RSSICard> cards;
    RSSICard* current = nullptr;
    size_t start = 0;
    // The <= lets a last line without a trailing LF be read. A text ending in LF yields one final
    // empty line, which is skipped.
    while (start <= header.size()) {
        size_t end = header.find('\n', start);
        if (end == std::string::npos)
            end = header.size();
        const std::string line = TrimBlanks(header.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == ';')
            continue;
        // The section name between the brackets is taken as is, inner blanks included. A name seen
        // before reopens that card instead of adding another.
        if (line.front() == '[' && line.back() == ']') {
            const std::string name = line.substr(1, line.size() - 2);
            current = nullptr;
            for (RSSICard& card : cards)
                if (card.Name == name)
                    current = &card;
            if (!current) {
                cards.push_back({name, {}, {}, {}});
                current = &cards.back();
            }
            continue;
        }
        const size_t eq = line.find('=');
        // Lines before the first section and lines without = are ignored, as are keys other than
        // the three below. A later value for a key replaces the earlier one.
        if (!current || eq == std::string::npos)
            continue;
        const std::string name = TrimBlanks(line.substr(0, eq));
        // The value keeps any blanks after the =, since only the whole line and the key name are
        // trimmed.
        const std::string value = line.substr(eq + 1);
        if (name == "CardNumber")
            current->CardNumber = value;
        else if (name == "AxisInfo")
            current->AxisInfo = value;
        else if (name == "AxisOrder")
            current->AxisOrder = value;
    }
    return cards;
}

std::vector<RSSICard> SSICardsOf(TSystemType& type)
{
    return ReadSSICards(type.ExportHeader("SSI"));
}

RSSISelection SelectSSICard(const std::vector<RSSICard>& cards, const std::string& typed)
{
    // An empty text with at least one card stands for the first card's name. With no cards it
    // stays empty, and nothing is found.
    const std::string text = typed.empty() && !cards.empty() ? cards.front().Name : typed;
    const RSSICard* card = nullptr;
    for (const RSSICard& c : cards)
        if (c.Name == text) {
            card = &c;
            break;
        }
    // Prefix match in card order: with cards Alpha and Alpine, the text Alp picks Alpha.
    if (!card)
        for (const RSSICard& c : cards)
            if (c.Name.compare(0, text.size(), text) == 0) {
                card = &c;
                break;
            }
    RSSISelection selection;
    if (card) {
        selection.CardNumber = card->CardNumber;
        selection.AxisInfo = card->AxisInfo;
        // A blank axis order leaves AxisOrder empty. Otherwise each item is trimmed and must parse
        // completely as an int. So " 1, 2" gives 1 and 2, while "1,,2" or "1a" throws with the raw
        // item.
        if (!TrimBlanks(card->AxisOrder).empty())
            for (const std::string& item : SplitCommas(card->AxisOrder)) {
                const std::string digits = TrimBlanks(item);
                int32_t value = 0;
                const char* end = digits.data() + digits.size();
                const auto [ptr, ec] = std::from_chars(digits.data(), end, value);
                if (digits.empty() || ec != std::errc() || ptr != end)
                    throw TTumbralException("Error_SSIAxisOrder", {card->Name, item});
                selection.AxisOrder.push_back(value);
            }
    }
    // A matched card with an empty CardNumber also falls back to the typed text.
    if (selection.CardNumber.empty())
        selection.CardNumber = typed;
    return selection;
}

std::string
SSICutText(TSystemType& type, const std::string& cuts, const std::vector<int32_t>& axisOrder)
{
    // SplitCommas always returns at least one part, so parts[0] below exists.
    std::vector<std::string> parts = SplitCommas(type.KeyCutsDisplayText(cuts));
    const auto* inlineType = dynamic_cast<const TSystemType_GenericInline*>(&type);
    // The Matrix card takes the dimple row with a digit for the depth of its first cut.
    if (&type.Class() == &TSystemType_MCH_Matrix::StaticClass() && inlineType
        && inlineType->NumberPins == 5 && !parts[0].empty()) {
        // Example: a first part "613" starts with 6 and becomes "3613"; a first character other
        // than 5, 6 or 7 gets "1".
        const char first = parts[0][0];
        parts[0].insert(0, first == '5' ? "2" : first == '6' ? "3" : first == '7' ? "4" : "1");
    }
    std::string text;
    // The loop also stops at the number of parts, so axis entries beyond that count are never
    // read. Each part yields one field per UTF-8 character, and a '!' yields an empty field.
    // Example: parts "12" and "34" with order 1,0 give "3,4,1,2".
    for (size_t k = 0; k < axisOrder.size() && k < parts.size(); ++k) {
        const int32_t index = axisOrder[k];
        if (index < 0 || static_cast<size_t>(index) >= parts.size())
            continue;
        const std::string& part = parts[static_cast<size_t>(index)];
        for (size_t i = 0; i < part.size();) {
            const size_t n = SequenceLength(part, i);
            if (part[i] != '!')
                text.append(part, i, n);
            text += ',';
            i += n;
        }
    }
    if (!text.empty())
        text.pop_back();
    // For a Condor type whose order starts with index 0, a leading comma adds an empty first
    // field.
    if (&type.Class() == &TSystemType_MCH_Condor::StaticClass() && !axisOrder.empty()
        && axisOrder.front() == 0)
        text.insert(0, ",");
    return text;
}

std::string SSIStampingNumber(const std::string& stamping, size_t position)
{
    // Counts back over the trailing ASCII digits. Example: "K-012" gives "012", while "K" or an
    // empty stamping at position 3 gives "3", positions counting from 0.
    size_t digits = stamping.size();
    while (digits > 0 && stamping[digits - 1] >= '0' && stamping[digits - 1] <= '9')
        --digits;
    if (digits == stamping.size())
        return std::to_string(position);
    return stamping.substr(digits);
}

std::string SSIExportText(TTumbralJob& job, const RSSISelection& card)
{
    TTumbralFile& file = job.File();
    TSystemType* type = file.GetSystemType();
    // Without a system type no cut text can be made, so the file is refused before any text is
    // built.
    if (!type)
        throw TTumbralException("ERROR_UnknownSystemType", {file.GetInfo("SystemType")});
    std::string out;
    const auto line = [&out](const std::string& text) {
        out += Field(text);
        out += "\r\n";
    };
    // The eight header lines go out in this fixed order, the last one empty.
    line("7");
    line(card.CardNumber);
    line(file.GetInfo("SystemNumber"));
    line(file.GetInfo("SystemName"));
    line(card.AxisInfo);
    line("-");
    line(type->ReverseBitting ? "1" : "0");
    line("");
    // Every line's instances in one read.
    const auto stampings = job.KeyStampingsByLine();
    // Keys go in id order, and a key without stamped instances writes nothing. Each instance
    // repeats the key's block, and the cut text is computed once per key.
    for (const RJobKey* key : job.KeysById()) {
        auto it = stampings.find(key->key_id);
        if (it == stampings.end() || it->second.empty())
            continue;
        const std::string cuts = SSICutText(*type, key->key_cuts, card.AxisOrder);
        for (size_t i = 0; i < it->second.size(); ++i) {
            line("6");
            line(key->key_description);
            line(key->key_number);
            line(cuts);
            line(SSIStampingNumber(it->second[i].caption, i));
            line("1");
            line("");
        }
    }
    return out;
}

std::string Utf8ToWindows1252(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // ASCII bytes pass through unchanged.
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        const size_t n = SequenceLength(text, i);
        // A stray continuation byte or an invalid or truncated sequence becomes one "?", and
        // decoding resumes at the next byte.
        if (n == 1) {
            out += '?';
            ++i;
            continue;
        }
        // The mask keeps the payload bits of the lead byte: 0x1F for 2 bytes, 0x0F for 3, 0x07 for
        // 4. Example: C3 A9 gives 0xE9, written as the byte 0xE9.
        uint32_t cp = lead & (0x7F >> n);
        for (size_t k = 1; k < n; ++k)
            cp = cp << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += n;
        char byte = '?';
        // Code points A0..FF map to the same byte; others are looked up in the table, whose zero
        // entries are skipped. So U+20AC becomes 0x80, and the code points 80..9F become "?".
        if (cp >= 0xA0 && cp <= 0xFF) {
            byte = static_cast<char>(cp);
        } else {
            for (size_t k = 0; k < kHighControls.size(); ++k)
                if (kHighControls[k] != 0 && kHighControls[k] == cp)
                    byte = static_cast<char>(0x80 + k);
        }
        out += byte;
    }
    return out;
}

void WriteSSIFile(TTumbralJob& job, const RSSISelection& card, const std::string& path)
{
    TTumbralFile& file = job.File();
    // The project-file check comes before the name check, and both come before any text is built.
    if (file.HasRealFile() && IsSameFile(path, file.FileName()))
        throw TTumbralException("Error_WriteOntoOpenProject", {path});
    if (!IsFileNameToWrite(path))
        throw TTumbralException("Error_CannotWriteFile", {path, Translate("Error_NotAFileName")});
    // The whole text is built and converted before the write starts, so an error while building it
    // leaves the target file alone.
    const std::string bytes = Utf8ToWindows1252(SSIExportText(job, card));
    try {
        WriteFileReplacing(path, bytes);
    } catch (const std::system_error& e) {
        // File system errors are reported with the system's own message.
        throw TTumbralException("Error_CannotWriteFile", {path, e.code().message()});
    }
}

std::string SSIFileSuggestion(TTumbralFile& file)
{
    // Two fallbacks cover an empty cleaned name: the translated phrase, then the literal word. The
    // stem before ".dat" is therefore never empty.
    std::string name = CleanFileName(
        ProjectFileSuggestion(file.GetInfo("SystemNumber"), file.GetInfo("SystemName")));
    if (name.empty())
        name = CleanFileName(Translate("Keys"));
    if (name.empty())
        name = "Keys";
    return name + ".dat";
}

const TFileFormat& SSIFileFormat()
{
    // Built once, on the first call, and shared by every caller.
    static const TSSIFileFormat format;
    return format;
}
