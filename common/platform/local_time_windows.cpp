#include "common/platform/local_time.h"

#include <windows.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "common/zone_time.h"

namespace {

std::string Utf8(const wchar_t* text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string bytes(std::size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), size, nullptr, nullptr);
    bytes.pop_back();  // the terminating zero
    return bytes;
}

// The user's short date picture with a two-digit year widened to four.
std::wstring ShortDatePicture()
{
    wchar_t picture[80] = {};
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SSHORTDATE, picture, 80) == 0)
        return L"yyyy-MM-dd";
    std::wstring widened;
    bool quoted = false;
    for (std::size_t i = 0; picture[i] != 0; ++i) {
        if (picture[i] == L'\'')
            quoted = !quoted;
        if (quoted || picture[i] != L'y') {
            widened += picture[i];
            continue;
        }
        std::size_t run = 0;
        while (picture[i + run] == L'y')
            ++run;
        widened += L"yyyy";
        i += run - 1;
    }
    return widened;
}

}  // namespace

std::string LocalDateText(const CivilDateTime& c, int weekday)
{
    char text[40];
    // A program that never asked for the user's locale (setlocale(LC_ALL,
    // "")) writes the C locale's forms, as it would elsewhere.
    const char* locale = std::setlocale(LC_TIME, nullptr);
    if (locale == nullptr || std::strcmp(locale, "C") == 0) {
        std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", c.month, c.day, c.year, c.hour, c.minute,
                      c.second);
        return text;
    }
    // The calendar functions know no year before 1601: such a moment is
    // written year first, which no reader can take for another.
    if (c.year < 1601) {
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day, c.hour, c.minute,
                      c.second);
        return text;
    }
    SYSTEMTIME moment{};
    moment.wYear = WORD(c.year);
    moment.wMonth = WORD(c.month);
    moment.wDayOfWeek = WORD(weekday);
    moment.wDay = WORD(c.day);
    moment.wHour = WORD(c.hour);
    moment.wMinute = WORD(c.minute);
    moment.wSecond = WORD(c.second);
    wchar_t date[80] = {};
    GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &moment, ShortDatePicture().c_str(), date, 80, nullptr);
    wchar_t time[80] = {};  // the user's long time: with seconds
    GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &moment, nullptr, time, 80);
    return Utf8(date) + " " + Utf8(time);
}

namespace {

// FILETIME counts 100 ns from 1601-01-01 UTC.
constexpr std::int64_t FileTimeEpochSeconds = 11'644'473'600;  // 1601 to 1970
constexpr std::int64_t TicksPerSecond = 10'000'000;

std::int64_t FileTimeTicks(const FILETIME& t)
{
    return std::int64_t((std::uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime);
}

}  // namespace

ZoneRules SystemZone()
{
    // The system's rules for the zone in force, with its daylight-saving dates.
    return [](std::int64_t utcSeconds) -> std::int32_t {
        const std::int64_t since1601 = std::max<std::int64_t>(0, utcSeconds + FileTimeEpochSeconds);
        const auto ticks = std::uint64_t(since1601) * TicksPerSecond;
        const FILETIME utcTime{DWORD(ticks & 0xFFFFFFFF), DWORD(ticks >> 32)};
        SYSTEMTIME utc{}, local{};
        FILETIME localTime{};
        if (!FileTimeToSystemTime(&utcTime, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local) ||
            !SystemTimeToFileTime(&local, &localTime))
            return 0;
        return std::int32_t((FileTimeTicks(localTime) - FileTimeTicks(utcTime)) / TicksPerSecond);
    };
}

std::int64_t InstantNow()
{
    FILETIME now{};
    GetSystemTimePreciseAsFileTime(&now);
    return FileTimeTicks(now) / 10'000 - FileTimeEpochSeconds * 1000;
}
