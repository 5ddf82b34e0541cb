// Reads over a slow link: tessard's record read (the shared logic tessard-cli
// and the window use) against a simulated unit holding 50,000 records,
// through a relay that holds each direction for half the round trip, one
// request at a time and pipelined. "0 ms" is loopback without the relay.
// The one-at-a-time reads of 50,000 records over 10 to 50 ms would take up
// to 42 minutes: their figures are extrapolated from the 2,000-record runs.
//   scripts/private-net build/bench/slow_link_bench

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "logger/session/command_set.h"
#include "logger/session/unit_link.h"
#include "logger/session/record_read.h"
#include "logger/session/unit_session.h"
#include "tests/support/delay_relay.h"
#include "tests/support/private_lan.h"
#include "unitsim/tunnel_server.h"

namespace {

// Stands in for the output side of a read: it counts the lines and drops them, so storing or
// drawing them does not enter the time. StillReading never asks the read to stop.
class QuietHooks : public ReadHooks {
public:
    void AppendLine(const std::string&) override { ++lines; }
    bool StillReading() override { return true; }
    bool WithDate() override { return false; }
    long lines = 0;
};

struct Run {
    double seconds = 0;
    long lines = 0;
};

// The clock covers session.Read alone; connecting comes before it and disconnecting after. A read
// that ends short exits the program, since a rate worked out from part of the records would look
// like a valid figure.
Run Read(int port, int count, bool pipelined)
{
    UnitSession session;
    session.pipelinedReads = pipelined;
    session.link.Connect("127.0.0.1", port);
    session.tickPeriod = 1;
    QuietHooks hooks;
    const auto start = std::chrono::steady_clock::now();
    const ReadOutcome out = session.Read(hooks, count, count);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    session.Disconnect();
    if (out.end != ReadEnd::CountReached || out.done != count) {
        std::fprintf(stderr, "the read of %d records ended early: %s\n", count, ReadProblemText(out).c_str());
        std::exit(1);
    }
    return {took.count(), hooks.lines};
}

}  // namespace

int main()
{
    PrivateLan::EnterOwnNamespaceOrExit();
    constexpr int Records = 50'000;
    UnitLogSettings settings;
    settings.rate = 0;
    settings.tickPeriod = 1;
    settings.bufferSize = 4'000'000;  // all 50,000 records kept
    TunnelServer unit(settings, "BENCH");
    // Filled before the unit starts to serve, so the reads all meet the same finished log. The low
    // two bytes of i go into written: i = 300 gives command 101 and written 44, 1, 3, 4.
    unit.WithLog([](UnitLog& log, std::uint64_t) {
        for (int i = 0; i < Records; ++i) {
            SimRecord r;
            r.kind = 2;
            r.command = std::uint8_t(1 + i % 200);
            r.address = 1;
            r.tickTime = std::uint32_t(i);
            r.written = {std::uint8_t(i), std::uint8_t(i >> 8), 3, 4};
            r.read = {5, 6};
            log.Append(r);
        }
    });
    std::string error;
    if (!unit.Start("127.0.0.1", 0, &error)) {
        std::fprintf(stderr, "the unit did not start: %s\n", error.c_str());
        return 1;
    }
    std::printf("%-8s %-8s %-26s %-26s %-8s %-12s\n", "round", "records", "one at a time", "pipelined", "speed-up",
                "effective W");
    for (int roundTripMs : {0, 10, 20, 50}) {
        std::unique_ptr<DelayRelay> relay;
        int port = unit.Port();
        if (roundTripMs > 0) {
            // The relay is declared outside the count loop, so both record counts go through the
            // same one. For a round trip of 20 ms it gets 10 ms per direction.
            relay = std::make_unique<DelayRelay>("127.0.0.1", 0, "127.0.0.1", unit.Port(), roundTripMs / 2);
            port = relay->Port();
        }
        // Kept from the 2,000-record pass, which therefore has to come first in the list of
        // counts: the 50,000-record pass scales it up.
        Run single2000;
        for (int count : {2'000, Records}) {
            Run single;
            bool estimated = false;
            if (count == 2'000 || roundTripMs == 0) {
                single = Read(port, count, false);
            } else {
                // Time is taken to grow in proportion to the records: 8 s for 2,000 records
                // becomes 8 * 50,000 / 2,000 = 200 s.
                single = {single2000.seconds * count / 2'000, 0};
                estimated = true;
            }
            if (count == 2'000)
                single2000 = single;
            const Run piped = Read(port, count, true);
            char one[64], two[64], w[32] = "-";
            std::snprintf(one, sizeof one, "%s%.2f s, %.0f/s", estimated ? "~" : "", single.seconds,
                          count / single.seconds);
            std::snprintf(two, sizeof two, "%.2f s, %.0f/s", piped.seconds, count / piped.seconds);
            // Records per second times the round trip in seconds is the number of records under
            // way at once: 50,000 records in 10 s at 20 ms give 5,000 * 0.02 = 100. Without a
            // relay the round trip counts as 0 and the column keeps its dash.
            if (roundTripMs > 0)
                std::snprintf(w, sizeof w, "%.1f", count / piped.seconds * roundTripMs / 1000.0);
            std::printf("%-8s %-8d %-26s %-26s %-8.1f %-12s\n", (std::to_string(roundTripMs) + " ms").c_str(), count,
                        one, two, single.seconds / piped.seconds, w);
            // Shows the row at once even when the output goes to a file or pipe, as the next read
            // may take long.
            std::fflush(stdout);
        }
    }
    std::printf("~: extrapolated from the 2,000-record read over the same link\n");
    unit.Stop();
    return 0;
}
