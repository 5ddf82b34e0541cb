#pragma once
// The date-time value: a double counting days since 1899-12-30 00:00 in local
// PC time. The whole part counts days from that day, back when negative; the
// fraction's absolute value is the time of day (0.5 = noon), so -1.25 is
// 1899-12-29 06:00 and -49.7098 is 1899-11-11 17:02:06.72.

#include <optional>
#include <string>

struct CivilDateTime {
    int year = 1899;
    int month = 12;  // 1..12
    int day = 30;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// The days of a month (1..12) of the proleptic Gregorian calendar.
int DaysInMonth(int year, int month);

// The value split into calendar fields, rounded to the nearest millisecond.
CivilDateTime CivilFromValue(double value);

// The value of a local calendar moment; nullopt when a field is out of range.
std::optional<double> ValueFromCivil(const CivilDateTime& civil);

// The short text of a value: the locale's short date (with a four-digit
// year), a blank and the locale's time with whole seconds, midnight
// included. Uses LC_TIME.
std::string DateTimeText(double value);
std::string DateTimeText(const CivilDateTime& civil);

// Parses "YYYY-MM-DD HH:MM:SS" into calendar fields (nullopt when a field
// is out of range), or into a value.
std::optional<CivilDateTime> ParseCivilDateTime(const std::string& text);
std::optional<double> ParseDateTimeValue(const std::string& text);
