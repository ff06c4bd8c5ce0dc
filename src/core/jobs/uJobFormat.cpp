/*
 * Formats and parses currency amounts, integers and dates in a fixed form that does not depend on
 * the locale, and adds or multiplies totals with saturation. Amounts are TCurrency integers with
 * four stored decimals, scaled by kCurrencyScale. The text routines work digit by digit rather
 * than through locale-aware library calls.
 */
#include "core/jobs/uJobFormat.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Only space and tab count as blanks; any other whitespace makes the text invalid.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string Trimmed(const std::string& text)
{
    size_t a = 0, b = text.size();
    while (a < b && IsBlank(text[a]))
        ++a;
    while (b > a && IsBlank(text[b - 1]))
        --b;
    return text.substr(a, b - a);
}

template <class T>
bool TryReadInteger(const std::string& text, T& value)
{
    // A sign is allowed only at the front; an empty text or a lone sign fails.
    const std::string t = Trimmed(text);
    size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+'))
        negative = t[i++] == '-';
    if (i == t.size())
        return false;
    // Accumulate negatively so the most negative value fits.
    T v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9')
            return false;
        T digit = t[i] - '0';
        // Keeps v * 10 - digit from passing min. For int32, "2147483648" ends exactly at min and
        // is rejected below unless it was negative.
        if (v < (std::numeric_limits<T>::min() + digit) / 10)
            return false;
        v = v * 10 - digit;
    }
    if (!negative) {
        if (v == std::numeric_limits<T>::min())
            return false;
        v = -v;
    }
    value = v;
    return true;
}

} // namespace

std::string CurrencyToText(TCurrency value, int decimals)
{
    if (decimals < 0)
        decimals = 0;
    if (decimals > 4)
        decimals = 4;
    static const int64_t kPowers[] = {10000, 1000, 100, 10, 1};
    // Stored steps per shown step: 2 decimals give 100.
    const int64_t unit = kPowers[decimals];
    const bool negative = value < 0;
    // Work on the magnitude as unsigned: the most negative amount has no positive counterpart.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    uint64_t scaled = magnitude / unit;
    // Rounds the magnitude half away from zero: 0.0051 is 51 steps, 51 / 100 is 0 with remainder
    // 51, and 102 ≥ 100 rounds up to 1, shown as "0.01" (or "-0.01").
    if ((magnitude % unit) * 2 >= static_cast<uint64_t>(unit) && unit > 1)
        ++scaled;
    const uint64_t divisor = static_cast<uint64_t>(kCurrencyScale / unit);
    // A value that rounds to zero drops its sign, so -0.0001 with 2 decimals is "0.00".
    std::string text = negative && scaled != 0 ? "-" : "";
    text += std::to_string(scaled / divisor);
    if (decimals > 0) {
        const std::string fraction = std::to_string(scaled % divisor);
        text += '.';
        // Pads the fraction with leading zeros: 5 with 2 decimals becomes "05".
        text.append(static_cast<size_t>(decimals) - fraction.size(), '0');
        text += fraction;
    }
    return text;
}

TCurrency CurrencyFromReal(double value)
{
    // Checked after rounding; the range tests clamp before the cast, since converting a double
    // beyond int64 range is undefined.
    const double scaled = std::round(value * static_cast<double>(kCurrencyScale));
    if (std::isnan(scaled))
        return 0;
    if (scaled >= 9.2e18)
        return std::numeric_limits<int64_t>::max();
    if (scaled <= -9.2e18)
        return std::numeric_limits<int64_t>::min();
    return static_cast<TCurrency>(scaled);
}

bool TryReadCurrency(const std::string& text, TCurrency& value)
{
    const std::string t = Trimmed(text);
    size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+'))
        negative = t[i++] == '-';
    std::string whole, fraction;
    bool separator = false;
    // Accepts at most one separator, "." or ","; digits after it go to fraction, so "1.2.3" and "1
    // 000" fail.
    for (; i < t.size(); ++i) {
        char c = t[i];
        if (c >= '0' && c <= '9') {
            (separator ? fraction : whole) += c;
        } else if ((c == '.' || c == ',') && !separator) {
            separator = true;
        } else {
            return false;
        }
    }
    if (whole.empty() && fraction.empty())
        return false;
    // Whole units, then four decimals; further digits decide the rounding (half to even).
    const uint64_t kLimit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    uint64_t raw = 0;
    for (char c : whole) {
        raw = raw * 10 + static_cast<uint64_t>(c - '0');
        // Checked after each digit so that raw * kCurrencyScale below cannot overflow.
        if (raw > kLimit / kCurrencyScale)
            return false;
    }
    raw *= kCurrencyScale;
    uint64_t frac = 0;
    // Missing decimals are padded with zeros, so "12,5" adds 5000 steps.
    for (size_t k = 0; k < 4; ++k)
        frac = frac * 10 + (k < fraction.size() ? static_cast<uint64_t>(fraction[k] - '0') : 0);
    raw += frac;
    if (fraction.size() > 4) {
        const char first = fraction[4];
        bool beyondHalf = false;
        for (size_t k = 5; k < fraction.size(); ++k)
            beyondHalf = beyondHalf || fraction[k] != '0';
        // Rounds half to even from the fifth decimal on: "0.00005" stays 0 because raw is even,
        // "0.00015" becomes 2, and "0.000051" becomes 1.
        if (first > '5' || (first == '5' && (beyondHalf || (raw & 1) != 0)))
            ++raw;
    }
    // Rounding can push raw past the limit. The negative bound is -max, so int64 min is never
    // produced.
    if (raw > kLimit)
        return false;
    value = negative ? -static_cast<int64_t>(raw) : static_cast<int64_t>(raw);
    return true;
}

bool TryReadInt32(const std::string& text, int32_t& value)
{
    return TryReadInteger(text, value);
}

bool TryReadInt64(const std::string& text, int64_t& value)
{
    return TryReadInteger(text, value);
}

std::string DayMonthYearText(TDateTime date)
{
    static const char* const kMonths[] = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    int y, m, d, h, n, s, ms;
    DecodeDateTime(date, y, m, d, h, n, s, ms);
    // A month out of range falls back to "Jan" rather than indexing outside kMonths.
    if (m < 1 || m > 12)
        m = 1;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d %s %04d", d, kMonths[m - 1], y);
    return buf;
}

int64_t SaturatedAdd(int64_t a, int64_t b)
{
    int64_t r;
    // A sum overflows only when both operands share a sign, so b's sign tells the direction.
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return r;
}

int64_t SaturatedMul(int64_t a, int64_t b)
{
    int64_t r;
    // The result takes the sign the exact product would have.
    if (__builtin_mul_overflow(a, b, &r))
        return (a < 0) != (b < 0) ? std::numeric_limits<int64_t>::min()
                                  : std::numeric_limits<int64_t>::max();
    return r;
}
