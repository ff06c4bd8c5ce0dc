#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

// A value of a web order read as text: strings as they are, integers in decimal, other numbers
// in their shortest decimal form without an exponent (99.5, 100), null as empty text. False for
// Booleans, objects and arrays.
bool WebOrderValueText(const nlohmann::json& value, std::string& text);

// A quantity of a web order: a whole number of 0 or more, given as a number or as text of
// decimal digits. False for anything else (negative, fractional, not a number, too large).
bool WebOrderQuantity(const nlohmann::json& value, int64_t& quantity);
