/*
 * Reads and writes one-line lists of strings separated by commas, quoting an item only when it
 * could not otherwise be read back unchanged. ParseCommaText undoes CommaText, ParseCommaValues
 * and CommaValuesText add a Name=Value layer on top, and FindCommaValue looks a name up in the
 * parsed pairs. ParseDecimal turns a setting's text into a 32-bit int.
 */
#include "core/engine/composite/uCommaText.h"

#include <climits>

namespace {

bool IsBlank(unsigned char c)
{
    // NUL is left out because parsing has already cut the text at the first NUL.
    return c >= 1 && c <= ' ';
}

bool NeedsQuotes(const std::string& item)
{
    // Quoting keeps an empty item visible: a list holding only "" is written as two quote marks
    // rather than as empty text. Likewise a b becomes "a b", and say "hi" becomes "say ""hi""".
    if (item.empty())
        return true;
    for (unsigned char c : item)
        if (c <= ' ' || c == ',' || c == '"')
            return true;
    return false;
}

} // namespace

std::string CommaText(const std::vector<std::string>& items)
{
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            text += ',';
        const std::string& item = items[i];
        if (!NeedsQuotes(item)) {
            text += item;
            continue;
        }
        text += '"';
        for (char c : item) {
            if (c == '"')
                text += '"';
            text += c;
        }
        text += '"';
    }
    return text;
}

std::vector<std::string> ParseCommaText(const std::string& source)
{
    // Everything after a NUL is not part of the text.
    const std::string text = source.substr(0, source.find('\0'));
    std::vector<std::string> items;
    size_t p = 0;
    const size_t n = text.size();
    // Bytes are compared unsigned, so bytes of 128 and up count as ordinary item characters and
    // never as blanks.
    auto at = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    while (p < n && IsBlank(at(p)))
        ++p;
    while (p < n) {
        std::string item;
        if (text[p] == '"') {
            ++p;
            while (p < n) {
                // A doubled quote inside a quoted item stands for one quote. A single quote closes
                // the item. A quote that is never closed takes the rest of the text.
                if (text[p] == '"') {
                    if (p + 1 < n && text[p + 1] == '"') {
                        item += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            size_t start = p;
            // An unquoted item ends at a blank as well as at a comma, so "a b" reads as the two
            // items a and b.
            while (p < n && at(p) > ' ' && text[p] != ',')
                ++p;
            item = text.substr(start, p - start);
        }
        items.push_back(item);
        while (p < n && IsBlank(at(p)))
            ++p;
        if (p < n && text[p] == ',') {
            // An empty item is added only when the comma is the very last character: "a," gives a
            // and an empty item, but "a, " gives only a.
            if (p + 1 == n)
                items.emplace_back();
            ++p;
            while (p < n && IsBlank(at(p)))
                ++p;
        }
    }
    return items;
}

std::vector<RCommaValue> ParseCommaValues(const std::string& text)
{
    std::vector<RCommaValue> values;
    for (const std::string& item : ParseCommaText(text)) {
        // The text is split at the first '=', so "A=b=c" gives the name A and the value b=c.
        size_t eq = item.find('=');
        if (eq == std::string::npos)
            values.push_back({item, {}});
        else
            values.push_back({item.substr(0, eq), item.substr(eq + 1)});
    }
    return values;
}

std::string CommaValuesText(const std::vector<RCommaValue>& values)
{
    std::vector<std::string> items;
    for (const auto& v : values)
        items.push_back(v.Name + "=" + v.Value);
    return CommaText(items);
}

const std::string* FindCommaValue(const std::vector<RCommaValue>& values, const std::string& name)
{
    // The result points into values and stays valid only while that vector is unchanged. It is
    // nullptr when no item has the name.
    for (const auto& v : values)
        if (v.Name == name)
            return &v.Value;
    return nullptr;
}

bool ParseDecimal(const std::string& text, int& value)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    if (i == text.size())
        return false;
    long long v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        v = v * 10 + (text[i] - '0');
        // The digits are capped at INT_MAX + 1, so the long long never overflows and "-2147483648"
        // is still accepted. A lone sign, an empty text or a blank fails, and value is left
        // untouched on failure.
        if (v > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    v = negative ? -v : v;
    if (v > INT_MAX || v < INT_MIN)
        return false;
    value = static_cast<int>(v);
    return true;
}
