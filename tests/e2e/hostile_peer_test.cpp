// tessard-cli against units that misbehave on the wire: a relay in front of
// unitsim hands its replies over late, in pieces, twice, with junk around
// them or with the wrong function code, or resets the connection in the
// middle of one. Whatever happens, nothing printed belongs to another
// command, and the unit's logging is given back.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/support/process.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void SendAll(int fd, const std::uint8_t* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t n = send(fd, bytes, count, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        bytes += n;
        count -= std::size_t(n);
    }
}

void SendAll(int fd, const Bytes& bytes)
{
    SendAll(fd, bytes.data(), bytes.size());
}

// How the relay hands one reply of the unit to the client: `number` counts
// the replies over the relay's life from 1. False ends the connection.
using Deliver = std::function<bool(int client, const Bytes& reply, int number)>;

// Relays one connection at a time between the client and the unit, the
// unit's replies cut at their MBAP length and passed through `deliver`.
class HostileRelay {
public:
    HostileRelay(int unitPort, Deliver deliver) : unitPort_(unitPort), deliver_(std::move(deliver))
    {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at);
        listen(listener_, 4);
        socklen_t size = sizeof at;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size);
        port_ = ntohs(at.sin_port);
        thread_ = std::thread([this] { Run(); });
    }
    ~HostileRelay()
    {
        stop_ = true;
        thread_.join();
        close(listener_);
    }
    int Port() const { return port_; }

private:
    void Run()
    {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            const int unit = ConnectToLoopback(unitPort_);
            if (client >= 0 && unit >= 0)
                Relay(client, unit);
            close(client);
            close(unit);
        }
    }

    void Relay(int client, int unit)
    {
        Bytes fromUnit;
        while (!stop_) {
            pollfd p[2] = {{client, POLLIN, 0}, {unit, POLLIN, 0}};
            if (poll(p, 2, 50) <= 0)
                continue;
            std::uint8_t chunk[4096];
            if (p[0].revents) {
                const ssize_t n = recv(client, chunk, sizeof chunk, 0);
                if (n <= 0)
                    return;
                SendAll(unit, chunk, std::size_t(n));
            }
            if (p[1].revents) {
                const ssize_t n = recv(unit, chunk, sizeof chunk, 0);
                if (n <= 0)
                    return;
                fromUnit.insert(fromUnit.end(), chunk, chunk + n);
                while (fromUnit.size() >= 6 && fromUnit.size() >= 6u + (fromUnit[4] << 8 | fromUnit[5])) {
                    const std::size_t length = 6u + (fromUnit[4] << 8 | fromUnit[5]);
                    const Bytes reply(fromUnit.begin(), fromUnit.begin() + long(length));
                    fromUnit.erase(fromUnit.begin(), fromUnit.begin() + long(length));
                    if (!deliver_(client, reply, ++replies_))
                        return;
                }
            }
        }
    }

    int unitPort_;
    Deliver deliver_;
    int listener_ = -1;
    int port_ = 0;
    int replies_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// 64 KiB that are no reply: their eighth byte is no function code of the tunnel.
Bytes Junk()
{
    std::mt19937 random(20034);
    Bytes junk(64 * 1024);
    for (auto& b : junk)
        b = std::uint8_t(random());
    junk[7] = 0x42;
    return junk;
}

// tessard-cli sends, for `--no-pipeline last 5`: identify and status on
// connecting (replies 1 and 2), status (3), logging off (4), the read
// pointer (5), five next records (6 to 10), logging back on (11). Pipelined,
// the probe's two status requests come before the read's status: the first
// record's reply is the eighth.

