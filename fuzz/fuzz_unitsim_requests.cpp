// Any bytes as a client's stream to the simulated unit, over loopback to a
// running unit with one of its fault modes applied to every request: cut
// into Modbus/TCP frames as the unit cuts them, answered through its queue,
// taking effect on its log. The client then closes its sending side and
// reads until the unit closes. Checked: the unit always closes (nothing
// hangs), and with no fault its answer is whole reply frames.
//
// Input: byte 0 picks the fault mode, the rest is the stream.

#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "unitsim/tunnel_server.h"

namespace {

constexpr int FaultModes = 11;

// One running unit per fault mode, started at first use.
TunnelServer& UnitWith(FaultMode mode)
{
    static std::unique_ptr<TunnelServer> units[FaultModes];
    auto& unit = units[int(mode)];
    if (!unit) {
        FaultPlan faults;
        faults.mode = mode;
        faults.delayMs = 1;
        faults.splitParts = 3;
        faults.splitPauseMs = 0;
        UnitLogSettings settings;
        settings.rate = 0;
        unit = std::make_unique<TunnelServer>(settings, "FUZZ", faults);
        if (!unit->Start("127.0.0.1", 0))
            __builtin_trap();  // the target runs in a network namespace with loopback up
    }
    return *unit;
}

bool WholeReplies(const std::vector<std::uint8_t>& bytes)
{
    for (std::size_t at = 0; at < bytes.size();) {
        if (bytes.size() - at < 9)
            return false;
        const std::size_t length = 6u + (bytes[at + 4] << 8 | bytes[at + 5]);
        if (length > bytes.size() - at || length > 9 + 2 + 255)
            return false;
        at += length;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 8192)
        return 0;
    const FaultMode mode = FaultMode(data[0] % FaultModes);
    TunnelServer& unit = UnitWith(mode);

    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(std::uint16_t(unit.Port()));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
        __builtin_trap();
    if (size > 1)
        send(s, data + 1, size - 1, MSG_NOSIGNAL);
    shutdown(s, SHUT_WR);

    std::vector<std::uint8_t> answer;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        if (std::chrono::steady_clock::now() > deadline)
            __builtin_trap();  // the unit kept the connection open
        pollfd p{s, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        std::uint8_t chunk[4096];
        const ssize_t n = recv(s, chunk, sizeof chunk, 0);
        if (n <= 0)
            break;
        answer.insert(answer.end(), chunk, chunk + n);
    }
    close(s);
    if (mode == FaultMode::None && !WholeReplies(answer))
        __builtin_trap();
    return 0;
}
