/*
 * Turns the stored stamping choice into a scheme, builds the prefix of new stampings and the
 * five-line preview shown for a choice, and orders stampings naturally. SplitStamping finds the
 * trailing digits of a stamping so that NaturalStampingLess can compare them as a number of any
 * length. ProjectStampingPreview feeds the preview with the project's system number, its stored
 * scheme and up to five item numbers in display order.
 */
#include "core/jobs/uStamping.h"

#include "core/storage/uTumbralFile.h"

TStampingScheme ReadStampingScheme(const std::string& stored)
{
    if (stored == "1")
        return TStampingScheme::SystemCounter;
    if (stored == "2")
        return TStampingScheme::ItemCounter;
    return TStampingScheme::SystemItemCounter;
}

std::string StampingSchemeText(TStampingScheme scheme)
{
    // Writes the enum value as digits, the same text ReadStampingScheme reads back.
    return std::to_string(static_cast<int>(scheme));
}

std::vector<std::string> StampingItems(bool locks)
{
    if (locks)
        return {"SYS-LOCK-###", "SYS-###", "LOCK-###"};
    return {"SYS-KEY-###", "SYS-###", "KEY-###"};
}

std::string StampingPreview(const std::string& systemNumber,
                            TStampingScheme scheme,
                            const std::vector<std::string>& itemNumbers,
                            char letter)
{
    std::string prefix;
    // With system "S1" and SystemCounter the lines run "S1-1" to "S1-5"; with ItemCounter the
    // system number is left out.
    if (!systemNumber.empty() && scheme != TStampingScheme::ItemCounter)
        prefix = systemNumber + "-";
    std::string text;
    for (int i = 0; i < 5; ++i) {
        if (i > 0)
            text += "\r\n";
        if (scheme == TStampingScheme::SystemCounter) {
            text += prefix + std::to_string(i + 1);
            continue;
        }
        // The index is zero-based, so with two item numbers and letter 'K' the third line is
        // "K2-1".
        std::string name = i < static_cast<int>(itemNumbers.size())
                               ? itemNumbers[i]
                               : std::string(1, letter) + std::to_string(i);
        text += prefix + name + "-1";
    }
    return text;
}

std::string StampingPrefix(TStampingScheme scheme,
                           const std::string& systemNumber,
                           const std::string& itemNumber)
{
    std::string prefix;
    // Scheme 0 with system "S1" and item "K7" gives "S1-K7-", scheme 2 gives "K7-", and scheme 1
    // with an empty system number gives "".
    if (scheme != TStampingScheme::ItemCounter && !systemNumber.empty())
        prefix = systemNumber + "-";
    if (scheme != TStampingScheme::SystemCounter)
        prefix += itemNumber + "-";
    return prefix;
}

namespace {

// Where the trailing digits start, and where their significant part starts (past leading zeros).
struct TStampingParts
{
    size_t digits;
    size_t significant;
};

TStampingParts SplitStamping(const std::string& s)
{
    // For "A-007" the digits start at 2 and the significant part at 4; with no trailing digits
    // both equal the length.
    size_t d = s.size();
    while (d > 0 && s[d - 1] >= '0' && s[d - 1] <= '9')
        --d;
    size_t n = d;
    while (n < s.size() && s[n] == '0')
        ++n;
    return {d, n};
}

} // namespace

bool NaturalStampingLess(const std::string& a, const std::string& b)
{
    const TStampingParts pa = SplitStamping(a);
    const TStampingParts pb = SplitStamping(b);
    const int prefix = a.compare(0, pa.digits, b, 0, pb.digits);
    if (prefix != 0)
        return prefix < 0;
    // Numbers of any length: the longer significant part is the greater; equal lengths compare
    // digit by digit.
    const size_t la = a.size() - pa.significant;
    const size_t lb = b.size() - pb.significant;
    // The significant lengths are compared as text lengths, so numbers of any size work without
    // conversion.
    if (la != lb)
        return la < lb;
    const int number = a.compare(pa.significant, la, b, pb.significant, lb);
    if (number != 0)
        return number < 0;
    // "A-007" and "A-7" tie as numbers and are then ordered by the whole text, putting "A-007"
    // first, so the order is strict and total.
    return a < b;
}

std::string ProjectStampingPreview(TTumbralFile& file, bool locks)
{
    std::vector<std::string> numbers;
    if (locks) {
        for (PLock l : file.LocksByOrder()) {
            // Stops at five, the number of lines the preview shows.
            if (numbers.size() == 5)
                break;
            numbers.push_back(l->lock_number);
        }
    } else {
        for (PKey k : file.KeysByOrder()) {
            if (numbers.size() == 5)
                break;
            numbers.push_back(k->key_number);
        }
    }
    return StampingPreview(file.GetInfo("SystemNumber"),
                           ReadStampingScheme(file.GetInfo(locks ? "LockStamping" : "KeyStamping")),
                           numbers,
                           locks ? 'L' : 'K');
}
