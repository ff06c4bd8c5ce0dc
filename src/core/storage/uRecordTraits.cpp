/*
 * Describes the record kinds the storage code works on, and the text rules applied to their
 * numbers. Keys and locks each get a TRecordKind (table, column names, member pointers and message
 * keys), and job keys and job locks each get a TJobLineKind; every one is a function-local static
 * built on first call and returned by reference. The LineFromItem and ItemFromLine pairs copy the
 * shared fields between a record and its job line. The free functions detect and display control
 * characters, trim, upper-case a set of two-byte UTF-8 letters and match a filter.
 */
#include "core/storage/uRecordTraits.h"

#include <algorithm>
#include <cstdio>

const TRecordKind<RKey>& TKeyTraits::Kind()
{
    // The order of columns is the order of every bound parameter and every read field; key_order
    // is among them, so inserts and updates also write the order, and key_id is absent because the
    // statements add it themselves.
    static const TRecordKind<RKey> kKind{
        .table = "keys",
        .idColumn = "key_id",
        .id = &RKey::key_id,
        .numberColumn = "key_number",
        .number = &RKey::key_number,
        .orderColumn = "key_order",
        .order = &RKey::key_order,
        .versionColumn = "key_version",
        .columns = {{"key_number", &RKey::key_number},
                    {"key_description", &RKey::key_description},
                    {"key_profile", &RKey::key_profile},
                    {"key_cuts", &RKey::key_cuts},
                    {"key_order", &RKey::key_order},
                    {"key_version", &RKey::key_version}},
        .numberRequired = "Error_KeyNumberRequired",
        .numberInUse = "Error_KeyNumberInUse",
        .numberHasControls = "Error_KeyNumberControlChars",
        .insertFailed = "Failed to insert key record",
        .link = &RKeyLock::key_id,
    };
    return kKind;
}

const TRecordKind<RLock>& TLockTraits::Kind()
{
    // Like keys, with hardware_id as a seventh column, so the update's id parameter is index 7.
    static const TRecordKind<RLock> kKind{
        .table = "locks",
        .idColumn = "lock_id",
        .id = &RLock::lock_id,
        .numberColumn = "lock_number",
        .number = &RLock::lock_number,
        .orderColumn = "lock_order",
        .order = &RLock::lock_order,
        .versionColumn = "lock_version",
        .columns = {{"lock_number", &RLock::lock_number},
                    {"lock_description", &RLock::lock_description},
                    {"lock_profile", &RLock::lock_profile},
                    {"lock_pinning", &RLock::lock_pinning},
                    {"lock_order", &RLock::lock_order},
                    {"lock_version", &RLock::lock_version},
                    {"hardware_id", &RLock::hardware_id, true}},
        .numberRequired = "Error_LockNumberRequired",
        .numberInUse = "Error_LockNumberInUse",
        .numberHasControls = "Error_LockNumberControlChars",
        .insertFailed = "Failed To Insert into Locks",
        .link = &RKeyLock::lock_id,
    };
    return kKind;
}

const TJobLineKind<RJobKey>& TJobKeyTraits::Kind()
{
    static const TJobLineKind<RJobKey> kKind{
        .lineTable = "job_keys",
        .itemColumn = "key_id",
        .item = &RJobKey::key_id,
        .order = &RJobKey::key_order,
        .quantity = &RJobKey::quantity,
        .columns = {{"key_number", &RJobKey::key_number},
                    {"key_description", &RJobKey::key_description},
                    {"key_profile", &RJobKey::key_profile},
                    {"key_cuts", &RJobKey::key_cuts},
                    {"key_order", &RJobKey::key_order},
                    {"quantity", &RJobKey::quantity}},
        .detailTable = "job_key_detail",
        .detailIdColumn = "job_key_id",
        .stampingSetting = "KeyStamping",
        .hardware = false,
    };
    return kKind;
}

