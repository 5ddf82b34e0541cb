/*
 * Checks the texts a status block is shown as: the recorded time in whole hours, minutes and
 * seconds, each a total of its own and not a remainder (3725 s gives 1|62|3725), and tick counts
 * printed as signed 32-bit numbers.
 */
#include <gtest/gtest.h>

#include "logger/session/status_panel.h"

namespace {

TEST(StatusPanel, Texts)
{
    StatusBlock s;
    s.logSources = 0x02;
    s.availableRecords = 0xFFFFFFFF;
    s.markTicks = 0;
    s.cpuTicks = 3725;
    s.tickPeriod = 1000;
    s.bufferSize = 500001;
    const StatusPanel panel = StatusPanelTexts(s);
    EXPECT_EQ(panel.recordedTime, "1|62|3725");
    EXPECT_EQ(panel.cpuTime, "3725000");
    EXPECT_EQ(panel.markTime, "0");
    EXPECT_EQ(panel.counter, "-1") << "written as a signed 32-bit number";
    EXPECT_EQ(panel.bufferSize, "500001");
    EXPECT_FALSE(panel.logSerial);
    EXPECT_TRUE(panel.logTcp);

    s.logSources = 0x03;
    s.markTicks = 2'147'483'648u;
    s.tickPeriod = 1;
    EXPECT_EQ(StatusPanelTexts(s).markTime, "-2147483648");
    EXPECT_TRUE(StatusPanelTexts(s).logSerial);
}

TEST(StatusPanel, RecordedTimeWrapsWhenTheClockIsBelowTheMark)
{
    // 4000 - 5000 wraps to 4,294,966,296 ms: 4294966 whole seconds, 71582 minutes, 1193 hours.
    EXPECT_EQ(RecordedTimeText(5000, 4000), "1193|71582|4294966");
    EXPECT_EQ(RecordedTimeText(0, 0), "0|0|0");
}

}  // namespace
