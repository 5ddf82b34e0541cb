// cavrel-cli's set, as a library: the unit found, set and checked again, in
// a network namespace of the test's own with simulated units on a private LAN.

#include <gtest/gtest.h>

#include "finder/cli/unit_set.h"
#include "finder/core/settings_conversions.h"
#include "tests/support/private_lan.h"

namespace {

// Parses a command line the test expects to be right. args is taken by value because the program's
// name is put in front of it. A refused line fails the test with the parser's message, and the
// default options let the caller go on.
CavrelCliOptions Options(std::vector<const char*> args)
{
    args.insert(args.begin(), "cavrel-cli");
    const ParsedCavrelCli parsed = ParseCavrelCliOptions(int(args.size()), args.data());
    EXPECT_TRUE(parsed.options) << parsed.error;
    return parsed.options.value_or(CavrelCliOptions{});
}

TEST(UnitSet, TakenNotTakenAndAbsent)
{
    std::string error;
    // Must come before the LAN, the units and the endpoint, so that they are all made inside the
    // namespace and not on the machine's own network.
    ASSERT_TRUE(PrivateLan::EnterOwnNamespace(&error)) << error;
    PrivateLan lan;
    lan.AddUnit("10.77.0.22", {"--mac", "02:00:5E:00:00:22"});
    lan.AddUnit("10.77.0.23", {"--mac", "02:00:5E:00:00:23", "--ignore-sets"});
    DiscoveryEndpoint endpoint;
    ASSERT_TRUE(endpoint.IsOpen()) << endpoint.Failure();

    const CavrelCliOptions taken = Options({"set", "02:00:5E:00:00:22", "--dns", "10.77.0.1"});
    SetOutcome outcome = SetAndVerify(endpoint, taken);
    EXPECT_EQ(outcome.end, SetEnd::Taken) << SetProblemText(outcome, taken);
    // Both records are read below, so the test stops here if either is missing.
    ASSERT_TRUE(outcome.before && outcome.after);
    EXPECT_EQ(DottedAddress(outcome.before->Dns()), "0.0.0.0");
    EXPECT_EQ(DottedAddress(outcome.after->Dns()), "10.77.0.1");
    EXPECT_EQ(SetProblemText(outcome, taken), "");

    // This unit answers searches but ignores sets, so the whole verify wait passes before the
    // outcome is known; 1000 ms keeps the test short.
    const CavrelCliOptions ignored =
        Options({"set", "02:00:5E:00:00:23", "--dns", "10.77.0.1", "--verify-wait", "1000", "--wait", "300"});
    outcome = SetAndVerify(endpoint, ignored);
    EXPECT_EQ(outcome.end, SetEnd::NotTaken);
    EXPECT_EQ(outcome.notTaken, std::vector<std::string>{"dns: 10.77.0.1 asked, the unit reports 0.0.0.0"});
    // The text names the verify wait of 1000 ms, not the search's 300.
    EXPECT_EQ(SetProblemText(outcome, ignored),
              "the unit with MAC 02:00:5E:00:00:23 did not take the settings within 1000 ms");

    // No unit has this MAC, so the set ends with the search, and the text names --wait instead.
    const CavrelCliOptions absent = Options({"set", "02:00:5E:00:00:99", "--dns", "10.77.0.1", "--wait", "300"});
    outcome = SetAndVerify(endpoint, absent);
    EXPECT_EQ(outcome.end, SetEnd::NoUnit);
    EXPECT_FALSE(outcome.before) << "nothing was sent";
    EXPECT_EQ(SetProblemText(outcome, absent), "no unit with MAC 02:00:5E:00:00:99 answered within 300 ms");
}

}  // namespace
