// The connect sequence and the watch over a unit's answers.

#include <gtest/gtest.h>

#include "logger/session/unit_connection.h"
#include "tests/support/unit_fixture.h"

namespace {

// A run of refreshes, each answered or failed at a moment: whether the unit
// is shown as failing after each.
TEST(ResponseWatch, FailingAfterTwoSecondsOfFailuresUntilTheNextAnswer)
{
    using Change = ResponseWatch::Change;
    const struct {
        std::int64_t atMs;
        bool answered;
        Change change;
        bool failing;
    } steps[] = {
        {500, true, Change::None, false},     {1500, false, Change::None, false},
        {2400, false, Change::None, false},   {2500, false, Change::StartedFailing, true},
        {3500, false, Change::None, true},    {4000, true, Change::CameBack, false},
        {5900, false, Change::None, false},   {6000, false, Change::StartedFailing, true},
    };
    ResponseWatch watch;
    watch.Restart(0);
    for (const auto& step : steps) {
        const Change change = step.answered ? watch.Answered(step.atMs) : watch.Failed(step.atMs);
        EXPECT_EQ(change, step.change) << step.atMs;
        EXPECT_EQ(watch.Failing(), step.failing) << step.atMs;
    }
}

class ConnectSequenceTest : public UnitFixture {};

// Each way the connect sequence ends, with what it leaves of an earlier unit.
TEST_F(ConnectSequenceTest, ConnectIdentifyStatus)
{
    StartUnit();
    session.unitName = "EARLIER UNIT";
    ConnectOutcome out = session.Connect("127.0.0.1", unit->Port());
    EXPECT_EQ(out.end, ConnectEnd::Connected);
    EXPECT_EQ(ConnectStatusText(out), "Connected to SIM-UNIT");
    ASSERT_TRUE(out.panel.has_value());
    EXPECT_EQ(out.panel->bufferSize, "500001");

    out = session.Connect("127.0.0.1", 1);  // nothing listens there
    EXPECT_EQ(out.end, ConnectEnd::CannotConnect);
    EXPECT_EQ(ConnectStatusText(out), "Can't connect");
    EXPECT_FALSE(session.Connected()) << "the earlier connection was closed first";
    EXPECT_EQ(session.unitName, "") << "nothing of the earlier unit stays";
    unit->Stop();

    StartUnit(Quiet(), {}, Fault(FaultMode::Exception, 1, 1));
    out = session.Connect("127.0.0.1", unit->Port());
    EXPECT_EQ(out.end, ConnectEnd::NoResponse);
    EXPECT_EQ(out.result.code, LinkErrException);
    EXPECT_EQ(out.result.detail, 4) << "the exception code: server device failure";
    EXPECT_EQ(ConnectStatusText(out), "Connected but unit does not respond");
    EXPECT_TRUE(session.Connected()) << "the connection stays";
}

}  // namespace
