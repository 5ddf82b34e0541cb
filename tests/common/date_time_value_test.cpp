/*
 * Checks the conversion between a day count held in a double and calendar fields, in both
 * directions, along with its text forms and the clock. Day zero is 12/30/1899; the whole part
 * counts days and the size of the fraction is the time of day, which runs forward even in a
 * negative value. The expected texts depend on the process-wide C locale, so the fixture sets it
 * before each test.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "common/date_time_value.h"
#include "common/zone_time.h"

namespace {

class DateTimeValueTest : public ::testing::Test {
protected:
    void SetUp() override { std::setlocale(LC_ALL, "C"); }
};

struct TextCase {
    double value;
    const char* text;  // in the C locale: month/day/four-digit year, 24-hour time
};

TEST_F(DateTimeValueTest, StandardTextInTheCLocale)
{
    // -1.25 is one day back, 12/29, plus 0.25 of a day, 06:00. It is not 1.25 days before midnight
    // of day zero, which would be 12/28 18:00.
    const TextCase cases[] = {
        {0.0, "12/30/1899 00:00:00"},               // day zero, midnight: the time all the same
        {0.5, "12/30/1899 12:00:00"},
        {-1.25, "12/29/1899 06:00:00"},             // before day zero: days back, the time forward
        {-49.7098, "11/11/1899 17:02:06"},         // 17:02:06.72
        {-0.25, "12/30/1899 06:00:00"},             // under a day back is still day zero
        {45365.37855324074, "03/14/2024 09:05:07"},
        {45365.0, "03/14/2024 00:00:00"},
        {45365.99999, "03/14/2024 23:59:59"},       // milliseconds are not shown
        {2.0 + 400.0 / 86400000.0, "01/01/1900 00:00:00"},  // under a second past midnight: shown as midnight
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateTimeText(c.value), c.text) << c.value;
}

TEST_F(DateTimeValueTest, CalendarFieldsRoundTrip)
{
    // The moments sit at the edges of the number: 1 ms in year 100 is the smallest fraction beside
    // a large day count, and 23:59:59.999 on 12/29/1899 is a value just above -2. The 2106 moment
    // is 4294967295 seconds after the start of 1970, the largest unsigned 32-bit count.
    const CivilDateTime moments[] = {
        {2024, 2, 29, 23, 59, 58, 999}, {1899, 12, 29, 6, 0, 0, 0}, {1899, 11, 11, 17, 2, 7, 0},
        {1899, 12, 29, 23, 59, 59, 999}, {100, 1, 1, 0, 0, 0, 1}, {1970, 1, 1, 0, 0, 0, 1}, {2106, 2, 7, 6, 28, 15, 0}};
    for (const auto& m : moments) {
        const auto value = ValueFromCivil(m);
        ASSERT_TRUE(value);
        const CivilDateTime back = CivilFromValue(*value);
        EXPECT_EQ(back.year, m.year);
        EXPECT_EQ(back.month, m.month);
        EXPECT_EQ(back.day, m.day);
        EXPECT_EQ(back.hour, m.hour);
        EXPECT_EQ(back.minute, m.minute);
        EXPECT_EQ(back.second, m.second);
        EXPECT_EQ(back.millisecond, m.millisecond);
    }
    EXPECT_FALSE(ValueFromCivil({2023, 2, 29, 0, 0, 0, 0}));
    EXPECT_FALSE(ValueFromCivil({2024, 13, 1, 0, 0, 0, 0}));
}

TEST_F(DateTimeValueTest, ParsesTheCommandLineForm)
{
    EXPECT_DOUBLE_EQ(*ParseDateTimeValue("2024-03-14 12:00:00"), 45365.5);
    for (const char* bad : {"2024-03-14", "2024-03-14 25:00:00", "2024-02-30 10:00:00", "2024-03-14 12:00:00x", ""})
        EXPECT_FALSE(ParseDateTimeValue(bad)) << bad;
}

TEST_F(DateTimeValueTest, NowIsTodayInLocalTime)
{
    const CivilDateTime c = LocalFromInstant(InstantNow(), LocalZone());
    std::time_t t = std::time(nullptr);
    const std::tm local = *std::localtime(&t);
    EXPECT_EQ(c.year, local.tm_year + 1900);
    EXPECT_EQ(c.month, local.tm_mon + 1);
    // The two clocks are read one after the other, so a second may tick in between. Compared as
    // seconds of the day, 10:59:59 and 11:00:00 are 39599 and 39600, one apart, though all three
    // fields differ.
    EXPECT_NEAR(c.hour * 3600 + c.minute * 60 + c.second, local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec, 2);
}

}  // namespace