TEST(HostilePeer, NothingPrintedBelongsToAnotherCommandAndLoggingComesBack)
{
    const std::string script =
        WriteBuildFile("hostile_peer_script.csv", "2,1,1,1000,1 2,3\n2,2,1,1100,,\n2,3,1,1200,4,\n2,4,1,1300,,5 6 7\n"
                                               "2,5,1,1400,8,9\n");
    int first = 0;  // the number of the first record's reply
    const struct {
        const char* what;
        Deliver deliver;
        int exitCode;
        std::size_t linesKept;   // of the header and the five records, one request at a time
        const char* stopReason;  // why the link failed there: the read takes up again on a new connection
    } rows[] = {
        {"as the unit sent them", [](int c, const Bytes& r, int) { SendAll(c, r); return true; }, 0, 6, nullptr},
        {"junk before the first reply",
         [](int c, const Bytes& r, int n) {
             if (n == 1)
                 SendAll(c, Junk());
             SendAll(c, r);
             return true;
         },
         1, 0, nullptr},
        {"every reply twice",
         [](int c, const Bytes& r, int) {
             Bytes twice = r;
             twice.insert(twice.end(), r.begin(), r.end());
             SendAll(c, twice);
             return true;
         },
         0, 6, nullptr},
        {"a 64 KiB burst behind replies",
         [&](int c, const Bytes& r, int n) {
             Bytes burst = r;
             if (n == first - 2 || n == first + 1) {  // behind logging off and the second record
                 const Bytes junk = Junk();
                 burst.insert(burst.end(), junk.begin(), junk.end());
             }
             SendAll(c, burst);
             return true;
         },
         0, 6, nullptr},
        {"a trickle of single bytes",
         [](int c, const Bytes& r, int) {
             for (std::uint8_t b : r) {
                 SendAll(c, &b, 1);
                 std::this_thread::sleep_for(std::chrono::milliseconds(1));
             }
             return true;
         },
         0, 6, nullptr},
        {"a reset in the middle of a record",
         [&](int c, const Bytes& r, int n) {
             if (n != first + 2) {
                 SendAll(c, r);
                 return true;
             }
             SendAll(c, r.data(), r.size() / 2);
             const linger reset{1, 0};
             setsockopt(c, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
             return false;
         },
         1, 3, "Read stopped after 2 of 5 records: the unit reset the connection mid-command"},
        {"another function code in a record's reply",
         [&](int c, const Bytes& r, int n) {
             Bytes changed = r;
             if (n == first + 1)
                 changed[7] = 0x03;
             SendAll(c, changed);
             return true;
         },
         1, 2,
         "Read stopped after 1 of 5 records: the answer is not a reply to the command (function "
         "code 0x03)"},
        {"another unit identifier in every reply",
         [](int c, const Bytes& r, int) {
             Bytes changed = r;
             changed[6] = 0x55;  // as a gateway may write it
             SendAll(c, changed);
             return true;
         },
         0, 6, nullptr},
    };
    for (const bool pipelined : {false, true})
    for (const auto& row : rows) {
        first = pipelined ? 8 : 6;
        const std::string what = std::string(row.what) + (pipelined ? ", pipelined" : ", one at a time");
        UnitsimProcess unit({"--rate", "0", "--tick-period", "1", "--script", script});
        const ProcessResult direct = RunTessardCli(unit.Port(), {"last", "5"});
        ASSERT_EQ(direct.exitCode, 0) << direct.err;
        const std::vector<std::string> records = SplitLines(direct.out);
        ASSERT_EQ(records.size(), 6u) << direct.out;

        HostileRelay relay(unit.Port(), row.deliver);
        const ProcessResult hostile =
            RunTessardCli(relay.Port(), pipelined ? std::vector<std::string>{"last", "5"}
                                        : std::vector<std::string>{"--no-pipeline", "last", "5"});
        // A link failure: the read takes up again on a new connection, in
        // either mode, and says so on standard error.
        const bool takenUp = row.stopReason != nullptr;
        const int exitCode = takenUp ? 0 : row.exitCode;
        EXPECT_EQ(hostile.exitCode, exitCode) << what << "\n" << hostile.err;
        const std::vector<std::string> lines = SplitLines(hostile.out);
        std::vector<std::string> expected(records.begin(), records.begin() + long(takenUp ? 6 : row.linesKept));
        if (exitCode != 0) {
            EXPECT_NE(hostile.err, "") << what << ": a failure says why";
        }
        if (takenUp) {
            EXPECT_NE(hostile.err.find("the connection was renewed at record"), std::string::npos) << what;
        }
        EXPECT_EQ(lines, expected) << what << "\n" << hostile.err;

        const ProcessResult status = RunTessardCli(unit.Port(), {"status"});
        EXPECT_NE(status.out.find("Log serial: 1\nLog TCP: 1\n"), std::string::npos)
            << what << ": the logging given back\n" << status.out;
    }
}

}  // namespace
