// The link against a simulated unit on loopback: every result code through a
// real socket, and replies that come late, split or malformed.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "common/platform/sockets.h"
#include "logger/session/link_result_text.h"
#include "logger/session/reply_frame.h"
#include "logger/session/sockets_library.h"
#include "tests/support/unit_fixture.h"

namespace {

using Buffer = std::array<std::uint8_t, CommandBufferSize>;

Buffer Pattern()
{
    Buffer b;
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = std::uint8_t(0xA0 ^ i);
    b[0] = QueryStatus;
    return b;
}

class LinkTest : public UnitFixture {};

struct FaultCase {
    const char* name;
    FaultMode mode;
    int expected;  // result of a status command
    int splitParts = 3;
    int splitPauseMs = 100;
};

void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.name;
}

class LinkFaultTest : public LinkTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(LinkFaultTest, StatusCommandResult)
{
    const FaultCase& c = GetParam();
    FaultPlan faults;
    faults.mode = c.mode;
    faults.splitParts = c.splitParts;
    faults.splitPauseMs = c.splitPauseMs;
    StartUnit(Quiet(), {}, faults);
    Connect();

    Buffer buffer = Pattern();
    const Buffer before = buffer;
    const int r = link.Command(LogUnitId, LogQueryCommand, 1, buffer.data());
    EXPECT_EQ(r, c.expected);
    if (r < 0) {
        EXPECT_EQ(buffer, before) << "a failed command leaves the caller's buffer alone";
    } else {
        EXPECT_EQ(DecodeStatus(buffer.data()).bufferSize, 500001u);
        EXPECT_TRUE(std::equal(buffer.begin() + r, buffer.end(), before.begin() + r)) << "bytes past the reply stay";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LinkFaultTest,
    ::testing::Values(FaultCase{"plain", FaultMode::None, StatusBlockLength},
                      FaultCase{"late", FaultMode::Delay, LinkErrReplyWait},
                      FaultCase{"closed", FaultMode::Close, LinkErrClosed},
                      FaultCase{"short", FaultMode::Short, LinkErrShortReply},
                      FaultCase{"overlong", FaultMode::Overlong, LinkErrShortReply},
                      FaultCase{"exception", FaultMode::Exception, LinkErrException},
                      FaultCase{"split", FaultMode::Split, StatusBlockLength, 3, 100},
                      FaultCase{"split, back to back", FaultMode::Split, StatusBlockLength, 2, 0}),
    [](const auto& param) {
        std::string name = param.param.name;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST_F(LinkTest, ConnectFailuresReleaseTheLibrary)
{
    StartUnit();
    const int startedBefore = SocketsStartedCount();
    EXPECT_EQ(link.Connect("localhost", unit->Port()), LinkErrConnect) << "no name lookup";
    EXPECT_EQ(link.Connect("127.0.0.1 ", unit->Port()), LinkErrConnect);
    EXPECT_EQ(link.Connect(nullptr, unit->Port()), LinkErrConnect);
    const int port = unit->Port();
    unit->Stop();
    EXPECT_EQ(link.Connect("127.0.0.1", port), LinkErrConnect) << "refused";
    EXPECT_EQ(SocketsStartedCount(), startedBefore);

    StartUnit();
    SetSocketsStartFails(true);
    EXPECT_EQ(link.Connect("127.0.0.1", unit->Port()), LinkErrConnect);
    SetSocketsStartFails(false);
    EXPECT_EQ(SocketsStartedCount(), startedBefore);

    Connect();
    EXPECT_EQ(SocketsStartedCount(), startedBefore + 1);
    session.Disconnect();
    EXPECT_FALSE(link.Connected());
    EXPECT_EQ(SocketsStartedCount(), startedBefore);
    session.Disconnect();  // not connected: nothing changes
    EXPECT_FALSE(link.Connected());
    EXPECT_EQ(SocketsStartedCount(), startedBefore);
}

TEST_F(LinkTest, PortZeroOrLessMeans502)
{
    StartUnit(Quiet(), {}, {}, "127.0.0.2", 502);
    for (int port : {0, -7}) {
        ASSERT_EQ(link.Connect("127.0.0.2", port), 0) << port;
        std::uint8_t reply[CommandBufferSize];
        EXPECT_EQ(SendIdentify(link, reply), 8);
        link.Disconnect();
    }
}

TEST_F(LinkTest, SendFailures)
{
    Buffer buffer = Pattern();
    EXPECT_EQ(link.Command(LogUnitId, LogQueryCommand, 1, buffer.data()), LinkErrSendWait) << "not connected";

    StartUnit();
    Connect();
    EXPECT_EQ(link.Command(LogUnitId, LogQueryCommand, MaxRequestPayload + 1, buffer.data()), LinkErrSend);
    ShutdownSocket(link.Socket(), ShutdownSide::Send);
    // The send fails, unless the unit's answering close is seen before it.
    const int r = link.Command(LogUnitId, LogQueryCommand, 1, buffer.data());
    EXPECT_TRUE(r == LinkErrSend || r == LinkErrClosed) << r;
    EXPECT_EQ(buffer, Pattern());
}

TEST_F(LinkTest, EmptyReplyLeavesTheBufferAlone)
{
    StartUnit();
    Connect();
    Buffer buffer = Pattern();
    EXPECT_EQ(SendSetReadPointer(link, buffer.data(), 42), 0);
    EXPECT_EQ(buffer[0], QuerySetReadPointer);
    EXPECT_EQ(buffer[1], 42);
    EXPECT_TRUE(std::equal(buffer.begin() + 5, buffer.end(), Pattern().begin() + 5));
}

TEST_F(LinkTest, LateReplyIsNotTakenForTheNextCommands)
{
    StartUnit(Quiet(), {}, Fault(FaultMode::Delay, 2, 1, 1300));
    Connect();
    Buffer buffer{};
    EXPECT_EQ(SendIdentify(link, buffer.data()), 8);
    EXPECT_EQ(SendStatus(link, buffer.data()), LinkErrReplyWait);
    // The status reply arrives while this identify waits: it must be skipped.
    EXPECT_EQ(SendIdentify(link, buffer.data()), 8);
    EXPECT_EQ(IdentificationText(buffer.data(), 8), "SIM-UNIT");
    EXPECT_EQ(SendStatus(link, buffer.data()), StatusBlockLength);
}

TEST_F(LinkTest, AReplyArrivingAfterTheWaitDiesWithItsConnection)
{
    StartUnit(Quiet(), {}, Fault(FaultMode::Delay, 1, 1, 1100));
    Connect();
    Buffer buffer{};
    EXPECT_EQ(SendStatus(link, buffer.data()), LinkErrReplyWait);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the late reply has gone to the ended connection
    EXPECT_EQ(SendIdentify(link, buffer.data()), 8);
}

TEST_F(LinkTest, ALostReplyCostsOneWait)
{
    StartUnit(Quiet(), {}, Fault(FaultMode::Silent, 2, 1));
    Connect();
    Buffer buffer{};
    EXPECT_EQ(SendIdentify(link, buffer.data()), 8);
    EXPECT_EQ(SendStatus(link, buffer.data()), LinkErrReplyWait);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(SendStatus(link, buffer.data()), StatusBlockLength) << i;
    EXPECT_EQ(unit->ConnectionsAccepted(), 2) << "one new connection, reached through the same socket number";
}

TEST_F(LinkTest, TwoLateRepliesInARowAreNeverTakenForOthers)
{
    // Requests 2 and 3 are answered 1.3 s after they are taken up; the unit
    // takes up one request at a time.
    StartUnit(Quiet(), {}, Fault(FaultMode::Delay, 2, 2, 1300));
    Connect();
    Buffer buffer{};
    EXPECT_EQ(SendIdentify(link, buffer.data()), 8);
    EXPECT_EQ(SendStatus(link, buffer.data()), LinkErrReplyWait);
    EXPECT_EQ(SendIdentify(link, buffer.data()), LinkErrReplyWait) << "not the status reply";
    EXPECT_EQ(SendStatus(link, buffer.data()), StatusBlockLength) << "not the identify reply";
}

// However late a reply comes, no command takes it for its own: every reply a
// command gets is of its own kind (identify 8 bytes, status a status block).
TEST_F(LinkTest, AReplyLaterThanBothWaitsIsNeverTakenForAnother)
{
    StartUnit(Quiet(), {}, Fault(FaultMode::Delay, 5, 1, 2500));
    Connect();
    Buffer buffer{};
    int failures = 0;
    for (int i = 0; i < 10; ++i) {
        const bool identify = i % 2 == 0;
        const int r = identify ? SendIdentify(link, buffer.data()) : SendStatus(link, buffer.data());
        if (r < 0) {
            ++failures;
            continue;
        }
        EXPECT_EQ(r, identify ? 8 : StatusBlockLength) << "command " << i + 1;
    }
    EXPECT_GE(failures, 1);
    EXPECT_LE(failures, 2) << "the unit answers again once the late reply is out";
}

TEST_F(LinkTest, AUnitGoneAfterATimeOutFailsTheNextCommandsAtOnce)
{
    StartUnit(Quiet(), {}, Fault(FaultMode::Silent, 1, 1));
    Connect();
    Buffer buffer = Pattern();
    EXPECT_EQ(SendStatus(link, buffer.data()), LinkErrReplyWait);
    unit->Stop();
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(SendStatus(link, buffer.data()), LinkErrSendWait) << "no new connection: " << i;
    EXPECT_EQ(buffer, Pattern());
}

TEST_F(LinkTest, LinkRecoversAfterGarbageAndBrokenReplies)
{
    for (FaultMode mode : {FaultMode::Garbage, FaultMode::Short, FaultMode::Overlong, FaultMode::Exception}) {
        StartUnit(Quiet(), {}, Fault(mode, 1, 1));
        Connect();
        Buffer buffer{};
        SendIdentify(link, buffer.data());
        EXPECT_EQ(SendStatus(link, buffer.data()), StatusBlockLength) << int(mode);
        session.Disconnect();
        unit->Stop();
    }
}

// Whatever failure leaves the connection unusable, the next command reaches
// the unit again over a new one.
TEST_F(LinkTest, EveryBrokenConnectionIsMadeAgainByTheNextCommand)
{
    const struct {
        const char* what;
        FaultPlan faults;
        int expected;
        int alsoTaken = 0;  // another result that tells the same
    } rows[] = {
        {"closed", Fault(FaultMode::Close, 1, 1), LinkErrClosed},
        // wine reports a reset connection as one closed in order.
        {"reset", Fault(FaultMode::Reset, 1, 1), LinkErrShortReply, LinkErrClosed},
        {"no reply", Fault(FaultMode::Silent, 1, 1), LinkErrReplyWait},
        // The unit may close its end first, seen before the send.
        {"send failed", {}, LinkErrSend, LinkErrClosed},
    };
    for (const auto& row : rows) {
        StartUnit(Quiet(), {}, row.faults);
        Connect();
        if (row.expected == LinkErrSend)
            ShutdownSocket(link.Socket(), ShutdownSide::Send);
        Buffer buffer{};
        const int r = SendStatus(link, buffer.data());
        EXPECT_TRUE(r == row.expected || (row.alsoTaken != 0 && r == row.alsoTaken)) << row.what << ": " << r;
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(SendStatus(link, buffer.data()), StatusBlockLength) << row.what << " " << i;
        EXPECT_EQ(unit->ConnectionsAccepted(), 2) << row.what;
        session.Disconnect();
        unit->Stop();
    }
}

// A unit of its own making, not the simulator: each connection accepted is
// handed to `serve` on the peer's thread, one after the other.
class RawPeer {
public:
    explicit RawPeer(std::function<void(int fd, int connection)> serve) : serve_(std::move(serve))
    {
        SocketsLibraryStart();
        listener_ = OpenSocket(SOCK_STREAM);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<const sockaddr*>(&at), sizeof at);
        listen(listener_, 4);
        thread_ = std::thread([this] {
            for (int connection = 1; !stop_; ++connection) {
                SocketWait wait{listener_, POLLIN, 0};
                if (WaitOnSockets(&wait, 1, 50) <= 0) {
                    --connection;
                    continue;
                }
                const int fd = AcceptConnection(listener_);
                serve_(fd, connection);
                CloseSocket(fd);
                ++served_;
            }
        });
    }
    ~RawPeer()
    {
        stop_ = true;
        thread_.join();
        CloseSocket(listener_);
        SocketsLibraryStop();
    }
    int Port() const { return LocalPort(listener_); }
    // Connections served and closed so far.
    int Served() const { return served_; }

    // Takes one request of `size` bytes off the connection; false when it ends first.
    static bool TakeRequest(int fd, std::size_t size)
    {
        std::uint8_t bytes[300];
        for (std::size_t got = 0; got < size;) {
            const long n = ReceiveFromSocket(fd, bytes, size - got, true);
            if (n <= 0)
                return false;
            got += std::size_t(n);
        }
        return true;
    }
    // A status reply as a unit sends it.
    static void SendStatusReply(int fd)
    {
        std::uint8_t reply[11 + StatusBlockLength] = {0, 0, 0, 0, 0, 5 + StatusBlockLength, LogUnitId, 23,
                                                       StatusBlockLength + 2, LogQueryCommand, StatusBlockLength};
        reply[11 + 21] = 10;  // tick period
        SendOnSocket(fd, reply, sizeof reply);
    }

private:
    std::function<void(int, int)> serve_;
    int listener_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<int> served_{0};
    std::thread thread_;
};

// Waits for `condition`, at most `limitMs`.
bool WaitUntil(const std::function<bool()>& condition, int limitMs = 2000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

constexpr std::size_t StatusRequestSize = 20;

// A unit that closes an idle connection: the next command fails at once
// with the reason, and the one after reaches the unit again.
TEST_F(LinkTest, AConnectionClosedWhileIdleIsMadeAgain)
{
    RawPeer peer([](int fd, int) {
        if (RawPeer::TakeRequest(fd, StatusRequestSize))
            RawPeer::SendStatusReply(fd);
    });
    ASSERT_EQ(link.Connect("127.0.0.1", peer.Port()), 0);
    Buffer buffer{};
    EXPECT_EQ(SendStatus(link, buffer.data()), StatusBlockLength);
    ASSERT_TRUE(WaitUntil([&] { return peer.Served() == 1; }));
    EXPECT_EQ(SendStatus(link, buffer.data()), LinkErrClosed);
    EXPECT_EQ(SendStatus(link, buffer.data()), StatusBlockLength);
}

// Bytes no request asked for are thrown away before the next request,
// however many (a peer that never stops sending is given up on at the end
// of the wait to send).
TEST_F(LinkTest, UnaskedBytesAreDiscardedWithoutALimit)
{
    std::atomic<bool> junkSent{false};
    RawPeer peer([&](int fd, int) {
        std::vector<std::uint8_t> junk(64 * 1024, 0x55);
        SendOnSocket(fd, junk.data(), junk.size());
        junkSent = true;
        if (RawPeer::TakeRequest(fd, StatusRequestSize))
            RawPeer::SendStatusReply(fd);
    });
    ASSERT_EQ(link.Connect("127.0.0.1", peer.Port()), 0);
    ASSERT_TRUE(WaitUntil([&] { return junkSent.load(); }));
    Buffer buffer{};
    EXPECT_EQ(SendStatus(link, buffer.data()), StatusBlockLength) << "64 KiB thrown away";
    EXPECT_EQ(DecodeStatus(buffer.data()).tickPeriod, 10u);
}

// The exception code of a refusal is read and named.
TEST_F(LinkTest, ARefusalNamesItsException)
{
    RawPeer peer([](int fd, int) {
        for (std::uint8_t code : {std::uint8_t(6), std::uint8_t(0x42)}) {
            if (!RawPeer::TakeRequest(fd, StatusRequestSize))
                return;
            const std::uint8_t refusal[9] = {0, 0, 0, 0, 0, 3, LogUnitId, 0x97, code};
            SendOnSocket(fd, refusal, sizeof refusal);
        }
    });
    ASSERT_EQ(link.Connect("127.0.0.1", peer.Port()), 0);
    Buffer buffer{};
    EXPECT_EQ(SendStatus(link, buffer.data()), LinkErrException);
    EXPECT_EQ(LinkResultText(LinkErrException, link.LastFailureDetail()), "the unit answers but refuses: exception 6 (server device busy)");
    EXPECT_EQ(SendStatus(link, buffer.data()), LinkErrException) << "the connection stays";
    EXPECT_EQ(LinkResultText(LinkErrException, link.LastFailureDetail()), "the unit answers but refuses: exception 66 (unknown exception)");
}

// A reply is checked against its command's layout: one too short for it, or
// with another function's code, fails the command and says why.
TEST_F(LinkTest, RepliesThatDoNotFitTheirCommandFail)
{
    const struct {
        const char* what;
        std::function<int(std::uint8_t*)> send;
        std::size_t requestSize;
        std::uint8_t functionCode;
        std::uint8_t payloadLength;
        int result;
        const char* text;  // for a failure
    } rows[] = {
        {"status block", [&](auto b) { return SendStatus(link, b); }, 20, 0x17, 29, 29, ""},
        {"short status", [&](auto b) { return SendStatus(link, b); }, 20, 0x17, 8, LinkErrShortStatus,
         "reply of 8 bytes where a status block has 29"},
        {"end of records", [&](auto b) { return SendNextRecord(link, b); }, 20, 0x17, 1, 1, ""},
        {"record head only", [&](auto b) { return SendNextRecord(link, b); }, 20, 0x17, 10, 10, ""},
        {"record cut in its head", [&](auto b) { return SendNextRecord(link, b); }, 20, 0x17, 2,
         LinkErrShortRecord, "reply of 2 bytes where a record has at least its 10-byte head"},
        {"last command cut in its head", [&](auto b) { return SendLastCommand(link, b); }, 20, 0x17, 9,
         LinkErrShortRecord, "reply of 9 bytes where a record has at least its 10-byte head"},
        {"index", [&](auto b) { return SendFindTime(link, b, 7); }, 24, 0x17, 4, 4, ""},
        {"short index", [&](auto b) { return SendFindTime(link, b, 7); }, 24, 0x17, 3, LinkErrShortIndex,
         "reply of 3 bytes where a record index has 4"},
        {"another function", [&](auto b) { return SendStatus(link, b); }, 20, 0x03, 29, LinkErrNotAReply,
         "the answer is not a reply to the command (function code 0x03)"},
    };
    for (const auto& row : rows) {
        RawPeer peer([&](int fd, int) {
            if (!RawPeer::TakeRequest(fd, row.requestSize))
                return;
            std::vector<std::uint8_t> reply{0, 0, 0, 0, 0, std::uint8_t(5 + row.payloadLength), LogUnitId,
                                            row.functionCode, std::uint8_t(row.payloadLength + 2), LogQueryCommand,
                                            row.payloadLength};
            reply.resize(reply.size() + row.payloadLength, 0x21);
            SendOnSocket(fd, reply.data(), reply.size());
            RawPeer::TakeRequest(fd, 1);  // until the link closes
        });
        ASSERT_EQ(link.Connect("127.0.0.1", peer.Port()), 0);
        Buffer buffer{};
        const int result = row.send(buffer.data());
        EXPECT_EQ(result, row.result) << row.what;
        if (result < 0) {
            EXPECT_EQ(LinkResultText(result, link.LastFailureDetail()), row.text) << row.what;
        }
        session.Disconnect();
    }
}

// A command while pipelined replies are still to be taken would read one of
// them as its own: it is refused and sends nothing; once the replies are
// in, commands go out again.
TEST_F(LinkTest, ACommandWaitsUntilThePipelinedRepliesAreTaken)
{
    StartUnit();
    Connect();
    ASSERT_TRUE(UnitTakesPipelinedRequests(link));
    const std::size_t before = unit->Requests().size();
    ASSERT_EQ(SendNextRecordPipelined(link), 0);
    ASSERT_EQ(SendNextRecordPipelined(link), 0);
    Buffer buffer{};
    EXPECT_EQ(SendStatus(link, buffer.data()), LinkErrBusy);
    EXPECT_EQ(LinkResultText(LinkErrBusy, 0), "replies to earlier requests were still to come; nothing was sent");
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(TakeNextRecord(link, buffer.data()), 0) << "no records: the end, " << i;
    EXPECT_EQ(SendStatus(link, buffer.data()), StatusBlockLength);
    EXPECT_EQ(unit->Requests().size(), before + 3) << "two records asked for, then the status";
}

// Pipelining is used only with a unit that echoes the numbers of two status
// requests sent back to back, in order.
TEST_F(LinkTest, TheProbeTrustsOnlyUnitsThatEchoTheRequestNumbers)
{
    const struct {
        const char* what;
        std::vector<int> ids;  // the identifiers the unit answers with; -1: the request's own
        bool pipelines;
    } rows[] = {
        {"echoed", {-1, -1}, true},
        {"always 0, as some gateways do", {0, 0}, false},
        {"the first one twice", {1, 1}, false},
        {"swapped", {2, 1}, false},
    };
    for (const auto& row : rows) {
        RawPeer peer([&](int fd, int connection) {
            if (connection > 1 || !RawPeer::TakeRequest(fd, 2 * StatusRequestSize))
                return;
            for (std::size_t i = 0; i < row.ids.size(); ++i) {
                const std::uint16_t id = row.ids[i] < 0 ? std::uint16_t(1 + i) : std::uint16_t(row.ids[i]);
                std::uint8_t reply[11 + StatusBlockLength] = {std::uint8_t(id >> 8), std::uint8_t(id), 0, 0, 0,
                                                               5 + StatusBlockLength, LogUnitId, 23,
                                                               StatusBlockLength + 2, LogQueryCommand,
                                                               StatusBlockLength};
                SendOnSocket(fd, reply, sizeof reply);
            }
            RawPeer::TakeRequest(fd, 1);  // until the link closes
        });
        ASSERT_EQ(link.Connect("127.0.0.1", peer.Port()), 0);
        EXPECT_EQ(UnitTakesPipelinedRequests(link), row.pipelines) << row.what;
        EXPECT_EQ(UnitTakesPipelinedRequests(link), row.pipelines) << row.what << ": asked once a link";
        session.Disconnect();
    }
}

}  // namespace
