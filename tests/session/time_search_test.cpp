#include <gtest/gtest.h>

#include "logger/session/time_search.h"
#include "common/zone_time.h"
#include "logger/session/status_panel.h"
#include "tests/support/unit_fixture.h"

namespace {

const std::int64_t Snapshot = UtcInstantFromCivil({2024, 3, 14, 12, 0, 0, 0});
const std::int64_t OneMinute = 60'000;

TEST(TimeSearchPlan, OneMinuteBack)
{
    const SearchOutcome out = PlanSearch(Snapshot - OneMinute, Snapshot, 100'000, 10, 0);
    EXPECT_EQ(out.end, SearchEnd::FindFailed) << "the find is to be sent";
    EXPECT_EQ(out.targetTicks, 94'000u);
    EXPECT_EQ(ElapsedMs(Snapshot, Snapshot - OneMinute), 60'000u);
}

TEST(TimeSearchPlan, Refusals)
{
    EXPECT_EQ(PlanSearch(Snapshot + OneMinute, Snapshot, 100'000, 10, 0).label, "Can't go to future");
    EXPECT_EQ(PlanSearch(Snapshot, Snapshot, 100'000, 10, 0).targetTicks, 100'000u) << "equal is allowed";
    EXPECT_EQ(PlanSearch(Snapshot - OneMinute, Snapshot, 100'000, 10, 95'000).label, "Too far back");
    const SearchOutcome noPeriod = PlanSearch(Snapshot - OneMinute, Snapshot, 100'000, 0, 0);
    EXPECT_EQ(noPeriod.end, SearchEnd::NoTickPeriod);
    EXPECT_EQ(noPeriod.label, "");
}

// The records lie between the unit's last reset and now, a span its clock
// measures even across a wrap of its 32-bit milliseconds.
TEST(TimeSearchPlan, TooFarBackIsBeforeTheLastReset)
{
    const struct {
        const char* what;
        double back;  // seconds before the snapshot
        std::uint32_t ticks, period, markTicks;
        const char* label;
        std::uint32_t targetTicks;
    } rows[] = {
        {"an hour before a clock that has run 1,000 s", 3600, 1000, 1000, 0, "Too far back", 0},
        {"within the 1,000 s", 600, 1000, 1000, 0, "", 400},
        {"just after the reset", 10, 100'000, 10, 99'000, "", 99'000},
        {"just before the reset", 10.02, 100'000, 10, 99'000, "Too far back", 0},
        {"after a reset just before the clock wrapped", 0.2, 500, 1, 4'294'966'000u, "", 300},
        {"before that reset", 1.9, 500, 1, 4'294'966'000u, "Too far back", 0},
        {"more than 2^32 ms back", 50 * 86400.0, 4'000'000'000u, 1, 0, "Too far back", 0},
        // 500,000,000 ticks of 10 ms: the 32-bit milliseconds wrapped; the
        // ticks sent are formed from them, as a unit unwraps them.
        {"2 s back after the milliseconds wrapped", 2, 500'000'000, 10, 0, "",
         std::uint32_t(500'000'000u * 10u - 2000u) / 10},
        // A reset 58 days ago: the milliseconds since wrapped, the ticks did not.
        {"9 days back, 58 days after the reset", 9 * 86400.0, 501'120'000, 10, 0, "",
         std::uint32_t(501'120'000u * 10u - 9u * 86'400'000u) / 10},
        {"59 days back, 58 days after the reset", 59 * 86400.0, 501'120'000, 10, 0, "Too far back", 0},
    };
    for (const auto& row : rows) {
        const SearchOutcome out = PlanSearch(Snapshot - std::int64_t(row.back * 1000), Snapshot, row.ticks, row.period, row.markTicks);
        EXPECT_EQ(out.label, row.label) << row.what;
        if (out.end == SearchEnd::FindFailed) {
            EXPECT_NEAR(double(out.targetTicks), double(row.targetTicks), 1) << row.what;
        }
    }
}

TEST(TimeSearchPlan, ElapsedWrapsAfterAbout50Days)
{
    const std::int64_t days50 = 50LL * 86'400'000;
    EXPECT_EQ(ElapsedMs(Snapshot, Snapshot - days50), std::uint32_t(50ull * 86'400'000 % (1ull << 32)));
}

class TimeSearchTest : public UnitFixture {};

TEST_F(TimeSearchTest, FindsTheRecordBeforeTheMoment)
{
    UnitLogSettings settings = Quiet();
    settings.tickPeriod = 1;
    settings.startTicks = 1'000'000;
    settings.markTicks = 997'000;
    // Records 2 s, 1 s and 0.5 s before the unit started serving.
    StartUnit(settings, {Record(2, 1, 998'000), Record(2, 2, 999'000), Record(2, 3, 999'500)});
    Connect();
    const SearchOutcome found = session.Find(InstantNow() - 800);
    EXPECT_EQ(found.label, "Found 2");
    EXPECT_EQ(found.position, 2);
    EXPECT_EQ(session.tickPeriod, 1u);
    EXPECT_EQ(session.snapshot.markTicks, 997'000u);

    EXPECT_EQ(session.Find(InstantNow()).label, "Found 1") << "now: the newest record";
    EXPECT_EQ(session.Find(InstantNow() - 2500).label, "Not found");
    EXPECT_EQ(session.Find(InstantNow() - 5000).label, "Too far back");
}

TEST_F(TimeSearchTest, WithoutAnyStatusNoFindIsSent)
{
    const SearchOutcome out = session.Find(InstantNow() - OneMinute);
    EXPECT_EQ(out.end, SearchEnd::NoTickPeriod);
    EXPECT_GT(session.snapshot.time, DayZeroInstantMs);
}

// A search whose own status fails goes on with the last status received, the
// connect's refresh here, not with the zeros of a program just started.
TEST_F(TimeSearchTest, AFailedStatusFallsBackOnTheLastOne)
{
    UnitLogSettings settings = Quiet();
    settings.tickPeriod = 1;
    settings.startTicks = 1'000'000;
    settings.markTicks = 997'000;
    StartUnit(settings, {Record(2, 1, 998'000), Record(2, 2, 999'000), Record(2, 3, 999'500)},
              Fault(FaultMode::Exception, 2, 1));  // the search's status
    Connect();
    ASSERT_TRUE(RefreshStatusPanel(session)) << "the connect's refresh";
    const SearchOutcome found = session.Find(InstantNow() - 800);
    EXPECT_EQ(found.label, "Found 2");
    EXPECT_EQ(session.snapshot.markTicks, 997'000u);
}

}  // namespace
