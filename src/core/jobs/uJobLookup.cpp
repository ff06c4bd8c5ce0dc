/*
 * Builds the entries of the job lookup list and the upper-case text they are searched by.
 * UpperCaseText decodes two-byte UTF-8 sequences, maps each code point through UpperCodePoint and
 * encodes it again; other bytes are copied as they are. JobLookupEntries upper-cases the search
 * text once, walks the project's keys or locks in display order, skips unreleased ones when asked,
 * and keeps those whose upper-cased number or description contains it.
 */
#include "core/jobs/uJobLookup.h"

#include "core/storage/uTumbralFile.h"

namespace {

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, uint32_t cp)
{
    // One byte below 0x80, two bytes below 0x800, and three bytes for the rest up to 0xFFFF.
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

uint32_t UpperCodePoint(uint32_t cp)
{
    if (cp >= 'a' && cp <= 'z')
        return cp - 32;
    // Latin-1: à..þ except ÷.
    if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7)
        return cp - 32;
    // Lower-case y with diaeresis has its upper case outside Latin-1, at 0x178, so its encoding
    // grows to two bytes.
    if (cp == 0xFF)
        return 0x178;
    // Latin Extended-A pairs upper/lower on even/odd code points (with the odd run 0x139-0x148
    // and 0x179-0x17E).
    if (cp >= 0x100 && cp <= 0x137 && (cp & 1))
        return cp - 1;
    if (cp >= 0x139 && cp <= 0x148 && !(cp & 1))
        return cp - 1;
    if (cp >= 0x14A && cp <= 0x177 && (cp & 1))
        return cp - 1;
    if (cp >= 0x179 && cp <= 0x17E && !(cp & 1))
        return cp - 1;
    return cp;
}

std::string EntryText(const std::string& number, const std::string& description)
{
    // "K1" with "Main" gives "[K1] Main"; with no description it gives "K1".
    return description.empty() ? number : "[" + number + "] " + description;
}

bool Matches(const std::string& number, const std::string& description, const std::string& search)
{
    // search arrives already upper-cased; the number and description are upper-cased on every
    // call. An empty search matches everything.
    return search.empty() || UpperCaseText(number).find(search) != std::string::npos
           || UpperCaseText(description).find(search) != std::string::npos;
}

} // namespace

std::string UpperCaseText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Two-byte sequences cover every letter changed here; anything else is copied.
        if (c >= 0xC2 && c <= 0xDF && i + 1 < text.size()
            && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
            // For "é" (C3 A9) cp is 0xE9, upper case 0xC9, written back as C3 89.
            const uint32_t cp =
                ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
            AppendUtf8(out, UpperCodePoint(cp));
            i += 2;
        } else {
            out += static_cast<char>(c < 0x80 ? UpperCodePoint(c) : c);
            ++i;
        }
    }
    return out;
}

AIDCaptions
JobLookupEntries(TTumbralFile& file, bool locks, bool releasedOnly, const std::string& search)
{
    const std::string upper = UpperCaseText(search);
    AIDCaptions entries;
    if (locks) {
        for (PLock l : file.LocksByOrder()) {
            // A record with version below 1 has never been frozen in a release.
            if (releasedOnly && l->lock_version < 1)
                continue;
            if (Matches(l->lock_number, l->lock_description, upper))
                entries.push_back({l->lock_id, EntryText(l->lock_number, l->lock_description)});
        }
    } else {
        for (PKey k : file.KeysByOrder()) {
            if (releasedOnly && k->key_version < 1)
                continue;
            if (Matches(k->key_number, k->key_description, upper))
                entries.push_back({k->key_id, EntryText(k->key_number, k->key_description)});
        }
    }
    return entries;
}
