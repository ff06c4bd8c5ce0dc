/*
 * Parses and writes a settings text of name=value lines, keeping the pairs in m_items in the order
 * first seen. Readers look a name up by a linear scan and fall back to the caller's default. Set
 * replaces a value in place or appends a new pair, so Text writes the lines back in the order they
 * were read or first set.
 */
#include "core/engine/uSettingsText.h"

#include <algorithm>
#include <charconv>

TSettingsText::TSettingsText(const std::string& text)
{
    size_t pos = 0;
    while (pos < text.size()) {
        // Either CR or LF ends a line, so a CR LF pair leaves an empty line between them; it has
        // no '=' and is skipped.
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        size_t eq = line.find('=');
        // A line without '=' or with an empty name is dropped, and a repeated name keeps its first
        // value: "a=1\r\na=2" reads a as 1.
        if (eq != std::string::npos && eq > 0 && !Has(line.substr(0, eq)))
            m_items.emplace_back(line.substr(0, eq), line.substr(eq + 1));
        pos = end + 1;
    }
}

bool TSettingsText::Has(const std::string& name) const
{
    for (const auto& i : m_items)
        if (i.first == name)
            return true;
    return false;
}

std::string TSettingsText::Get(const std::string& name, const std::string& def) const
{
    for (const auto& i : m_items)
        if (i.first == name)
            return i.second;
    return def;
}

int TSettingsText::GetInt(const std::string& name, int def) const
{
    std::string v = Get(name);
    if (v.empty())
        return def;
    int result = 0;
    // from_chars takes no leading '+' or spaces; "12x" or a number too large for int gives the
    // default.
    auto r = std::from_chars(v.data(), v.data() + v.size(), result);
    if (r.ec != std::errc() || r.ptr != v.data() + v.size())
        return def;
    return result;
}

bool TSettingsText::GetBool(const std::string& name, bool def) const
{
    if (!Has(name))
        return def;
    return Get(name) == "yes";
}

void TSettingsText::Set(const std::string& name, const std::string& text)
{
    // A line break would end the value early and start a line of its own, read back as another
    // setting: the breaks become spaces.
    std::string value = text;
    std::replace_if(
        value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    for (auto& i : m_items) {
        if (i.first == name) {
            i.second = value;
            return;
        }
    }
    m_items.emplace_back(name, value);
}

std::string TSettingsText::Text() const
{
    std::string out;
    for (const auto& i : m_items) {
        if (!out.empty())
            out += "\r\n";
        out += i.first + "=" + i.second;
    }
    return out;
}
