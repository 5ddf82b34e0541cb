/*
 * Exercises the simulated unit's log directly, with no connection: records are appended or
 * generated, then read back through the read pointer, looked up by time, or counted in the decoded
 * status block. Positions count back from the newest record, which is 1, while 0 stands for no
 * record. Times are passed in as arguments, so nothing here depends on the real clock.
 */
#include <gtest/gtest.h>

#include "logger/session/command_set.h"
#include "unitsim/unit_log.h"

namespace {

SimRecord At(std::uint32_t tick, std::uint8_t command)
{
    SimRecord r;
    r.command = command;
    r.tickTime = tick;
    return r;  // 10 bytes
}

UnitLogSettings Quiet(std::uint32_t bufferSize = 500001)
{
    UnitLogSettings s;
    s.bufferSize = bufferSize;
    return s;
}

// Moves the log's read pointer, then collects the command byte of each record until an empty one
// marks the end. The guard ends the loop after 100 records, should the pointer ever fail to
// advance.
std::vector<int> ReadAll(UnitLog& log, std::uint32_t index)
{
    std::vector<int> commands;
    log.SetReadPointer(index);
    for (int guard = 0; guard < 100; ++guard) {
        const auto bytes = log.NextRecord();
        if (bytes.empty())
            break;
        commands.push_back(bytes[1]);
    }
    return commands;
}

TEST(UnitLog, IndexCountsBackFromTheNewestAndReadingMovesForward)
{
    UnitLog log(Quiet());
    for (int i = 1; i <= 5; ++i)
        log.Append(At(std::uint32_t(i * 10), std::uint8_t(i)));
    EXPECT_EQ(ReadAll(log, 1), (std::vector<int>{5}));
    EXPECT_EQ(ReadAll(log, 3), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(ReadAll(log, 99), (std::vector<int>{1, 2, 3, 4, 5})) << "past the oldest: from the oldest";
    EXPECT_TRUE(ReadAll(log, 0).empty());
}

TEST(UnitLog, CyclicBufferKeepsTheNewestAndCountsAllData)
{
    UnitLog log(Quiet(35));  // room for three 10-byte records
    for (int i = 1; i <= 5; ++i)
        log.Append(At(std::uint32_t(i), std::uint8_t(i)));
    // Three records fill 30 of the 35 bytes and a fourth would need 40, so records 1 and 2 are
    // gone, yet dataLength still counts all five.
    const StatusBlock s = DecodeStatus(log.Status(0).data());
    EXPECT_EQ(s.availableRecords, 3u);
    EXPECT_EQ(s.dataLength, 50u) << "above the buffer size: it has wrapped";
    EXPECT_EQ(s.bufferSize, 35u);
    EXPECT_EQ(ReadAll(log, 3), (std::vector<int>{3, 4, 5}));
}

// The target comes as the logger forms it: (target ms mod 2^32) / period.
TEST(UnitLog, FindTimeGivesTheNewestRecordAtOrBefore)
{
    const struct {
        const char* what;
        std::uint32_t startTicks, period;
        std::vector<std::uint32_t> ticks;  // the records', oldest first
        std::uint32_t targetTicks;         // as the logger sends it
        std::uint32_t index;
    } rows[] = {
        {"between two records", 400, 10, {100, 200, 300}, 250, 2},
        {"at a record", 400, 10, {100, 200, 300}, 300, 1},
        {"before the oldest", 400, 10, {100, 200, 300}, 99, 0},
        {"ticks wrapped between the records", 0x20, 1, {0xFFFFFFF0u, 0x10}, 0x08, 2},
        {"after both, ticks wrapped", 0x20, 1, {0xFFFFFFF0u, 0x10}, 0x20, 1},
        // 500,000,000 ticks of 10 ms: the milliseconds wrapped long ago. The
        // records are 3 s and 1 s back; the logger asks for 2 s back.
        {"milliseconds wrapped", 500'000'000, 10, {500'000'000 - 300, 500'000'000 - 100},
         std::uint32_t(500'000'000u * 10u - 2000u) / 10, 2},
        {"milliseconds wrapped, now", 500'000'000, 10, {500'000'000 - 300, 500'000'000 - 100},
         std::uint32_t(500'000'000u * 10u) / 10, 1},
    };
    // Distances back from startTicks, modulo 2^32, explain the wrapped rows. From 0x20, the record
    // 0xFFFFFFF0 is 48 ticks back, 0x10 is 16 back and the target 0x08 is 24 back, so the newest
    // record at least that old has index 2.
    for (const auto& row : rows) {
        UnitLogSettings settings = Quiet();
        settings.startTicks = row.startTicks;
        settings.tickPeriod = row.period;
        UnitLog log(settings);
        for (std::uint32_t tick : row.ticks)
            log.Append(At(tick, 1));
        // Comparing tick values directly would fail the last two rows: 5,000,000,000 ms wraps to
        // 705,032,704, so "now" is sent as 70,503,270 ticks, far below the records' ticks near
        // 500,000,000.
        EXPECT_EQ(log.FindTime(row.targetTicks, 0), row.index) << row.what;
    }
}

TEST(UnitLog, ResetClearsTheCountersAndMarksTheTime)
{
    UnitLogSettings settings = Quiet();
    settings.tickPeriod = 10;
    UnitLog log(settings);
    log.Append(At(1, 1));
    log.ResetCounters(5000);
    // Times go in as milliseconds and come out as ticks: at 10 ms a tick, 5000 becomes 500 and
    // 6000 becomes 600.
    const StatusBlock s = DecodeStatus(log.Status(6000).data());
    EXPECT_EQ(s.availableRecords, 0u);
    EXPECT_EQ(s.dataLength, 0u);
    EXPECT_EQ(s.markTicks, 500u);
    EXPECT_EQ(s.cpuTicks, 600u);
    EXPECT_EQ(s.tickPeriod, 10u);
}

TEST(UnitLog, GeneratedTrafficIsLoggedOnlyForSourcesThatAreOn)
{
    UnitLogSettings settings = Quiet();
    settings.rate = 100;  // every 10 ms on each interface
    settings.sources = SourceTcp;
    UnitLog log(settings);
    log.Advance(1000);
    // An index beyond the oldest record starts the reading at the oldest, so the loop below counts
    // everything generated.
    log.SetReadPointer(1000);
    int serial = 0, tcp = 0;
    for (auto bytes = log.NextRecord(); !bytes.empty(); bytes = log.NextRecord())
        (bytes[0] == SerialRecordKind ? serial : tcp)++;
    EXPECT_EQ(serial, 0);
    // 101 and not 100: records 10 ms apart across 1000 ms include both ends.
    EXPECT_EQ(tcp, 101);
    EXPECT_FALSE(log.LastCommand().empty());

    UnitLog same(settings);
    same.Advance(1000);
    EXPECT_EQ(same.LastCommand(), log.LastCommand()) << "the same seed gives the same traffic";
}

}  // namespace
