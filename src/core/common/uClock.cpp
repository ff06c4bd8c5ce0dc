/*
 * Converts between civil dates and the day-count TDateTime, reads the local wall clock, and keeps
 * the process-wide clock pointer. Encoding and decoding both go through a day count from
 * 1970-01-01, shifted by the day number of 1899-12-30 so that this date is TDateTime 0. Now reads
 * the system time, breaks it into local fields and encodes them. GlobalClock and SetGlobalClock
 * read and swap the clock that all callers share.
 */
#include "core/common/uClock.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace {

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Counting years from March puts the leap day at the end of the year, so January and February
    // belong to the year before.
    y -= m <= 2;
    // Rounds toward minus infinity so that negative years fall into the right 400-year era of
    // 146097 days.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 moves the origin from the March-based calendar's start to 1970-01-01, so 1970-01-01
    // yields 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d)
{
    // The inverse of DaysFromCivil: shift to the March-based origin, split into eras and years of
    // the era, then map the day of the year back to a month and day.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

const int64_t kEpochOffset = DaysFromCivil(1899, 12, 30);

bool IsLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

} // namespace

TDateTime TClock::Now() const
{
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    // The milliseconds come from the epoch count, because std::tm holds only whole seconds.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
    return EncodeDateTime(local.tm_year + 1900,
                          local.tm_mon + 1,
                          local.tm_mday,
                          local.tm_hour,
                          local.tm_min,
                          local.tm_sec,
                          static_cast<int>(ms.count()));
}

namespace {

TClock*& CurrentClock()
{
    static TClock system;
    static TClock* current = &system;
    return current;
}

} // namespace

TClock& GlobalClock()
{
    return *CurrentClock();
}

void SetGlobalClock(TClock* clock)
{
    static TClock system;
    CurrentClock() = clock ? clock : &system;
}

bool TryEncodeDateTime(
    int year, int month, int day, int hour, int minute, int second, int ms, TDateTime& result)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    // February gains a day in leap years, so 2024-02-29 passes and 2023-02-29 fails.
    int dim = kDays[month - 1] + (month == 2 && IsLeap(year) ? 1 : 0);
    if (day > dim)
        return false;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || ms < 0
        || ms > 999)
        return false;
    double days = static_cast<double>(DaysFromCivil(year, month, day) - kEpochOffset);
    // Example: 1899-12-29 06:00 gives days -1 and fraction 0.25, so the result is -1.25 rather
    // than -0.75.
    double frac = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + ms) / 86400000.0;
    // Before the epoch the fraction counts forward from the (negative) day, as the format does.
    result = days >= 0 ? days + frac : days - frac;
    return true;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int ms)
{
    // On an invalid date the result stays 0, which decodes as 1899-12-30 00:00.
    TDateTime r = 0;
    TryEncodeDateTime(year, month, day, hour, minute, second, ms, r);
    return r;
}

void DecodeDateTime(
    TDateTime value, int& year, int& month, int& day, int& hour, int& minute, int& second, int& ms)
{
    // The whole part is the day and the absolute fraction is the time, for negative values too,
    // which matches how encoding builds them.
    double whole = std::trunc(value);
    double frac = std::fabs(value - whole);
    int64_t msTotal = std::llround(frac * 86400000.0);
    // Rounding can reach a full day (0.9999999999 rounds to 86400000 ms). That becomes 00:00 of
    // the next day, one day further from zero.
    if (msTotal >= 86400000) {
        msTotal -= 86400000;
        whole += value >= 0 ? 1 : -1;
    }
    CivilFromDays(static_cast<int64_t>(whole) + kEpochOffset, year, month, day);
    hour = static_cast<int>(msTotal / 3600000);
    minute = static_cast<int>(msTotal / 60000 % 60);
    second = static_cast<int>(msTotal / 1000 % 60);
    ms = static_cast<int>(msTotal % 1000);
}
