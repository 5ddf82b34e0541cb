/*
 * Polls a simulated unit for its latest command and checks which lines the live monitor adds. Each
 * test starts a unit, connects, logs records straight into it and calls Tick, which gathers the
 * lines of a single poll.
 */
#include <gtest/gtest.h>

#include "logger/session/live_monitor.h"
#include "tests/support/unit_fixture.h"

namespace {

class LiveMonitorTest : public UnitFixture {
protected:
    std::vector<std::string> Tick()
    {
        std::vector<std::string> lines;
        PollLastCommands(session, false, [&](const std::string& line) { lines.push_back(line); });
        return lines;
    }
    void Log(const SimRecord& record)
    {
        unit->WithLog([&](UnitLog& log, std::uint64_t) { log.Append(record); });
    }
};

TEST_F(LiveMonitorTest, OneLinePerChange)
{
    UnitLogSettings settings = Quiet();
    settings.tickPeriod = 1;
    StartUnit(settings);
    Connect();
    session.tickPeriod = 1;
    EXPECT_TRUE(Tick().empty()) << "no command handled yet";

    Log(Record(2, 7, 1000, {3, 200}, {0}));
    EXPECT_EQ(Tick(), std::vector<std::string>{"7,1,1000,2,1,3,200,0"});
    EXPECT_TRUE(Tick().empty()) << "the same command again adds nothing";

    Log(Record(1, 7, 1100));
    EXPECT_EQ(Tick(), std::vector<std::string>{""}) << "a record not shown still adds a line";
}

TEST_F(LiveMonitorTest, AllZeroReplyAfterStartAddsNothing)
{
    StartUnit();
    Connect();
    SimRecord zero = Record(0, 0, 0);
    // Record fills in address 1, as the line expected in the first test shows, so it must be
    // cleared for the whole reply to be zero.
    zero.address = 0;
    Log(zero);  // ten zero bytes compare equal to the zeroed copy
    EXPECT_TRUE(Tick().empty());
}

}  // namespace