RJobKey TJobKeyTraits::LineFromItem(const RKey& key)
{
    // Only the shared fields are copied: quantity is not set here, and the key's version is not
    // carried over.
    RJobKey line;
    line.key_id = key.key_id;
    line.key_number = key.key_number;
    line.key_description = key.key_description;
    line.key_profile = key.key_profile;
    line.key_cuts = key.key_cuts;
    line.key_order = key.key_order;
    return line;
}

RKey TJobKeyTraits::ItemFromLine(const RJobKey& line)
{
    // key_version is not set here, and the line's quantity is dropped.
    RKey key;
    key.key_id = line.key_id;
    key.key_number = line.key_number;
    key.key_description = line.key_description;
    key.key_profile = line.key_profile;
    key.key_cuts = line.key_cuts;
    key.key_order = line.key_order;
    return key;
}

const TJobLineKind<RJobLock>& TJobLockTraits::Kind()
{
    static const TJobLineKind<RJobLock> kKind{
        .lineTable = "job_locks",
        .itemColumn = "lock_id",
        .item = &RJobLock::lock_id,
        .order = &RJobLock::lock_order,
        .quantity = &RJobLock::quantity,
        .columns = {{"lock_number", &RJobLock::lock_number},
                    {"lock_description", &RJobLock::lock_description},
                    {"lock_profile", &RJobLock::lock_profile},
                    {"lock_pinning", &RJobLock::lock_pinning},
                    {"lock_order", &RJobLock::lock_order},
                    {"quantity", &RJobLock::quantity},
                    {"hardware_id", &RJobLock::hardware_id, true}},
        .detailTable = "job_lock_detail",
        .detailIdColumn = "job_lock_id",
        .stampingSetting = "LockStamping",
        .hardware = true,
    };
    return kKind;
}

RJobLock TJobLockTraits::LineFromItem(const RLock& lock)
{
    // Copies the same fields as the key version, plus pinning and hardware_id; quantity is not
    // set.
    RJobLock line;
    line.lock_id = lock.lock_id;
    line.lock_number = lock.lock_number;
    line.lock_description = lock.lock_description;
    line.lock_profile = lock.lock_profile;
    line.lock_pinning = lock.lock_pinning;
    line.hardware_id = lock.hardware_id;
    line.lock_order = lock.lock_order;
    return line;
}

RLock TJobLockTraits::ItemFromLine(const RJobLock& line)
{
    RLock lock;
    lock.lock_id = line.lock_id;
    lock.lock_number = line.lock_number;
    lock.lock_description = line.lock_description;
    lock.lock_profile = line.lock_profile;
    lock.lock_pinning = line.lock_pinning;
    lock.hardware_id = line.hardware_id;
    lock.lock_order = line.lock_order;
    return lock;
}

bool HasControlCharacters(const std::string& text)
{
    // Only bytes below 0x20 count: DEL and the bytes of multi-byte UTF-8, which are 0x80 or above
    // once unsigned, do not.
    return std::any_of(
        text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

std::string VisibleControls(const std::string& text)
{
    std::string out;
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        // The backslash is doubled so that an escape in the output cannot be confused with a real
        // backslash in the text.
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20) {
            // Any other control becomes \x and two upper-case hex digits, e.g. byte 0x1B gives
            // \x1B; the eight-byte buffer holds those four characters and the terminator.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", u);
            out += buf;
        } else {
            // Every byte from 0x20 up, DEL and UTF-8 bytes included, is copied unchanged.
            out += c;
        }
    }
    return out;
}

