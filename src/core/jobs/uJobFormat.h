#pragma once

#include "core/common/TumbralTypes.h"
#include "core/common/uClock.h"

#include <cstdint>
#include <string>

// The amount with the given number of decimals (0 to 4) and "." whatever the locale, rounded half
// away from zero: 12.5 with 2 decimals is "12.50", -0.0051 is "-0.01".
std::string CurrencyToText(TCurrency value, int decimals);
// The amount of a real number of currency units (as the jobs table stores totals), to the nearest
// step; NaN gives 0 and values out of range the limits.
TCurrency CurrencyFromReal(double value);
// Reads an amount written with "." or "," as its decimal separator ("12.50", "12,5", "-3", ".5"),
// blanks around it allowed; more than four decimals round half to even. False for anything else
// (thousands separators, exponents, letters, an amount that does not fit).
bool TryReadCurrency(const std::string& text, TCurrency& value);
// A decimal integer that fits 32 bits, blanks around it allowed.
bool TryReadInt32(const std::string& text, int32_t& value);
// A decimal integer that fits 64 bits, blanks around it allowed.
bool TryReadInt64(const std::string& text, int64_t& value);

// The day as "dd mmm yyyy" with English month abbreviations, whatever the locale ("05 Mar 2024").
std::string DayMonthYearText(TDateTime date);

// Saturating arithmetic of totals: a sum or product that would not fit stays at the limit.
int64_t SaturatedAdd(int64_t a, int64_t b);
int64_t SaturatedMul(int64_t a, int64_t b);
