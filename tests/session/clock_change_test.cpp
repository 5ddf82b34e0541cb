// Searches and dates on the days clocks change, in named zones: what is sent
// to the unit and what the DayTime column says. The zones come from the
// system's zone files; "now" and the zone are inputs, never the machine's.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <string>

#include "common/zone_time.h"
#include "logger/session/record_format.h"
#include "logger/session/time_search.h"

namespace {

// A zone's rules from its zone file, through TZ.
ZoneRules Named(const std::string& name)
{
    return [name](std::int64_t utcSeconds) {
        setenv("TZ", name.c_str(), 1);
        tzset();
        const time_t t = time_t(utcSeconds);
        std::tm local{};
        localtime_r(&t, &local);
        return std::int32_t(local.tm_gmtoff);
    };
}

CivilDateTime Fields(const char* text)
{
    const auto civil = ParseCivilDateTime(text);
    EXPECT_TRUE(civil.has_value()) << text;
    return civil.value_or(CivilDateTime{});
}

std::int64_t Instant(const char* text, const ZoneRules& zone)
{
    const LocalMoment moment = InstantFromLocal(Fields(text), zone);
    EXPECT_EQ(moment.kind, LocalMomentKind::Valid) << text;
    return moment.instantMs;
}

// A record `backMs` before the snapshot, as the DayTime column writes it.
std::string DateOfRecord(std::int64_t snapshot, std::uint32_t backMs, const ZoneRules& zone)
{
    constexpr std::uint32_t SnapshotTicks = 10'000'000, Period = 10;
    const std::uint32_t tick = (SnapshotTicks * Period - backMs) / Period;
    const std::uint8_t record[10] = {2, 7, 1, 0, std::uint8_t(tick), std::uint8_t(tick >> 8),
                                     std::uint8_t(tick >> 16), std::uint8_t(tick >> 24), 0, 0};
    const std::string line = FormatRecord(record, 10, true, Period, SnapshotTicks, snapshot, zone);
    const std::size_t from = line.find(',', line.find(',', line.find(',') + 1) + 1) + 1;
    return line.substr(from, line.find(',', from) - from);
}

class ClockChanges : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* tz = std::getenv("TZ"))
            savedTz_ = tz;
        std::setlocale(LC_ALL, "C");
    }
    void TearDown() override
    {
        if (savedTz_.empty())
            unsetenv("TZ");
        else
            setenv("TZ", savedTz_.c_str(), 1);
        tzset();
    }

private:
    std::string savedTz_;
};

TEST_F(ClockChanges, SearchesAndDatesAcrossTheChange)
{
    const struct {
        const char* zone;
        const char* now;     // local time at the snapshot
        const char* chosen;  // the moment searched for
        std::int64_t backSeconds;  // real time from chosen to now
        std::uint32_t recordBackMs[2];  // two records, on both sides of the change
        const char* recordDates[2];
    } rows[] = {
        {"America/New_York", "2027-03-14 03:30:00", "2027-03-14 01:30:00", 3600, {3'602'000, 1'800'000},
         {"03/14/2027 01:29:58", "03/14/2027 03:00:00"}},
        // 01:30 comes twice; the first is meant, in daylight-saving time.
        {"America/New_York", "2027-11-07 03:00:00", "2027-11-07 01:30:00", 9000, {9'000'000, 5'400'000},
         {"11/07/2027 01:30:00", "11/07/2027 01:30:00"}},
        {"Europe/Berlin", "2027-03-28 03:30:00", "2027-03-28 01:45:00", 2700, {2'700'000, 900'000},
         {"03/28/2027 01:45:00", "03/28/2027 03:15:00"}},
        {"Europe/Berlin", "2027-10-31 03:30:00", "2027-10-31 01:45:00", 9900, {9'900'000, 1'800'000},
         {"10/31/2027 01:45:00", "10/31/2027 03:00:00"}},
        // Half an hour back at 02:00: 01:30 to 02:00 comes twice.
        {"Australia/Lord_Howe", "2027-04-04 03:00:00", "2027-04-04 01:45:00", 6300, {6'300'000, 2'700'000},
         {"04/04/2027 01:45:00", "04/04/2027 02:15:00"}},
        {"UTC", "2027-03-14 03:30:00", "2027-03-14 01:30:00", 7200, {7'200'000, 1'800'000},
         {"03/14/2027 01:30:00", "03/14/2027 03:00:00"}},
        {"America/New_York", "2027-06-15 12:00:00", "2027-06-15 11:00:00", 3600, {3'600'000, 60'000},
         {"06/15/2027 11:00:00", "06/15/2027 11:59:00"}},
    };
    for (const auto& row : rows) {
        const ZoneRules zone = Named(row.zone);
        const std::int64_t now = Instant(row.now, zone);
        const LocalMoment chosen = ChosenInstant(Fields(row.chosen), false, now, zone);
        ASSERT_EQ(chosen.kind, LocalMomentKind::Valid) << row.zone << " " << row.chosen;
        EXPECT_EQ(now - chosen.instantMs, row.backSeconds * 1000) << row.zone << " " << row.chosen;
        const SearchOutcome plan = PlanSearch(chosen.instantMs, now, 10'000'000, 10, 0);
        EXPECT_EQ(plan.targetTicks, 10'000'000u - std::uint32_t(row.backSeconds * 100)) << row.zone << " " << row.now;
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(DateOfRecord(now, row.recordBackMs[i], zone), row.recordDates[i]) << row.zone << " " << row.now;
    }
}

TEST_F(ClockChanges, TimesTheClocksSkipDoNotExist)
{
    for (const auto& [zone, text] : {std::pair{"America/New_York", "2027-03-14 02:30:00"},
                                     std::pair{"Europe/Berlin", "2027-03-28 02:00:00"},
                                     std::pair{"Australia/Lord_Howe", "2027-10-03 02:15:00"}}) {
        EXPECT_EQ(InstantFromLocal(Fields(text), Named(zone)).kind, LocalMomentKind::Skipped) << zone << " " << text;
    }
    EXPECT_EQ(InstantFromLocal(Fields("2027-03-14 03:00:00"), Named("America/New_York")).kind,
              LocalMomentKind::Valid);
}

// In time-of-day mode the date is today's at the search, so a time typed just
// after midnight is a moment of the new day; and a second is searched from
// its start, so nothing found lies after it.
TEST_F(ClockChanges, TheChosenMomentIsTodaysAndFromTheStartOfItsSecond)
{
    const ZoneRules zone = Named("Europe/Berlin");
    const std::int64_t now = Instant("2027-06-02 00:00:30", zone);
    CivilDateTime typed = Fields("2027-06-01 00:00:10");  // the picker's date: the day the window opened
    typed.millisecond = 700;
    const LocalMoment today = ChosenInstant(typed, true, now, zone);
    ASSERT_EQ(today.kind, LocalMomentKind::Valid);
    EXPECT_EQ(now - today.instantMs, 20'000) << "twenty seconds back, not a day";
    const LocalMoment dated = ChosenInstant(typed, false, now, zone);
    EXPECT_EQ(now - dated.instantMs, 86'420'000) << "with a date, that date; and no hidden milliseconds";
}

}  // namespace
