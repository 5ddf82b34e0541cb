/*
 * Dates, zone offsets and the clock on POSIX, all drawn from the C library. A civil time is copied
 * into a tm and printed with the current locale's formats, so the text follows setlocale. The zone
 * rule turns UTC seconds into seconds east of UTC, and the clock counts milliseconds since 1970.
 */
#include "common/platform/local_time.h"

#include <ctime>
#include <langinfo.h>

#include "common/zone_time.h"

namespace {

// The locale's short date format with the year widened to four digits.
std::string ShortDateFormat()
{
    std::string format = nl_langinfo(D_FMT);
    for (std::size_t i = 0; i + 1 < format.size(); ++i)
        if (format[i] == '%' && format[i + 1] == 'y')
            format[i + 1] = 'Y';
    return format;
}

std::string Strftime(const std::string& format, const std::tm& tm)
{
    char text[128];
    const std::size_t n = std::strftime(text, sizeof text, format.c_str(), &tm);
    // A result too long for the buffer makes strftime return 0, which gives an empty string.
    return std::string(text, n);
}

}  // namespace

std::string LocalDateText(const CivilDateTime& c, int weekday)
{
    std::tm tm{};
    // tm counts years from 1900 and months from 0: March 2024 becomes 124 and 2.
    tm.tm_year = c.year - 1900;
    tm.tm_mon = c.month - 1;
    tm.tm_mday = c.day;
    tm.tm_hour = c.hour;
    tm.tm_min = c.minute;
    tm.tm_sec = c.second;
    tm.tm_wday = weekday;
    return Strftime(ShortDateFormat(), tm) + " " + Strftime(nl_langinfo(T_FMT), tm);
}

ZoneRules SystemZone()
{
    // The zone files through TZ, as every other program here reads them.
    return [](std::int64_t utcSeconds) -> std::int32_t {
        const time_t t = time_t(utcSeconds);
        std::tm local{};
        if (localtime_r(&t, &local) == nullptr)
            return 0;
        return std::int32_t(local.tm_gmtoff);
    };
}

std::int64_t InstantNow()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}
