#pragma once

#include <string>
#include <utility>
#include <vector>

// A settings text: lines "name=value" separated by CR LF. Names are case-sensitive; unknown
// names are kept but ignored by readers; missing or unreadable values take the reader's default.
class TSettingsText
{
public:
    TSettingsText() = default;
    explicit TSettingsText(const std::string& text);

    bool Has(const std::string& name) const;
    std::string Get(const std::string& name, const std::string& def = {}) const;
    int GetInt(const std::string& name, int def) const;
    // True only for "yes"; the default when absent.
    bool GetBool(const std::string& name, bool def) const;

    // A value holds no line break (the text could not be read back as written): CR and LF
    // become spaces.
    void Set(const std::string& name, const std::string& value);

    void SetInt(const std::string& name, int value) { Set(name, std::to_string(value)); }

    void SetBool(const std::string& name, bool value) { Set(name, value ? "yes" : "no"); }

    std::string Text() const;

    const std::vector<std::pair<std::string, std::string>>& Items() const { return m_items; }

private:
    std::vector<std::pair<std::string, std::string>> m_items;
};
