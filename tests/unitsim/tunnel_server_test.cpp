// The simulated unit's TCP side, as the link sees it.

#include <gtest/gtest.h>

#include "common/platform/sockets.h"
#include "logger/session/reply_frame.h"
#include "tests/support/unit_fixture.h"

namespace {

class TunnelServerTest : public UnitFixture {};

TEST_F(TunnelServerTest, KeepsOnlyTheNewestRequests)
{
    StartUnit();
    Connect();
    const std::size_t sent = TunnelServer::RequestHistory + 10;
    for (std::size_t i = 0; i < sent; ++i)
        ASSERT_GE(SendSetReadPointer(link, CommandBuffer, std::uint32_t(i)), 0) << i;
    const std::vector<ReceivedRequest> kept = unit->Requests();
    ASSERT_EQ(kept.size(), TunnelServer::RequestHistory);
    auto index = [](const ReceivedRequest& r) {
        return std::uint32_t(r.payload.at(1) | r.payload.at(2) << 8 | r.payload.at(3) << 16 | r.payload.at(4) << 24);
    };
    EXPECT_EQ(index(kept.front()), 10u) << "the oldest ten are gone";
    EXPECT_EQ(index(kept.back()), sent - 1) << "the newest is last";
}

// A client that sends requests and never reads the replies holds up no other
// client, and is dropped once its unread replies pass the backlog.
TEST_F(TunnelServerTest, AClientThatNeverReadsDelaysNoOneAndIsDropped)
{
    StartUnit();
    Connect();
    const int greedy = OpenSocket(SOCK_STREAM);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(std::uint16_t(unit->Port()));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    ASSERT_TRUE(ConnectWithin(greedy, to, 1000));
    ASSERT_TRUE(SetBlocking(greedy, false));

    std::vector<std::uint8_t> batch;
    std::uint8_t payload[1] = {QueryStatus};
    std::uint8_t frame[RequestFrameSize];
    const int length = BuildRequestFrame(LogUnitId, LogQueryCommand, 1, payload, frame);
    for (int i = 0; i < 1000; ++i)
        batch.insert(batch.end(), frame, frame + length);

    // Each round pushes another thousand requests at the unit, as far as it
    // takes them, then asks for the status on the reading connection.
    bool greedyEnded = false;
    for (int round = 0; round < 2000 && !greedyEnded && unit->ClientsDropped() == 0; ++round) {
        std::size_t sent = 0;
        while (sent < batch.size()) {
            SocketWait writable{greedy, POLLOUT, 0};
            if (WaitOnSockets(&writable, 1, 200) <= 0)
                break;  // the unit reads no more of it just now
            const long n = SendOnSocket(greedy, batch.data() + sent, batch.size() - sent);
            if (n <= 0) {
                greedyEnded = LastSocketError() != SocketError::WouldBlock;
                break;
            }
            sent += std::size_t(n);
        }
        int result = 0;
        ASSERT_TRUE(ReadStatus(link, CommandBuffer, &result)) << "round " << round << ", result " << result;
    }
    EXPECT_EQ(unit->ClientsDropped(), 1);
    EXPECT_TRUE(ReadStatus(link, CommandBuffer)) << "served after the drop";
    CloseSocket(greedy);
}

// A client that closes its sending side after its requests still gets the
// replies, a delayed one included, before the unit closes the connection.
TEST_F(TunnelServerTest, AHalfClosedClientGetsItsReplies)
{
    StartUnit(Quiet(), {}, Fault(FaultMode::Delay, 2, 1, 50));
    const int s = OpenSocket(SOCK_STREAM);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(std::uint16_t(unit->Port()));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    ASSERT_TRUE(ConnectWithin(s, to, 1000));
    std::uint8_t payload[1] = {QueryStatus};
    std::uint8_t frame[RequestFrameSize];
    const int length = BuildRequestFrame(LogUnitId, LogQueryCommand, 1, payload, frame);
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(SendOnSocket(s, frame, std::size_t(length)), length);
    ShutdownSocket(s, ShutdownSide::Send);
    std::vector<std::uint8_t> bytes;
    for (int reads = 0; reads < 100; ++reads) {
        SocketWait readable{s, POLLIN, 0};
        ASSERT_EQ(WaitOnSockets(&readable, 1, 5000), 1) << "the unit neither answered nor closed";
        std::uint8_t chunk[256];
        const long n = ReceiveFromSocket(s, chunk, sizeof chunk, true);
        if (n <= 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    CloseSocket(s);
    EXPECT_EQ(bytes.size(), 2 * (11 + 29u)) << "two status replies, then the end";
}

// The garbage fault's bytes differ from one run of the unit to the next.
TEST(TunnelServerGarbage, DiffersFromRunToRun)
{
    auto garbage = [] {
        FaultPlan faults;
        faults.mode = FaultMode::Garbage;
        TunnelServer unit(UnitLogSettings{}, "SIM-UNIT", faults);
        std::string error;
        EXPECT_TRUE(unit.Start("127.0.0.1", 0, &error)) << error;
        const int s = OpenSocket(SOCK_STREAM);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(std::uint16_t(unit.Port()));
        inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        EXPECT_TRUE(ConnectWithin(s, to, 1000));
        std::uint8_t payload[1] = {QueryStatus};
        std::uint8_t frame[RequestFrameSize];
        const int length = BuildRequestFrame(LogUnitId, LogQueryCommand, 1, payload, frame);
        EXPECT_EQ(SendOnSocket(s, frame, std::size_t(length)), length);
        std::vector<std::uint8_t> bytes(16);
        std::size_t got = 0;
        while (got < bytes.size()) {
            const long n = ReceiveFromSocket(s, bytes.data() + got, bytes.size() - got, true);
            if (n <= 0)
                break;
            got += std::size_t(n);
        }
        CloseSocket(s);
        unit.Stop();
        return bytes;
    };
    EXPECT_NE(garbage(), garbage());
}

}  // namespace
