#include "common/platform/local_time.h"

#include <windows.h>

#include <clocale>
#include <cstdio>
#include <cstring>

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

CivilDateTime LocalNow()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
}

std::string LocalDateText(const CivilDateTime& c, int weekday, bool withTime)
{
    char text[40];
    // A program that never asked for the user's locale (setlocale(LC_ALL,
    // "")) writes the C locale's forms, as it would elsewhere.
    const char* locale = std::setlocale(LC_TIME, nullptr);
    if (locale == nullptr || std::strcmp(locale, "C") == 0) {
        std::snprintf(text, sizeof text, withTime ? "%02d/%02d/%04d %02d:%02d:%02d" : "%02d/%02d/%04d", c.month,
                      c.day, c.year, c.hour, c.minute, c.second);
        return text;
    }
    // The calendar functions know no year before 1601: such a moment is
    // written year first, which no reader can take for another.
    if (c.year < 1601) {
        std::snprintf(text, sizeof text, withTime ? "%04d-%02d-%02d %02d:%02d:%02d" : "%04d-%02d-%02d", c.year,
                      c.month, c.day, c.hour, c.minute, c.second);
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
    std::string written = Utf8(date);
    if (withTime) {
        wchar_t time[80] = {};  // the user's long time: with seconds
        GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &moment, nullptr, time, 80);
        written += " " + Utf8(time);
    }
    return written;
}
