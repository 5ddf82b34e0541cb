// Datagrams taken off a socket on loopback, one at a time and in batches: a
// datagram over the buffer is taken whole and told apart, never cut to size,
// and the ones behind it arrive intact.

#include <gtest/gtest.h>

#include <vector>

#include "common/platform/sockets.h"
#include "finder/core/broadcast_interfaces.h"

namespace {

class DatagramReceiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SocketsLibraryStart());
        receiver = Bound();
        sender = Bound();
        ASSERT_GE(receiver, 0);
        ASSERT_GE(sender, 0);
        ASSERT_TRUE(SetBlocking(receiver, false));
    }

    void TearDown() override
    {
        CloseSocket(receiver);
        CloseSocket(sender);
        SocketsLibraryStop();
    }

    static int Bound()
    {
        const int s = OpenSocket(SOCK_DGRAM);
        const sockaddr_in local = Loopback(0);
        if (s >= 0 && bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
            CloseSocket(s);
            return -1;
        }
        return s;
    }

    static sockaddr_in Loopback(int port)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(std::uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    }

    // Sends datagrams of these sizes, each filled with its own byte, and
    // waits until they are in: loopback delivers in the order sent, so once
    // a last datagram to another socket has arrived, these have too.
    void SendSizes(const std::vector<std::size_t>& sizes)
    {
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            const std::vector<std::uint8_t> bytes(sizes[i], std::uint8_t(0x41 + i));
            ASSERT_TRUE(SendDatagram(sender, bytes.data(), bytes.size(), Loopback(LocalPort(receiver)))) << i;
        }
        const int witness = Bound();
        const std::uint8_t marker = 0;
        ASSERT_TRUE(SendDatagram(sender, &marker, 1, Loopback(LocalPort(witness))));
        SocketWait arrived{witness, POLLIN, 0};
        EXPECT_EQ(WaitOnSockets(&arrived, 1, 2000), 1);
        CloseSocket(witness);
    }

    int receiver = -1;
    int sender = -1;
};

TEST_F(DatagramReceiveTest, OneAtATimeAnOversizedDatagramIsTakenWhole)
{
    SendSizes({10, 1100, 20});
    std::uint8_t buffer[1024];
    const DatagramTaken first = ReceiveDatagram(receiver, buffer, sizeof buffer);
    EXPECT_EQ(first.size, 10);
    EXPECT_FALSE(first.tooBig);
    EXPECT_EQ(ntohs(first.sender.sin_port), LocalPort(sender));
    const DatagramTaken oversized = ReceiveDatagram(receiver, buffer, sizeof buffer);
    EXPECT_TRUE(oversized.tooBig);
    EXPECT_GT(oversized.size, 1024);
    const DatagramTaken last = ReceiveDatagram(receiver, buffer, sizeof buffer);
    EXPECT_EQ(last.size, 20);
    EXPECT_FALSE(last.tooBig);
    EXPECT_EQ(buffer[0], 0x43) << "the datagram behind the oversized one is its own";
    const DatagramTaken none = ReceiveDatagram(receiver, buffer, sizeof buffer);
    EXPECT_EQ(none.size, -1);
    EXPECT_EQ(LastSocketError(), SocketError::WouldBlock);
}

TEST_F(DatagramReceiveTest, ABatchTellsEachSizeSenderAndArrivalInterface)
{
    ASSERT_TRUE(ReportArrivalInterface(receiver));
    SendSizes({1, 1024, 1025, 3000, 7});
    ReceiveBatch batch;
    std::vector<ReceivedDatagram> taken;
    std::vector<std::uint8_t> firstBytes;
    for (int calls = 0; calls < 10 && taken.size() < 5; ++calls) {
        const int n = batch.Receive(receiver);
        ASSERT_GE(n, 0);
        for (int i = 0; i < n; ++i) {
            taken.push_back(batch.Datagram(std::size_t(i)));
            firstBytes.push_back(batch.Bytes(std::size_t(i))[0]);
        }
    }
    ASSERT_EQ(taken.size(), 5u);
    EXPECT_EQ(taken[0].size, 1u);
    EXPECT_EQ(taken[1].size, 1024u);
    EXPECT_GT(taken[2].size, ReceiveBatch::Capacity) << "over the capacity, not cut to it";
    EXPECT_GT(taken[3].size, ReceiveBatch::Capacity);
    EXPECT_EQ(taken[4].size, 7u);
    EXPECT_EQ(firstBytes[4], 0x45);
    for (const ReceivedDatagram& d : taken) {
        EXPECT_EQ(ntohs(d.sender.sin_port), LocalPort(sender));
        if (d.size <= ReceiveBatch::Capacity) {  // the oversized are dropped unread
            EXPECT_NE(d.interfaceIndex, 0u) << "the arrival interface is told";
        }
    }
    EXPECT_EQ(batch.Receive(receiver), 0) << "nothing more waits";
}

// A datagram sent out of one interface, named in the send, goes out of it
// from the address given: here the interface a datagram came in by.
TEST_F(DatagramReceiveTest, SentOutOfANamedInterfaceFromItsAddress)
{
    ASSERT_TRUE(ReportArrivalInterface(receiver));
    SendSizes({4});
    ReceiveBatch batch;
    ASSERT_EQ(batch.Receive(receiver), 1);
    const unsigned loopback = batch.Datagram(0).interfaceIndex;
    ASSERT_NE(loopback, 0u);

    const std::uint8_t bytes[5] = {1, 2, 3, 4, 5};
    in_addr source{};
    source.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_TRUE(SendOutOf(sender, bytes, sizeof bytes, Loopback(LocalPort(receiver)), loopback, source));
    SocketWait ready{receiver, POLLIN, 0};
    ASSERT_EQ(WaitOnSockets(&ready, 1, 2000), 1);
    ASSERT_EQ(batch.Receive(receiver), 1);
    EXPECT_EQ(batch.Datagram(0).size, sizeof bytes);
    EXPECT_EQ(batch.Datagram(0).sender.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(batch.Datagram(0).interfaceIndex, loopback);
}

}  // namespace
