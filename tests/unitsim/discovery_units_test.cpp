// What `unitsim --discovery` sends is what the finder reads as the user
// meant, or the options are refused with a reason.

#include <gtest/gtest.h>

#include "finder/discovery/discovery_format.h"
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
        {"0", "", ""},
    };
    for (const auto& row : rows) {
        const ParsedOptions parsed = Parse({"--tail-length", row.tail, "--description", row.description});
        ASSERT_TRUE(parsed.options) << parsed.error;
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

}  // namespace
