// The finder's socket on a private LAN: each test runs in a network namespace
// of its own, with simulated units in namespaces joined by veth pairs.

#include <gtest/gtest.h>

#include <QTest>
#include <functional>
#include <map>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "finder/core/discovery_format.h"
#include "finder/qt/discovery_socket.h"
#include "tests/support/private_lan.h"
#include "tests/support/process.h"
#include "tests/support/udp_endpoint.h"

namespace {

// The port is the test's own, in its namespace: a failure to bind is a fault.
void MustBind(const std::string& why)
{
    // FAIL returns from this function only, not from the test, so a test that cannot go on without
    // the socket also asserts IsOpen.
    FAIL() << "the finder's socket could not be set up: " << why;
}

using Bytes = std::vector<std::uint8_t>;

std::string AddressText(const in_addr& address)
{
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

// Keeps what the socket hands over in order of arrival, well-formed or not; Replies, ReplySenders
// and OwnSearches sort it out afterwards. It must outlive the socket, which calls
// ReleaseRecordCopies at its teardown.
class RecordingOwner : public DiscoveryOwner {
public:
    struct Received {
        Bytes bytes;
        std::string sender;
        Ipv4Octets senderOctets;
        unsigned arrival;
    };
    void OnUnitReply(const std::uint8_t* bytes, int count, const sockaddr_in& sender) override
    {
        Ipv4Octets octets;
        // s_addr is in network byte order, so its bytes in memory are the octets from left to
        // right.
        std::memcpy(octets.data(), &sender.sin_addr.s_addr, 4);
        // The bytes are copied. The interface is asked for during the call, while this datagram is
        // the one being handed over; 0 is stored when the test has not set socket.
        received.push_back({Bytes(bytes, bytes + count), AddressText(sender.sin_addr), octets,
                            socket ? socket->ArrivalInterface() : 0});
    }
    void ReleaseRecordCopies() override { ++releases; }
    void OnNoBroadcastInterface() override { ++noInterface; }

    std::vector<UnitReply> Replies() const
    {
        std::vector<UnitReply> replies;
        for (const Received& r : received)
            if (auto reply = ReadUnitReply(r.bytes.data(), r.bytes.size(), r.senderOctets))
                replies.push_back(*reply);
        return replies;
    }

    // Senders of the well-formed replies, and the interfaces they came by.
    std::map<std::string, unsigned> ReplySenders() const
    {
        // Keyed by sender, so repeated replies from one address count once and the latest
        // interface stays.
        std::map<std::string, unsigned> senders;
        for (const Received& r : received)
            if (ReadUnitReply(r.bytes.data(), r.bytes.size(), r.senderOctets))
                senders[r.sender] = r.arrival;
        return senders;
    }
    // The finder's own searches that came back, one per interface sent out of.
    int OwnSearches() const
    {
        int n = 0;
        for (const Received& r : received)
            n += r.bytes == SearchRequest();
        return n;
    }

    std::vector<Received> received;
    int releases = 0;
    int noInterface = 0;
    const CDiscoverySocket* socket = nullptr;
};

bool WaitFor(const std::function<bool()>& condition, int ms = 5000)
{
    // Runs the event loop while it waits, which the socket needs to hand datagrams on; a plain
    // sleep would block it. False means the time ran out.
    return QTest::qWaitFor(condition, ms);
}

TEST(DiscoverySocket, UnitsOnThePrivateLanAnswerAndEverythingIsRelayed)
{
    PrivateLan lan;
    lan.AddUnit("10.77.0.2", {"--unit-ip", "10.77.0.2", "--description", "north hall"});
    lan.AddUnit("10.77.0.3", {"--mac", "02:00:5E:00:00:09"});  // IpAddress 0.0.0.0: answers as DHCP
    // Open before the search, since a datagram sent to a port nobody holds is lost.
    UdpEndpoint relay("127.0.0.1", RelayPort);
    RecordingOwner owner;
    CDiscoverySocket finder(&owner, MustBind);
    ASSERT_TRUE(finder.IsOpen());

    finder.SendSearch();
    ASSERT_TRUE(WaitFor([&] { return owner.Replies().size() == 2 && owner.received.size() >= 3; }));

    // The finder's own broadcast comes back: relayed as 157 bytes, no reply.
    const Bytes search = SearchRequest();
    ASSERT_EQ(owner.received.size(), 3u);
    EXPECT_EQ(owner.received[0].bytes, search);
    EXPECT_EQ(owner.received[0].sender, PrivateLan::FinderAddress);

    std::map<std::string, const RecordingOwner::Received*> bySender;
    // Pointers into owner.received hold only until it grows, so they are used up before the next
    // WaitFor runs the event loop.
    for (const auto& r : owner.received)
        bySender[r.sender] = &r;
    // Looking up a missing sender below would insert a null pointer and follow it, so the test
    // stops here first.
    ASSERT_TRUE(bySender.count("10.77.0.2") && bySender.count("10.77.0.3"));
    const auto north = ReadUnitReply(bySender["10.77.0.2"]->bytes.data(), bySender["10.77.0.2"]->bytes.size(),
                                     {10, 77, 0, 2});
    ASSERT_TRUE(north);
    EXPECT_FALSE(north->senderDiffers);
    EXPECT_EQ(north->description, "north hall");
    const auto dhcp = ReadUnitReply(bySender["10.77.0.3"]->bytes.data(), bySender["10.77.0.3"]->bytes.size(),
                                    {10, 77, 0, 3});
    ASSERT_TRUE(dhcp);
    EXPECT_TRUE(dhcp->senderDiffers);

    ASSERT_TRUE(WaitFor([&] { return relay.Collect().size() == 3; }));
    for (std::size_t i = 0; i < 3; ++i) {
        const Bytes& relayed = relay.Collect()[i];
        const auto& received = owner.received[i];
        // Datagrams are relayed in the order received, the original bytes followed by the sender's
        // 4 octets: the 153-byte search becomes 157.
        ASSERT_EQ(relayed.size(), received.bytes.size() + 4);
        EXPECT_TRUE(std::equal(received.bytes.begin(), received.bytes.end(), relayed.begin()));
        EXPECT_EQ(Bytes(relayed.end() - 4, relayed.end()),
                  Bytes(received.senderOctets.begin(), received.senderOctets.end()));
    }
    EXPECT_EQ(relay.Collect()[0].size(), 157u);
}

// A unit bound to its own address still hears the broadcast search and
// answers from that address.
TEST(DiscoverySocket, AUnitBoundToItsAddressHearsTheSearch)
{
    PrivateLan lan;
    lan.AddUnit("10.77.0.4", {"--discovery-address", "10.77.0.4", "--unit-ip", "10.77.0.4", "--description", "bound"});
    RecordingOwner owner;
    CDiscoverySocket finder(&owner, MustBind);
    ASSERT_TRUE(finder.IsOpen());
    finder.SendSearch();
    ASSERT_TRUE(WaitFor([&] { return owner.Replies().size() == 1; }));
    EXPECT_EQ(owner.Replies()[0].description, "bound");
    EXPECT_FALSE(owner.Replies()[0].senderDiffers) << "answered from its own address";
}

// A computer on three networks: the search goes out of each, units that
// were never configured included, and each reply is known by the interface
// it came in by. A network taken down is skipped without a word.
TEST(DiscoverySocket, SearchesEveryNetworkTheComputerIsOn)
{
    PrivateLan lan(3);
    lan.AddUnit("10.77.0.2", {"--unit-ip", "10.77.0.2", "--mac", "02:00:5E:00:00:02"}, 0);
    lan.AddUnit("10.78.0.2", {"--mac", "02:00:5E:00:00:03"}, 1);  // IpAddress 0.0.0.0
    lan.AddUnit("10.79.0.2", {"--unit-ip", "10.79.0.2", "--mac", "02:00:5E:00:00:04"}, 2);
    RecordingOwner owner;
    CDiscoverySocket finder(&owner, MustBind);
    // Set after construction, since the socket needs the owner first, and before the search, or
    // the arrivals would be stored as 0.
    owner.socket = &finder;
    finder.SendSearch();
    ASSERT_TRUE(WaitFor([&] { return owner.ReplySenders().size() == 3; }));
    // The wait above ends with the third sender; this gives a surplus search time to come in
    // before they are counted.
    QTest::qWait(200);
    const std::map<std::string, unsigned> expected = {{"10.77.0.2", PrivateLan::InterfaceIndex(0)},
                                                      {"10.78.0.2", PrivateLan::InterfaceIndex(1)},
                                                      {"10.79.0.2", PrivateLan::InterfaceIndex(2)}};
    EXPECT_EQ(owner.ReplySenders(), expected);
    EXPECT_EQ(owner.OwnSearches(), 3) << "one search out of each network";

    lan.SetUp(2, false);
    // Without this the three earlier senders would still be there and the counts below would mix
    // both searches.
    owner.received.clear();
    finder.SendSearch();
    ASSERT_TRUE(WaitFor([&] { return owner.ReplySenders().size() == 2; }));
    QTest::qWait(300);
    EXPECT_EQ(owner.ReplySenders().count("10.79.0.2"), 0u);
    EXPECT_EQ(owner.OwnSearches(), 2);
    EXPECT_EQ(owner.noInterface, 0) << "no complaint while one network is left";
}

// With one network, exactly what went out before: one search datagram.
TEST(DiscoverySocket, OneNetworkOneSearch)
{
    PrivateLan lan;
    lan.AddUnit("10.77.0.2", {"--unit-ip", "10.77.0.2"});
    RecordingOwner owner;
    CDiscoverySocket finder(&owner, MustBind);
    finder.SendSearch();
    ASSERT_TRUE(WaitFor([&] { return owner.Replies().size() == 1; }));
    // The wait above ends at the first reply; a second search, or a second reply, gets this long
    // to show itself.
    QTest::qWait(300);
    EXPECT_EQ(owner.OwnSearches(), 1);
    EXPECT_EQ(owner.Replies().size(), 1u) << "the unit heard one search";
}

TEST(DiscoverySocket, NoNetworkToSearchIsSaidOnce)
{
    RecordingOwner owner;  // in a namespace holding only loopback
    CDiscoverySocket finder(&owner, MustBind);
    ASSERT_TRUE(finder.IsOpen());
    finder.SendSearch();
    // Checked before the event loop runs again, so the report has to come from within SendSearch.
    EXPECT_EQ(owner.noInterface, 1);
    QTest::qWait(100);
    EXPECT_TRUE(owner.received.empty()) << "nothing went out, not even to loopback";
}

TEST(DiscoverySocket, DatagramsAtTheLimit)
{
    UdpEndpoint relay("127.0.0.1", RelayPort);
    // An address of its own on loopback, so that the 4 octets added by the relay can be told from
    // the finder's 127.0.0.1.
    UdpEndpoint sender("127.0.0.5", 4000);
    RecordingOwner owner;
    CDiscoverySocket finder(&owner, MustBind);
    // 1024 bytes is the largest size taken and 1025 is one too many. The 10-byte datagram goes
    // last, so its arrival shows that the two refused before it did not stop the reading.
    for (std::size_t size : {1024u, 1025u, 0u, 10u})
        sender.SendTo("127.0.0.1", DiscoveryPort, Bytes(size, 0x42));
    ASSERT_TRUE(WaitFor([&] { return owner.received.size() == 2; }));
    QTest::qWait(100);
    ASSERT_EQ(owner.received.size(), 2u) << "1025 bytes and 0 bytes are neither handed on nor relayed";
    EXPECT_EQ(owner.received[0].bytes.size(), 1024u);
    EXPECT_EQ(owner.received[1].bytes.size(), 10u);
    EXPECT_EQ(owner.received[1].sender, "127.0.0.5");
    ASSERT_TRUE(WaitFor([&] { return relay.Collect().size() == 2; }));
    EXPECT_EQ(relay.Collect()[0].size(), 1028u);
    EXPECT_EQ(relay.Collect()[1].size(), 14u);
    EXPECT_EQ(Bytes(relay.Collect()[1].end() - 4, relay.Collect()[1].end()), (Bytes{127, 0, 0, 5}));
}

TEST(DiscoverySocket, MalformedRepliesAreHandedOnButGiveNoReply)
{
    PrivateLan lan;
    const char* faults[] = {"short", "length-below", "length-past", "oversize", "empty", "request"};
    int host = 2;
    for (const char* fault : faults)
        lan.AddUnit("10.77.0." + std::to_string(host++), {"--reply-fault", fault});
    lan.AddUnit("10.77.0.99", {"--unit-ip", "10.77.0.99"});
    RecordingOwner owner;
    CDiscoverySocket finder(&owner, MustBind);
    finder.SendSearch();
    ASSERT_TRUE(WaitFor([&] { return owner.Replies().size() == 1 && owner.received.size() >= 6; }));
    EXPECT_EQ(owner.Replies().size(), 1u) << "only the well-formed reply";
    // Own search + short + length-below + length-past + request + the good one;
    // the oversize and the empty datagram are not handed on.
    EXPECT_EQ(owner.received.size(), 6u);
}

TEST(DiscoverySocket, SetRequestIsAppliedByTheUnitWithThatMac)
{
    PrivateLan lan;
    BackgroundProgram& unit = lan.AddUnit("10.77.0.2", {"--unit-ip", "10.77.0.2", "--trace"});
    RecordingOwner owner;
    CDiscoverySocket finder(&owner, MustBind);
    finder.SendSearch();
    ASSERT_TRUE(WaitFor([&] { return owner.Replies().size() == 1; }));
    // Starts from the unit's own reply, so the MAC that addresses the unit and the fields not
    // edited go back as they came.
    UnitConfig record = owner.Replies()[0].record;
    record.SetTftpFile("new-image.bin");
    record.SetBootDelay(9);
    finder.SendConfig(record);
    // An empty string would mean that the line did not come. The 153 bytes are a 5-byte prefix and
    // the 148-byte record. Waiting here also makes sure the set is applied before the next search
    // asks for the result.
    EXPECT_NE(unit.WaitForLine("set request of 153 bytes, applied"), "");

    // The old reply would satisfy the wait below at once, and the checks would read the record
    // from before the set.
    owner.received.clear();
    finder.SendSearch();
    ASSERT_TRUE(WaitFor([&] { return owner.Replies().size() == 1; }));
    EXPECT_EQ(owner.Replies()[0].record.TftpFile(), "new-image.bin");
    EXPECT_EQ(owner.Replies()[0].record.BootDelay(), 9);
    EXPECT_EQ(owner.Replies()[0].record.Tail(), record.Tail());
}

TEST(DiscoverySocket, ASecondSocketOnThePortFails)
{
    // Outside the block, because both sockets call it when they are destroyed at the block's end,
    // and the count is read after that.
    RecordingOwner owner;
    {
        CDiscoverySocket first(&owner, MustBind);
        ASSERT_TRUE(first.IsOpen());
        std::string reason;
        // Failure is expected here, so the handler keeps the reason instead of failing the test.
        // As it returns, the constructor does too and leaves a socket that is not open.
        CDiscoverySocket second(&owner, [&](const std::string& why) { reason = why; });
        EXPECT_FALSE(second.IsOpen());
        EXPECT_NE(reason.find("bind"), std::string::npos) << reason;
    }
    EXPECT_EQ(owner.releases, 2) << "each socket's teardown releases the listed copies once";

    // The program takes the port itself first and ends with 3 if it cannot, so the sockets above
    // must be gone by now.
    const ProcessResult run = RunProgram({"discovery_bind_failure"});
    // An exit status keeps its low 8 bits, so -1 is seen as 255.
    EXPECT_EQ(run.exitCode, 255) << "exit status -1";
    EXPECT_NE(run.out.find("box: discovery_bind_failure | Error unable to bind to socket is Cavrel already open? | "
                           "exclamation"),
              std::string::npos)
        << run.out;
    // That line is printed once the constructor has returned, which would mean that the failure
    // handler did not end the program.
    EXPECT_EQ(run.out.find("went on"), std::string::npos);
}

}  // namespace
