// The link against a simulated unit on loopback: every result code through a
// real socket, and replies that come late, split or malformed.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <thread>

#include "common/platform/sockets.h"
#include "logger/link/reply_frame.h"
#include "logger/link/sockets_library.h"
#include "tests/support/unit_fixture.h"

namespace {

using Buffer = std::array<std::uint8_t, CommandBufferSize>;

// Fills the buffer with known, mostly nonzero bytes, so a stray write by the link shows up in a
// comparison. The result is the same on each call, which lets tests compare against a fresh
// Pattern() instead of keeping a copy.
Buffer Pattern()
{
    Buffer b;
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = std::uint8_t(0xA0 ^ i);
    // Set after the loop, which would otherwise leave 0xA0 here: this byte is the payload of the
    // one-byte status request.
    b[0] = QueryStatus;
    return b;
}

class LinkTest : public UnitFixture {};

struct FaultCase {
    const char* name;
    FaultMode mode;
    // A reply length when the command succeeds, a negative LinkErr code when it fails.
    int expected;  // result of a status command
    int splitParts = 3;
    int splitPauseMs = 100;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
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

    // The same buffer carries the request out and takes the reply, hence the copy kept for
    // comparison.
    Buffer buffer = Pattern();
    const Buffer before = buffer;
    const int r = UnitCommand(UnitSocket, LogUnitId, LogQueryCommand, 1, buffer.data());
    EXPECT_EQ(r, c.expected);
    // Has to be decided before r serves as an offset: a negative r would put buffer.begin() + r
    // ahead of the array.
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
        // GoogleTest accepts only letters, digits and underscores in these names, so "split, back
        // to back" becomes "split__back_to_back". The cast matters because isalnum is undefined
        // for negative char values.
        std::string name = param.param.name;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST_F(LinkTest, ConnectFailuresReleaseTheLibrary)
{
    StartUnit();
    // Taken with the unit already running, so whatever starting it adds to the count is in the
    // baseline.
    const int startedBefore = SocketsStartedCount();
    EXPECT_EQ(UnitConnect("localhost", unit->Port()), LinkErrConnect) << "no name lookup";
    EXPECT_EQ(UnitConnect("127.0.0.1 ", unit->Port()), LinkErrConnect);
    EXPECT_EQ(UnitConnect(nullptr, unit->Port()), LinkErrConnect);
    // Kept before Stop() so that the next attempt goes to a port that had a listener a moment ago.
    const int port = unit->Port();
    unit->Stop();
    EXPECT_EQ(UnitConnect("127.0.0.1", port), LinkErrConnect) << "refused";
    EXPECT_EQ(SocketsStartedCount(), startedBefore);

    // A listening unit is needed again: otherwise a refused connection would give the same
    // LinkErrConnect and hide whether the failed library start was noticed.
    StartUnit();
    SetSocketsStartFails(true);
    EXPECT_EQ(UnitConnect("127.0.0.1", unit->Port()), LinkErrConnect);
    SetSocketsStartFails(false);
    EXPECT_EQ(SocketsStartedCount(), startedBefore);

    Connect();
    EXPECT_EQ(SocketsStartedCount(), startedBefore + 1);
    UnitDisconnect(UnitSocket);
    EXPECT_EQ(UnitSocket, -1);
    EXPECT_EQ(SocketsStartedCount(), startedBefore);
    UnitDisconnect(UnitSocket);  // not connected: nothing changes
    EXPECT_EQ(UnitSocket, -1);
    EXPECT_EQ(SocketsStartedCount(), startedBefore);
}

TEST_F(LinkTest, PortZeroOrLessMeans502)
{
    // The unit has to listen on 502 itself, as the calls below never name that port. Where ports
    // under 1024 are reserved, the test needs the right to bind them.
    StartUnit(Quiet(), {}, {}, "127.0.0.2", 502);
    for (int port : {0, -7}) {
        int s = UnitConnect("127.0.0.2", port);
        ASSERT_GE(s, 0) << port;
        std::uint8_t reply[CommandBufferSize];
        EXPECT_EQ(SendIdentify(s, reply), 8);
        UnitDisconnect(s);
    }
}

TEST_F(LinkTest, SendFailures)
{
    Buffer buffer = Pattern();
    EXPECT_EQ(UnitCommand(-1, LogUnitId, LogQueryCommand, 1, buffer.data()), LinkErrSendWait);

    StartUnit();
    Connect();
    // One byte over the limit is tried while the socket can still send; after the shutdown below,
    // LinkErrSend would prove nothing about the length.
    EXPECT_EQ(UnitCommand(UnitSocket, LogUnitId, LogQueryCommand, MaxRequestPayload + 1, buffer.data()), LinkErrSend);
    ShutdownSocket(UnitSocket, ShutdownSide::Send);
    EXPECT_EQ(UnitCommand(UnitSocket, LogUnitId, LogQueryCommand, 1, buffer.data()), LinkErrSend);
    EXPECT_EQ(buffer, Pattern());
}

TEST_F(LinkTest, EmptyReplyLeavesTheBufferAlone)
{
    StartUnit();
    Connect();
    Buffer buffer = Pattern();
    // The result 0 is a success with no payload. The request is built in the caller's buffer, in
    // its first five bytes, so the comparison with the pattern starts at 5.
    EXPECT_EQ(SendSetReadPointer(UnitSocket, buffer.data(), 42), 0);
    EXPECT_EQ(buffer[0], QuerySetReadPointer);
    EXPECT_EQ(buffer[1], 42);
    EXPECT_TRUE(std::equal(buffer.begin() + 5, buffer.end(), Pattern().begin() + 5));
}

TEST_F(LinkTest, LateReplyIsNotTakenForTheNextCommands)
{
    // The fault arguments are the first request affected, how many, and the delay in milliseconds:
    // here only request 2, the status, is late.
    StartUnit(Quiet(), {}, Fault(FaultMode::Delay, 2, 1, 1300));
    Connect();
    Buffer buffer{};
    EXPECT_EQ(SendIdentify(UnitSocket, buffer.data()), 8);
    EXPECT_EQ(SendStatus(UnitSocket, buffer.data()), LinkErrReplyWait);
    // The status reply arrives while this identify waits: it must be skipped.
    EXPECT_EQ(SendIdentify(UnitSocket, buffer.data()), 8);
    EXPECT_EQ(IdentificationText(buffer.data(), 8), "SIM-UNIT");
    EXPECT_EQ(SendStatus(UnitSocket, buffer.data()), StatusBlockLength);
}

TEST_F(LinkTest, AReplyArrivingAfterTheWaitDiesWithItsConnection)
{
    StartUnit(Quiet(), {}, Fault(FaultMode::Delay, 1, 1, 1100));
    Connect();
    Buffer buffer{};
    EXPECT_EQ(SendStatus(UnitSocket, buffer.data()), LinkErrReplyWait);
    // Without this pause the late reply would arrive during the identify's wait, which is the case
    // of the test above.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the late reply has gone to the ended connection
    EXPECT_EQ(SendIdentify(UnitSocket, buffer.data()), 8);
}

TEST_F(LinkTest, ALostReplyCostsOneWait)
{
    StartUnit(Quiet(), {}, Fault(FaultMode::Silent, 2, 1));
    Connect();
    Buffer buffer{};
    EXPECT_EQ(SendIdentify(UnitSocket, buffer.data()), 8);
    EXPECT_EQ(SendStatus(UnitSocket, buffer.data()), LinkErrReplyWait);
    // Several commands in a row, since a link that had slipped by one reply could still get the
    // first of them right.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(SendStatus(UnitSocket, buffer.data()), StatusBlockLength) << i;
    EXPECT_EQ(unit->ConnectionsAccepted(), 2) << "one new connection, reached through the same socket number";
}

TEST_F(LinkTest, TwoLateRepliesInARowAreNeverTakenForOthers)
{
    // Requests 2 and 3 are answered 1.3 s after they are taken up; the unit
    // takes up one request at a time.
    StartUnit(Quiet(), {}, Fault(FaultMode::Delay, 2, 2, 1300));
    // With a wait of 1 s: request 2 goes out at 0 s and is answered at 1.3 s, after its wait.
    // Request 3 goes out at 1 s, is taken up at 1.3 s and answered at 2.6 s, again too late.
    // Request 4 goes out at 2 s and is answered at about 2.6 s, in time.
    Connect();
    Buffer buffer{};
    EXPECT_EQ(SendIdentify(UnitSocket, buffer.data()), 8);
    EXPECT_EQ(SendStatus(UnitSocket, buffer.data()), LinkErrReplyWait);
    EXPECT_EQ(SendIdentify(UnitSocket, buffer.data()), LinkErrReplyWait) << "not the status reply";
    EXPECT_EQ(SendStatus(UnitSocket, buffer.data()), StatusBlockLength) << "not the identify reply";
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
        // Alternating kinds with different reply lengths make a reply taken by the wrong command
        // visible in r. The delayed fifth request, i = 4, is an identify.
        const bool identify = i % 2 == 0;
        const int r = identify ? SendIdentify(UnitSocket, buffer.data()) : SendStatus(UnitSocket, buffer.data());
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
    EXPECT_EQ(SendStatus(UnitSocket, buffer.data()), LinkErrReplyWait);
    // Stopped only after the time-out, so the link finds nobody when it tries to connect anew.
    // LinkErrSendWait rather than LinkErrReplyWait shows that the commands fail before any wait
    // for a reply.
    unit->Stop();
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(SendStatus(UnitSocket, buffer.data()), LinkErrSendWait) << "no new connection: " << i;
    // Pattern() already begins with QueryStatus, so a command byte stored there by SendStatus
    // doesn't upset this comparison.
    EXPECT_EQ(buffer, Pattern());
}

TEST_F(LinkTest, LinkRecoversAfterGarbageAndBrokenReplies)
{
    for (FaultMode mode : {FaultMode::Garbage, FaultMode::Short, FaultMode::Overlong, FaultMode::Exception}) {
        // A new unit for each mode starts the request count over, so the fault hits the identify
        // and spares the status after it.
        StartUnit(Quiet(), {}, Fault(mode, 1, 1));
        Connect();
        Buffer buffer{};
        // The result is left unchecked because it depends on the mode; what counts is that the
        // next command succeeds.
        SendIdentify(UnitSocket, buffer.data());
        EXPECT_EQ(SendStatus(UnitSocket, buffer.data()), StatusBlockLength) << int(mode);
        UnitDisconnect(UnitSocket);
        unit->Stop();
    }
}

}  // namespace
