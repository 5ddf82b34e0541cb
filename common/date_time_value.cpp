/*
 * Converts between a day-count double, calendar fields and text. Both directions go through a
 * whole day number relative to 1970-01-01, shifted by ValueEpochDays. Parsed text becomes a value
 * only through ValueFromCivil, which checks the ranges, while CivilFromValue takes every double
 * and clamps it.
 */
#include "common/date_time_value.h"

#include <cmath>
#include <cstdio>

#include "common/platform/local_time.h"

namespace {

constexpr long long MsPerDay = 86'400'000;
// Days from 1970-01-01 back to 1899-12-30, the value's day zero.
constexpr long long ValueEpochDays = -25569;

// Days since 1970-01-01 of a proleptic Gregorian date.
long long DaysFromCivil(long long y, unsigned m, unsigned d)
{
    // Years start in March, so a leap day comes last: January 1970 belongs to 1969, and 1970-01-01
    // gives 719468 - 719468 = 0.
    y -= m <= 2;
    // Division truncates towards zero; taking off 399 first rounds negative years down, keeping
    // yoe within 0 to 399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + (long long)doe - 719468;
}

void CivilFromDays(long long z, int& y, int& m, int& d)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yoe + era * 400 + (m <= 2));
}

}  // namespace

CivilDateTime CivilFromValue(double value)
{
    // Values far outside any calendar a unit can produce are clamped so the
    // arithmetic below stays in range.
    if (!std::isfinite(value))
        value = 0;
    value = std::fmax(-3.0e6, std::fmin(3.0e6, value));
    // Whole days count from day zero, both ways; the time of day is the
    // fraction's absolute value, so -1.25 is 1899-12-29 06:00.
    const double wholeDays = std::trunc(value);
    long long days = (long long)wholeDays;
    long long ms = std::llround(std::fabs(value - wholeDays) * double(MsPerDay));
    if (ms >= MsPerDay) {  // rounded up to the next midnight
        ms -= MsPerDay;
        // Right for negative days too, as the time of day runs forward there as well: 24:00 on day
        // -1 is day 0.
        ++days;
    }
    CivilDateTime civil;
    CivilFromDays(days + ValueEpochDays, civil.year, civil.month, civil.day);
    civil.hour = int(ms / 3'600'000);
    civil.minute = int(ms / 60'000 % 60);
    civil.second = int(ms / 1000 % 60);
    civil.millisecond = int(ms % 1000);
    return civil;
}

std::optional<double> ValueFromCivil(const CivilDateTime& c)
{
    // The month is tested before DaysInMonth runs, which indexes its table with it unchecked.
    if (c.year < 1 || c.year > 9999 || c.month < 1 || c.month > 12 || c.day < 1 ||
        c.day > DaysInMonth(c.year, c.month) || c.hour < 0 || c.hour > 23 || c.minute < 0 ||
        c.minute > 59 || c.second < 0 || c.second > 59 || c.millisecond < 0 || c.millisecond > 999)
        return std::nullopt;
    const long long days = DaysFromCivil(c.year, unsigned(c.month), unsigned(c.day)) - ValueEpochDays;
    const long long ms = ((c.hour * 60LL + c.minute) * 60 + c.second) * 1000 + c.millisecond;
    const double fraction = double(ms) / double(MsPerDay);
    // Mirrors CivilFromValue: 1899-12-29 06:00 is day -1 with fraction 0.25 and gives -1.25, not
    // -0.75.
    return days < 0 ? double(days) - fraction : double(days) + fraction;
}

std::string DateTimeText(double value)
{
    return DateTimeText(CivilFromValue(value));
}

std::string DateTimeText(const CivilDateTime& c)
{
    // Sunday is 0. Day 0, a Thursday, gives 11 % 7 = 4; the 11 also keeps negative remainders of
    // earlier dates above zero.
    const int weekday = int(((DaysFromCivil(c.year, unsigned(c.month), unsigned(c.day)) % 7) + 11) % 7);
    // Always with the time, midnight too: a column of one format for scripts.
    return LocalDateText(c, weekday);
}

std::optional<CivilDateTime> ParseCivilDateTime(const std::string& text)
{
    CivilDateTime c;
    char tail = 0;
    // The final %c must find nothing: a single character after the seconds makes the count 7,
    // which is refused.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &c.year, &c.month, &c.day, &c.hour,
                    &c.minute, &c.second, &tail) != 6)
        return std::nullopt;
    c.millisecond = 0;
    // Serves as the range check alone; day zero at midnight, value 0.0, still passes.
    if (!ValueFromCivil(c))
        return std::nullopt;
    return c;
}

std::optional<double> ParseDateTimeValue(const std::string& text)
{
    const auto civil = ParseCivilDateTime(text);
    return civil ? ValueFromCivil(*civil) : std::nullopt;
}

int DaysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}
