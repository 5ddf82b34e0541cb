#pragma once
// One connection to one unit, and everything the logger knows of that unit:
// the link, the command buffers, the unit's name, its tick period, the
// pairing of the PC clock with its clock, and its last status. The window,
// tessard-cli and the tests each hold their own; nothing of it is global, so
// one process can read from several units at once, each session on one
// thread at a time.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "logger/session/command_set.h"
#include "logger/session/record_read.h"
#include "logger/session/status_panel.h"
#include "logger/session/time_search.h"
#include "logger/session/unit_connection.h"
#include "logger/session/unit_link.h"

// The PC clock paired with the unit's CPU clock, for dating records and for
// turning a moment into a tick count.
struct ClockSnapshot {
    std::int64_t time;            // PC clock paired with ticks: an instant, ms since 1970 UTC
    std::uint32_t ticks = 0;      // the unit's cpuTicks at `time`
    std::uint32_t markTicks = 0;  // the unit's markTicks at `time`
};

class UnitSession {
public:
    UnitSession();

    // Closes the connection open, if any, connects to address:port,
    // identifies the unit and, when it answers, refreshes the status.
    // `keepWaiting` is asked while the connection attempt waits.
    ConnectOutcome Connect(const std::string& address, int port, const std::function<bool()>& keepWaiting = {});
    void Disconnect();
    bool Connected() const { return link.Connected(); }

    // The status, its block kept as the last status and its tick period
    // taken; the panel's texts, or nothing when the command failed.
    std::optional<StatusPanel> RefreshStatus(LinkResult* result = nullptr);
    LinkResult SetSources(std::uint8_t sources);
    LinkResult ResetCounters();
    // One tick of the window's timer: see RunTick.
    TickOutcome Tick(bool monitor, bool withDate, const std::function<void(const std::string&)>& appendLine,
                     const std::function<bool()>& goOn = {});
    ReadOutcome Read(ReadHooks& hooks, std::int32_t start, std::int32_t count);
    SearchOutcome Find(std::int64_t chosen);

    // What the operations above share; the logger's own functions reach in.
    UnitLink link;
    // Commands that go through `buffer` find their reply in it; a reply there
    // is valid until the next such command. `lastCommand` holds the live
    // monitor's previous poll.
    std::array<std::uint8_t, CommandBufferSize> buffer{};
    std::array<std::uint8_t, CommandBufferSize> lastCommand{};
    std::string unitName;
    std::uint32_t tickPeriod = 0;  // milliseconds per unit CPU tick, from the last status refresh
    ClockSnapshot snapshot;
    // The unit's clock and mark in the last status block received, whichever
    // command asked for it (connect, refresh, read or search): a search whose
    // own status fails goes on with these.
    std::uint32_t lastStatusTicks = 0;
    std::uint32_t lastStatusMarkTicks = 0;
    // Whether reads keep several next-record requests in flight, on units
    // that prove they answer them in order.
    bool pipelinedReads = true;
};
