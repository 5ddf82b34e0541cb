// Watching a unit: a line for each change of its last command, and one word
// when it falls silent.

#include <gtest/gtest.h>

#include "logger/session/unit_watch.h"
#include "tests/support/unit_fixture.h"

namespace {

class KeptWatch : public WatchHooks {
public:
    void Line(const std::string& line) override { lines.push_back(line); }
    void StoppedAnswering(const LinkResult& status) override { silences.push_back(status.code); }
    std::vector<std::string> lines;
    std::vector<int> silences;
};

class UnitWatchTest : public UnitFixture {};

TEST_F(UnitWatchTest, AChangedLastCommandGivesALine)
{
    UnitLogSettings settings = Quiet();
    settings.tickPeriod = 1;
    StartUnit(settings, {Record(2, 7, 1000, {3, 200})});
    Connect();
    KeptWatch hooks;
    EXPECT_TRUE(WatchUnit(session, 1, false, hooks));
    EXPECT_EQ(hooks.lines, std::vector<std::string>{"7,1,1000,2,0,3,200"}) << "once, however many polls";
    EXPECT_TRUE(hooks.silences.empty());
}

TEST_F(UnitWatchTest, AUnitFallingSilentIsSaidOnce)
{
    StartUnit(Quiet(), {}, Fault(FaultMode::Silent));
    Connect();
    KeptWatch hooks;
    // Two ticks: each refresh and poll waits its second in vain.
    EXPECT_FALSE(WatchUnit(session, 3, false, hooks)) << "silent at the end";
    EXPECT_EQ(hooks.silences, std::vector<int>{LinkErrReplyWait});
}

}  // namespace
