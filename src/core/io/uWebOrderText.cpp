/*
 * Turns single values of a parsed web order into text or a bounded whole quantity. Each function
 * reports an unusable value by returning false and leaves the caller to raise the error.
 */
#include "core/io/uWebOrderText.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

bool WebOrderValueText(const nlohmann::json& value, std::string& text)
{
    if (value.is_null()) {
        text.clear();
        return true;
    }
    if (value.is_string()) {
        text = value.get<std::string>();
        return true;
    }
    if (value.is_number_unsigned()) {
        text = std::to_string(value.get<uint64_t>());
        return true;
    }
    if (value.is_number_integer()) {
        text = std::to_string(value.get<int64_t>());
        return true;
    }
    if (value.is_number_float()) {
        // The shortest digits that read back as the same number, never in exponent form; the
        // largest doubles take some 310 characters.
        const double d = value.get<double>();
        char buffer[400];
        // Fixed notation is tried first, so 1e-7 becomes "0.0000001" and 100.0 becomes "100". The
        // shortest general form is used only if fixed does not fit the buffer.
        auto result = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::fixed);
        if (result.ec != std::errc())
            result = std::to_chars(buffer, buffer + sizeof buffer, d);
        text.assign(buffer, result.ptr);
        // Negative zero would print as "-0", so it is shown as plain "0".
        if (text == "-0")
            text = "0";
        return true;
    }
    return false;
}

bool WebOrderQuantity(const nlohmann::json& value, int64_t& quantity)
{
    // Quantities stop at the largest 32-bit signed value, whatever form they come in.
    constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();
    if (value.is_number_unsigned()) {
        const uint64_t n = value.get<uint64_t>();
        if (n > static_cast<uint64_t>(kLimit))
            return false;
        quantity = static_cast<int64_t>(n);
        return true;
    }
    if (value.is_number_integer()) {
        quantity = value.get<int64_t>();
        return quantity >= 0 && quantity <= kLimit;
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // The negated comparison also rejects NaN. The value must also be a whole number: 3.0 is
        // accepted, 3.5 is not.
        if (!(d >= 0) || d > static_cast<double>(kLimit) || std::floor(d) != d)
            return false;
        quantity = static_cast<int64_t>(d);
        return true;
    }
    if (value.is_string()) {
        const std::string& s = value.get_ref<const std::string&>();
        // At most ten digits cannot overflow int64, so from_chars always succeeds and only the
        // limit is left to test. Leading zeros are allowed: "007" gives 7.
        if (s.empty() || s.size() > 10 || s.find_first_not_of("0123456789") != s.npos)
            return false;
        int64_t n = 0;
        std::from_chars(s.data(), s.data() + s.size(), n);
        if (n > kLimit)
            return false;
        quantity = n;
        return true;
    }
    return false;
}