namespace {

// The upper-case code point of a lower-case letter, or the code point itself.
uint32_t UpperCodePoint(uint32_t c)
{
    // e.g. 'q' (0x71) becomes 'Q' (0x51).
    if (c >= 'a' && c <= 'z')
        return c - 0x20;
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return c - 0x20;
    // 0xFF maps to 0x178, not to 0xFF - 0x20; 0xF7 was kept out of the shift above.
    if (c == 0xFF)
        return 0x178;
    // Checked before the Latin Extended-A range, which would otherwise map this odd code point to
    // 0x130.
    if (c == 0x131) // dotless i
        return 'I';
    // Latin Extended-A pairs (upper case even, lower case odd), with its two odd runs.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return (c & 1) ? c - 1 : c;
    // In these runs the odd code point is the upper case, so an even one drops by one: 0x13A gives
    // 0x139, and 0x17E gives 0x17D.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return (c & 1) ? c : c - 1;
    // Greek, with the final sigma and the accented vowels.
    if (c == 0x3C2)
        return 0x3A3;
    // Final sigma is tested first because this range's shift would turn it into 0x3A2; e.g. 0x3B1
    // gives 0x391.
    if (c >= 0x3B1 && c <= 0x3CB)
        return c - 0x20;
    if (c == 0x3AC)
        return 0x386;
    // Here the shift is 0x25, e.g. 0x3AD gives 0x388, while 0x3CD and 0x3CE shift by 0x3F, to
    // 0x38E and 0x38F.
    if (c >= 0x3AD && c <= 0x3AF)
        return c - 0x25;
    if (c == 0x3CC)
        return 0x38C;
    if (c == 0x3CD || c == 0x3CE)
        return c - 0x3F;
    // Cyrillic, with the pairs of its extended letters.
    if (c >= 0x430 && c <= 0x44F)
        return c - 0x20;
    // e.g. 0x451 gives 0x401.
    if (c >= 0x450 && c <= 0x45F)
        return c - 0x50;
    // Here even is the upper case: 0x461 gives 0x460.
    if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF))
        return (c & 1) ? c - 1 : c;
    // Any code point that no rule covers comes back unchanged.
    return c;
}

bool IsBlankOrControl(char c)
{
    // Space, every control byte and DEL count; bytes 0x80 and above do not, so UTF-8 letters at
    // the ends are kept.
    return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F;
}

void AppendUtf8(std::string& out, uint32_t c)
{
    // Only one- and two-byte forms are written, which is enough for every value UpperCodePoint
    // returns for an input below 0x800; e.g. 0xC9 is written as C3 89.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

std::string UpperCaseUtf8(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        // ASCII letters are upper-cased; every other ASCII byte maps to itself.
        if (b < 0x80) {
            out += static_cast<char>(UpperCodePoint(b));
            continue;
        }
        // Two-byte sequences hold every letter changed here; all else is copied byte by byte.
        if ((b & 0xE0) == 0xC0 && i + 1 < text.size()
            && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
            // e.g. C3 A9 decodes to 0xE9, upper-cases to 0xC9 and is written as C3 89.
            const uint32_t c =
                ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
            // Results below 0x80 come from the leads 0xC0 and 0xC1; those bytes fall through and
            // are copied as they are.
            if (c >= 0x80) {
                AppendUtf8(out, UpperCodePoint(c));
                ++i;
                continue;
            }
        }
        // Longer sequences, lone continuation bytes and broken pairs pass through one byte at a
        // time.
        out += text[i];
    }
    return out;
}

std::string TrimmedText(const std::string& text)
{
    // A text of only blanks and controls ends with a equal to b and gives an empty string.
    size_t a = 0, b = text.size();
    while (a < b && IsBlankOrControl(text[a]))
        ++a;
    while (b > a && IsBlankOrControl(text[b - 1]))
        --b;
    return text.substr(a, b - a);
}

std::string CleanNumberText(const std::string& text)
{
    // Trims before upper-casing; e.g. "  ab\n" gives "AB".
    return UpperCaseUtf8(TrimmedText(text));
}

bool MatchesFilter(const std::string& number,
                   const std::string& description,
                   const std::string& upperFilter)
{
    // upperFilter must already be upper case; the description is upper-cased here, but the number
    // is searched exactly as given, and an empty filter matches every record.
    return upperFilter.empty() || number.find(upperFilter) != std::string::npos
           || UpperCaseUtf8(description).find(upperFilter) != std::string::npos;
}
