#pragma once
// An in-process simulated unit on loopback, and a fresh session to reach it.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "common/zone_time.h"
#include "logger/session/command_set.h"
#include "logger/session/unit_link.h"
#include "logger/session/unit_session.h"
#include "unitsim/tunnel_server.h"

// A fault from request `first` on, for `count` requests (0: all), replies
// delayed by `delayMs` where the mode delays.
inline FaultPlan Fault(FaultMode mode, int first = 1, int count = 0, int delayMs = 1500)
{
    FaultPlan plan;
    plan.mode = mode;
    plan.firstRequest = first;
    plan.count = count;
    plan.delayMs = delayMs;
    return plan;
}

class UnitFixture : public ::testing::Test {
protected:
    // Starts the unit; records from `script` are logged before it serves.
    void StartUnit(UnitLogSettings settings = Quiet(), const std::vector<SimRecord>& script = {},
                   FaultPlan faults = {}, const std::string& address = "127.0.0.1", int port = 0)
    {
        unit = std::make_unique<TunnelServer>(settings, "SIM-UNIT", faults);
        unit->WithLog([&](UnitLog& log, std::uint64_t) {
            for (const SimRecord& r : script)
                log.Append(r);
        });
        std::string error;
        ASSERT_TRUE(unit->Start(address, port, &error)) << error;
    }

    void Connect(const std::string& address = "127.0.0.1")
    {
        ASSERT_EQ(link.Connect(address.c_str(), unit->Port()), 0);
    }

    static UnitLogSettings Quiet()
    {
        UnitLogSettings s;
        s.rate = 0;  // records come from the test only
        return s;
    }

    void TearDown() override
    {
        session.Disconnect();
        if (unit)
            unit->Stop();
    }

    std::uint8_t UnitSources()
    {
        std::uint8_t sources = 0;
        unit->WithLog([&](UnitLog& log, std::uint64_t) { sources = log.Sources(); });
        return sources;
    }

    std::unique_ptr<TunnelServer> unit;
    UnitSession session;
    UnitLink& link = session.link;
    std::uint8_t* CommandBuffer = session.buffer.data();
};

inline SimRecord Record(std::uint8_t kind, std::uint8_t command, std::uint32_t tick,
                        std::vector<std::uint8_t> written = {}, std::vector<std::uint8_t> read = {})
{
    SimRecord r;
    r.kind = kind;
    r.command = command;
    r.address = 1;
    r.tickTime = tick;
    r.written = std::move(written);
    r.read = std::move(read);
    return r;
}
