// Two sessions in one process, each reading its own unit at the same time:
// nothing of one session's connection, buffers or clock pairing reaches the
// other.

#include <gtest/gtest.h>

#include <thread>

#include "logger/session/unit_session.h"
#include "unitsim/tunnel_server.h"

namespace {

// Keeps the lines in memory and never asks the read to stop, so the read has to end by its own
// count. Dates are off, which leaves lines that can be compared with fixed texts.
class KeptLines : public ReadHooks {
public:
    void AppendLine(const std::string& line) override { lines.push_back(line); }
    bool StillReading() override { return true; }
    bool WithDate() override { return false; }
    std::vector<std::string> lines;
};

// Members are destroyed in reverse order, so the session goes before the unit it is connected to,
// also when an ASSERT leaves the test early.
struct Reader {
    std::unique_ptr<TunnelServer> unit;
    UnitSession session;
    KeptLines hooks;
    ReadOutcome outcome;
};

TEST(TwoSessions, ReadTwoUnitsAtOnce)
{
    constexpr int Records = 3000;
    Reader readers[2];
    for (int n = 0; n < 2; ++n) {
        UnitLogSettings settings;
        settings.rate = 0;
        settings.tickPeriod = std::uint32_t(n + 1);  // each unit's lines show its own tick period
        readers[n].unit = std::make_unique<TunnelServer>(settings, n == 0 ? "FIRST" : "SECOND", FaultPlan{});
        // The log is filled before Start, so both units hold all their records before a session
        // connects.
        readers[n].unit->WithLog([&](UnitLog& log, std::uint64_t) {
            for (int i = 0; i < Records; ++i) {
                SimRecord r;
                r.kind = 2;
                r.command = std::uint8_t(n == 0 ? 10 : 20);
                r.address = std::uint8_t(i % 200);
                r.tickTime = std::uint32_t(i);
                log.Append(r);
            }
        });
        std::string error;
        // Port 0 lets the system pick a free port for each unit; Port() then tells which.
        ASSERT_TRUE(readers[n].unit->Start("127.0.0.1", 0, &error)) << error;
        ASSERT_EQ(readers[n].session.Connect("127.0.0.1", readers[n].unit->Port()).end, ConnectEnd::Connected);
    }
    EXPECT_EQ(readers[0].session.unitName, "FIRST");
    EXPECT_EQ(readers[1].session.unitName, "SECOND");

    std::thread second([&] { readers[1].outcome = readers[1].session.Read(readers[1].hooks, Records, Records); });
    readers[0].outcome = readers[0].session.Read(readers[0].hooks, Records, Records);
    // Joined before the checks: until then the second thread may still be writing its outcome and
    // lines.
    second.join();

    for (int n = 0; n < 2; ++n) {
        const Reader& r = readers[n];
        EXPECT_EQ(r.outcome.end, ReadEnd::CountReached) << n;
        // One line comes before the records, hence the 1 here and in the index below.
        ASSERT_EQ(r.hooks.lines.size(), std::size_t(1 + Records)) << n;
        const int command = n == 0 ? 10 : 20;
        for (int i = 0; i < Records; ++i) {
            // The time is ticks times the unit's period: record 2999 of the second unit gives
            // "20,199,5998,0,0".
            const std::string expected = std::to_string(command) + "," + std::to_string(i % 200) + "," +
                                         std::to_string(i * (n + 1)) + ",0,0";
            ASSERT_EQ(r.hooks.lines[std::size_t(1 + i)], expected) << "unit " << n << ", record " << i;
        }
        r.unit->WithLog([&](UnitLog& log, std::uint64_t) { EXPECT_EQ(log.Sources(), 3) << n; });
    }
    for (Reader& r : readers) {
        r.session.Disconnect();
        r.unit->Stop();
    }
}

}  // namespace
