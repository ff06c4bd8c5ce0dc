#pragma once

#include <string>
#include <vector>

// The comma text of a string list: items separated by ","; an item that is empty or holds a
// blank (or any control character), a comma or a double quote is written in double quotes with
// inner quotes doubled. Reading also splits at unquoted blanks, and a text ends at a NUL.
std::string CommaText(const std::vector<std::string>& items);
std::vector<std::string> ParseCommaText(const std::string& text);

// A comma text of Name=Value items, in order; an item without "=" has an empty value.
struct RCommaValue
{
    std::string Name;
    std::string Value;
};

std::vector<RCommaValue> ParseCommaValues(const std::string& text);
std::string CommaValuesText(const std::vector<RCommaValue>& values);

// The value of the first item with that name (names compare exactly), or def.
const std::string* FindCommaValue(const std::vector<RCommaValue>& values, const std::string& name);
// A decimal number of 32 bits (an optional sign, then digits only); false for anything else.
bool ParseDecimal(const std::string& text, int& value);
