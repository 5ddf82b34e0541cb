// What `unitsim --discovery` sends is what the finder reads as the user
// meant, or the options are refused with a reason.

#include <gtest/gtest.h>

#include <chrono>

#include "common/byte_order.h"
#include "common/platform/sockets.h"
#include "finder/core/discovery_format.h"
#include "unitsim/discovery_responder.h"
#include "unitsim/unitsim_options.h"

namespace {

ParsedOptions Parse(std::vector<std::string> args)
{
    args.insert(args.begin(), {"unitsim", "--discovery"});
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    return ParseUnitsimOptions(int(argv.size()), argv.data());
}

TEST(DiscoveryUnits, TheFinderReadsTheDescriptionWhateverTheTail)
{
    const struct {
        std::string tail;
        std::string description;
        std::string read;  // what the finder takes as the description
    } rows[] = {
        {"30", "press 4", "press 4"},
        {"31", "press 4", "press 4"},  // Length 149: the record holds the description's first byte
        {"60", "press 4", "press 4"},
        {"600", std::string(100, 'd'), std::string(79, 'd')},
        {"0", "", ""},  // a unit without one (the command line takes no empty description)
    };
    for (const auto& row : rows) {
        ParsedOptions parsed = Parse({"--tail-length", row.tail});
        ASSERT_TRUE(parsed.options) << parsed.error;
        parsed.options->description = row.description;
        const SimulatedUnit unit = DiscoveryUnits(*parsed.options).at(0);
        const auto datagram = DiscoveryResponder::ReplyDatagram(unit, ReplyFault::None);
        const auto reply = ReadUnitReply(datagram.data(), datagram.size(), {0, 0, 0, 0});
        ASSERT_TRUE(reply) << "tail " << row.tail;
        EXPECT_EQ(reply->description, row.read) << "tail " << row.tail;
        EXPECT_EQ(reply->record.Length(), MinConfigLength + std::stoul(row.tail));
        EXPECT_LE(datagram.size(), ReceiveLimit);
    }
}

TEST(DiscoveryUnits, RepliesOverTheFindersLimitAreRefused)
{
    const struct {
        std::vector<std::string> args;
        bool accepted;
    } rows[] = {
        {{"--tail-length", "901"}, true},  // a reply of exactly 1024 bytes
        {{"--tail-length", "902"}, false},
        {{"--description", std::string(870, 'd')}, true},
        {{"--description", std::string(871, 'd')}, false},  // its terminating zero would be byte 1025
        {{"--units", "10", "--description", std::string(867, 'd')}, true},
        {{"--units", "10", "--description", std::string(868, 'd')}, false},  // " 10" makes it 871
        {{"--tail-length", "880", "--description", std::string(760, 'd')}, true},
    };
    for (const auto& row : rows) {
        const ParsedOptions parsed = Parse(row.args);
        EXPECT_EQ(parsed.options.has_value(), row.accepted) << row.args[0] << " " << row.args[1].size();
        if (!row.accepted) {
            EXPECT_NE(parsed.error.find("1024"), std::string::npos) << parsed.error;
        }
    }
}

// The responder over loopback: a search too large to be one is dropped
// whole, a real one gets each unit's reply, from the responder's port.
TEST(DiscoveryUnits, TheResponderAnswersASearchOverLoopback)
{
    constexpr int Port = 20134;  // the test's own namespace holds nothing else on it
    const ParsedOptions parsed = Parse({"--units", "2"});
    ASSERT_TRUE(parsed.options) << parsed.error;
    DiscoveryResponder responder(DiscoveryUnits(*parsed.options));
    std::string error;
    ASSERT_TRUE(responder.Start("0.0.0.0", Port, &error)) << error;

    ASSERT_TRUE(SocketsLibraryStart());
    const int finder = OpenSocket(SOCK_DGRAM);
    ASSERT_GE(finder, 0);
    ASSERT_TRUE(SetBlocking(finder, false));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(Port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Datagram oversized = SearchRequest();
    oversized.resize(3000, 0);
    EXPECT_TRUE(SendDatagram(finder, oversized.data(), oversized.size(), to));
    const Datagram search = SearchRequest();
    EXPECT_TRUE(SendDatagram(finder, search.data(), search.size(), to));

    std::vector<std::string> descriptions;
    for (int waits = 0; waits < 20; ++waits) {  // until a quiet 100 ms after the replies, 2 s at most
        SocketWait ready{finder, POLLIN, 0};
        if (WaitOnSockets(&ready, 1, 100) <= 0) {
            if (!descriptions.empty())
                break;
            continue;
        }
        std::uint8_t bytes[ReceiveLimit];
        const DatagramTaken taken = ReceiveDatagram(finder, bytes, sizeof bytes);
        ASSERT_GT(taken.size, 0);
        ASSERT_FALSE(taken.tooBig);
        EXPECT_EQ(ntohs(taken.sender.sin_port), Port);
        const auto reply = ReadUnitReply(bytes, std::size_t(taken.size), {127, 0, 0, 1});
        ASSERT_TRUE(reply);
        descriptions.push_back(reply->description);
    }
    EXPECT_EQ(descriptions, (std::vector<std::string>{"KV19 unit 1", "KV19 unit 2"})) << "one answer, to the real search";
    CloseSocket(finder);
    SocketsLibraryStop();
    responder.Stop();
}

// A flood of set requests leaves the responder holding only the newest.
TEST(DiscoveryUnits, AFloodOfSetRequestsKeepsABoundedHistory)
{
    constexpr int Port = 20135;
    DiscoveryResponder responder({});
    std::string error;
    ASSERT_TRUE(responder.Start("127.0.0.1", Port, &error)) << error;
    ASSERT_TRUE(SocketsLibraryStart());
    const int finder = OpenSocket(SOCK_DGRAM);
    ASSERT_GE(finder, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(Port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

    // Datagrams of 1,024 bytes, numbered in their last four; sent in groups,
    // each group until its last one is seen (a loopback queue may drop some).
    auto numbered = [](std::uint32_t n) {
        Datagram d(ReceiveLimit, 0);
        std::copy(std::begin(RequestMagic), std::end(RequestMagic), d.begin());
        d[4] = SetType;
        PutBe32(d.data() + RecordOffset, std::uint32_t(ReceiveLimit - RecordOffset));
        PutBe32(d.data() + ReceiveLimit - 4, n);
        return d;
    };
    auto newest = [&] {
        const auto sets = responder.Sets();
        return sets.empty() ? ~0u : GetBe32(sets.back().datagram.data() + ReceiveLimit - 4);
    };
    constexpr std::uint32_t Total = 3 * DiscoveryResponder::SetHistory;
    for (std::uint32_t n = 0; n < Total; ++n) {
        const Datagram d = numbered(n);
        ASSERT_TRUE(SendDatagram(finder, d.data(), d.size(), to));
        if (n % 64 != 63 && n != Total - 1)
            continue;
        for (int tries = 0; tries < 200 && newest() != n; ++tries) {
            SocketWait none{finder, POLLIN, 0};
            WaitOnSockets(&none, 1, 10);  // nothing comes here: a 10 ms pause per try
            if (tries % 20 == 19)
                SendDatagram(finder, d.data(), d.size(), to);
        }
        ASSERT_EQ(newest(), n);
    }
    const auto sets = responder.Sets();
    EXPECT_EQ(sets.size(), DiscoveryResponder::SetHistory);
    EXPECT_FALSE(sets.back().applied);
    CloseSocket(finder);
    SocketsLibraryStop();
    responder.Stop();
}

// A set request is taken only when its record lies inside the datagram with
// every field in it; the unit then still answers with a record the finder reads.
TEST(DiscoveryUnits, ASetRequestIsTakenOnlyWhole)
{
    UnitRecordSettings settings;
    DiscoveryResponder responder({{BuildUnitRecord(settings), "press 4"}});
    const struct {
        const char* what;
        std::uint32_t length;
        bool applied;
    } rows[] = {{"whole", 148, true}, {"Length past the datagram", 0xA0000, false}, {"Length under 118", 100, false}};
    for (const auto& row : rows) {
        Datagram set(RecordOffset + 148, 0);
        std::copy(std::begin(RequestMagic), std::end(RequestMagic), set.begin());
        set[4] = SetType;
        PutBe32(set.data() + RecordOffset, row.length);
        std::copy_n(settings.mac, 6, set.begin() + RecordOffset + 107);
        responder.Respond(set.data(), set.size());
        EXPECT_EQ(responder.Sets().back().applied, row.applied) << row.what;
        const Datagram search = SearchRequest();
        const auto replies = responder.Respond(search.data(), search.size());
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_TRUE(ReadUnitReply(replies[0].data(), replies[0].size(), {10, 0, 0, 1})) << row.what;
    }
}

}  // namespace
