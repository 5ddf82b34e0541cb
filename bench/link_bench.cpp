// Transactions per second of the link against a simulated unit on loopback,
// side by side with a bare poll/send/recv ping-pong of the same frames against
// the same server; once with a unit that writes each reply in one send, and
// once with one that writes it in two sends with Nagle's algorithm on.
//   scripts/private-net build/bench/link_bench [seconds per case]

#include <algorithm>
#include <arpa/inet.h>
#include <vector>
#include <chrono>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "logger/session/command_set.h"
#include "logger/session/reply_frame.h"
#include "logger/session/unit_link.h"
#include "unitsim/tunnel_server.h"

namespace {

using Clock = std::chrono::steady_clock;

// A client with no remedies: one status request, then receive until the
// reply is whole.
bool BarePingPong(int socket)
{
    std::uint8_t payload[1] = {QueryStatus};
    std::uint8_t frame[RequestFrameSize];
    const int length = BuildRequestFrame(LogUnitId, LogQueryCommand, 1, payload, frame);
    pollfd out{socket, POLLOUT, 0};
    if (poll(&out, 1, 1000) <= 0 || send(socket, frame, std::size_t(length), MSG_NOSIGNAL) != length)
        return false;
    std::uint8_t reply[ReplyBufferSize * 2];
    std::size_t have = 0;
    while (ExamineReply(reply, have).shape == ReplyShape::Incomplete) {
        pollfd in{socket, POLLIN, 0};
        if (poll(&in, 1, 1000) <= 0)
            return false;
        const ssize_t n = recv(socket, reply + have, sizeof reply - have, 0);
        if (n <= 0)
            return false;
        have += std::size_t(n);
    }
    return true;
}

double Rate(double seconds, const std::function<bool()>& transaction)
{
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    long count = 0;
    for (long guard = 0; guard < 100'000'000 && Clock::now() < end; ++guard) {
        if (!transaction()) {
            std::fprintf(stderr, "transaction failed\n");
            std::exit(1);
        }
        ++count;
    }
    return double(count) / std::chrono::duration<double>(Clock::now() - start).count();
}

constexpr int Rounds = 7;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Pair {
    double bare;
    double link;
};

Pair Measure(const FaultPlan& faults, double seconds)
{
    UnitLogSettings settings;
    settings.rate = 0;
    TunnelServer unit(settings, "BENCH", faults);
    if (!unit.Start("127.0.0.1", 0)) {
        std::fprintf(stderr, "cannot start the unit\n");
        std::exit(1);
    }
    // Rounds of each, alternating, so both see the same machine; the median
    // round of each counts.
    UnitLink bareLink, link;
    bareLink.Connect("127.0.0.1", unit.Port());
    link.Connect("127.0.0.1", unit.Port());
    const int bare = bareLink.Socket();
    std::uint8_t buffer[CommandBufferSize];
    std::vector<double> bareRates, linkRates;
    for (int round = 0; round < Rounds; ++round) {
        bareRates.push_back(Rate(seconds / Rounds, [&] { return BarePingPong(bare); }));
        linkRates.push_back(Rate(seconds / Rounds, [&] {
            buffer[0] = QueryStatus;
            return link.Command(LogUnitId, LogQueryCommand, 1, buffer) == StatusBlockLength;
        }));
    }
    bareLink.Disconnect();
    link.Disconnect();
    unit.Stop();
    return {Median(bareRates), Median(linkRates)};
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    FaultPlan twoSends;
    twoSends.mode = FaultMode::Split;
    twoSends.splitParts = 2;
    twoSends.splitPauseMs = 0;

    const Pair plain = Measure({}, seconds);
    const Pair split = Measure(twoSends, seconds);
    std::printf("%-44s %12s\n", "case", "transactions/s");
    std::printf("%-44s %12.0f\n", "bare ping-pong, reply in one send", plain.bare);
    std::printf("%-44s %12.0f\n", "UnitCommand, reply in one send", plain.link);
    std::printf("%-44s %12.0f\n", "bare ping-pong, reply in two sends + Nagle", split.bare);
    std::printf("%-44s %12.0f\n", "UnitCommand, reply in two sends + Nagle", split.link);
    std::printf("ratio UnitCommand / bare, one send:             %.2f (goal >= 0.9)\n", plain.link / plain.bare);
    std::printf("ratio UnitCommand two sends / one send:         %.2f (goal >= 0.5)\n", split.link / plain.link);
    std::printf("ratio bare two sends / bare one send:           %.3f\n", split.bare / plain.bare);
    return 0;
}
