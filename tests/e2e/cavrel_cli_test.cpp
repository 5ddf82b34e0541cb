// cavrel-cli as scripts run it: the real program, on three networks of the
// test's own namespace, against simulated units.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/private_lan.h"
#include "tests/support/process.h"
#include "tests/support/set_check_units.h"
#include "tests/support/udp_endpoint.h"

namespace {

class CavrelCli : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string error;
        ASSERT_TRUE(PrivateLan::EnterOwnNamespace(&error)) << error;
    }
    void SetUp() override { lan = std::make_unique<PrivateLan>(3); }

    static ProcessResult Run(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv{"cavrel-cli"};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProgram(argv);
    }
    // The set requests a unit started with --trace has heard so far.
    static int SetsHeard(BackgroundProgram& unit)
    {
        unit.ReadAvailable(100);
        int sets = 0;
        for (const std::string& line : SplitLines(unit.Output()))
            sets += line.rfind("set request of", 0) == 0;
        return sets;
    }

    std::unique_ptr<PrivateLan> lan;
};

// A unit with its own address, one in the DHCP form with 8-bit and control
// bytes in its description, and one whose reply is malformed (skipped, as
// the window skips it): each form lists the first two.
TEST_F(CavrelCli, ListsTheUnitsAsTextJsonAndCsv)
{
    lan->AddUnit("10.77.0.21", {"--unit-ip", "10.77.0.21", "--mac", "02:00:5E:00:00:21", "--description",
                                "Press \"A\", line 1"}, 0);
    lan->AddUnit("10.78.0.22", {"--mac", "02:00:5E:00:00:22", "--description", "caf\xE9\x01"}, 1);
    lan->AddUnit("10.79.0.23", {"--unit-ip", "10.79.0.23", "--mac", "02:00:5E:00:00:23", "--reply-fault",
                                "length-past"}, 2);
    const struct {
        std::vector<std::string> args;
        std::string out;
    } rows[] = {
        {{"list"},
         "MAC                IP                         MASK           GATEWAY  NETWORK            DESCRIPTION\n"
         "02:00:5E:00:00:21  10.77.0.21                 255.255.255.0  0.0.0.0  lan0 10.77.0.1/16  Press \"A\", line 1\n"
         "02:00:5E:00:00:22  0.0.0.0 (DHCP 10.78.0.22)  255.255.255.0  0.0.0.0  lan1 10.78.0.1/16  caf\xC3\xA9\\x01\n"},
        {{"list", "--json"},
         "[\n"
         "  {\"mac\": \"02:00:5E:00:00:21\", \"ip\": \"10.77.0.21\", \"mask\": \"255.255.255.0\", \"gateway\": "
         "\"0.0.0.0\", \"dns\": \"0.0.0.0\", \"baud\": 115200, \"tftp_server\": \"0.0.0.0\", \"tftp_file\": "
         "\"kv19.bin\", \"trap_mode\": 0, \"boot_delay\": 3, \"boot_to_app\": 1, \"monitor_port\": 0, "
         "\"description\": \"Press \\\"A\\\", line 1\", \"sender\": \"10.77.0.21\", \"interface\": \"lan0\", "
         "\"dhcp_form\": false},\n"
         "  {\"mac\": \"02:00:5E:00:00:22\", \"ip\": \"0.0.0.0\", \"mask\": \"255.255.255.0\", \"gateway\": "
         "\"0.0.0.0\", \"dns\": \"0.0.0.0\", \"baud\": 115200, \"tftp_server\": \"0.0.0.0\", \"tftp_file\": "
         "\"kv19.bin\", \"trap_mode\": 0, \"boot_delay\": 3, \"boot_to_app\": 1, \"monitor_port\": 0, "
         "\"description\": \"caf\xC3\xA9\\\\x01\", \"sender\": \"10.78.0.22\", \"interface\": \"lan1\", "
         "\"dhcp_form\": true}\n"
         "]\n"},
        {{"list", "--csv", "--wait", "500"},
         "mac,ip,mask,gateway,dns,baud,tftp_server,tftp_file,trap_mode,boot_delay,boot_to_app,monitor_port,"
         "description,sender,interface,dhcp_form\n"
         "02:00:5E:00:00:21,10.77.0.21,255.255.255.0,0.0.0.0,0.0.0.0,115200,0.0.0.0,kv19.bin,0,3,1,0,"
         "\"Press \"\"A\"\", line 1\",10.77.0.21,lan0,false\n"
         "02:00:5E:00:00:22,0.0.0.0,255.255.255.0,0.0.0.0,0.0.0.0,115200,0.0.0.0,kv19.bin,0,3,1,0,"
         "caf\xC3\xA9\\x01,10.78.0.22,lan1,true\n"},
    };
    for (const auto& row : rows) {
        const ProcessResult r = Run(row.args);
        EXPECT_EQ(r.exitCode, 0) << row.args.back() << r.err;
        EXPECT_EQ(r.out, row.out) << row.args.back();
        EXPECT_EQ(r.err, "") << row.args.back();
    }
}

// Every datagram taken in goes to 127.0.0.1:20035 with its sender's address
// appended, as the window relays it: the unit's reply, the search coming back
// on each network, and a malformed reply too.
TEST_F(CavrelCli, EveryDatagramIsRelayed)
{
    lan->AddUnit("10.77.0.21", {"--unit-ip", "10.77.0.21", "--mac", "02:00:5E:00:00:21"}, 0);
    lan->AddUnit("10.78.0.22", {"--mac", "02:00:5E:00:00:22", "--reply-fault", "length-past"}, 1);
    UdpEndpoint relay("127.0.0.1", 20035);
    const ProcessResult r = Run({"list", "--wait", "300"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    int replies = 0, searches = 0;
    bool malformed = false;
    for (const std::vector<std::uint8_t>& d : relay.Collect()) {
        ASSERT_GT(d.size(), 4u);
        const std::string head(d.begin(), d.begin() + 5);
        const std::vector<std::uint8_t> sender(d.end() - 4, d.end());
        if (head.rfind("KOVA", 0) == 0 && sender == std::vector<std::uint8_t>{10, 77, 0, 21}) {
            ++replies;
            EXPECT_EQ(d[5 + 107 + 5], 0x21) << "the reply itself, then its sender";
        }
        malformed = malformed || (head.rfind("KOVA", 0) == 0 && sender == std::vector<std::uint8_t>{10, 78, 0, 22});
        searches += head == "ZEPHR" && d.size() == 153 + 4;
    }
    EXPECT_EQ(replies, 1);
    EXPECT_TRUE(malformed) << "relayed although it lists nothing";
    EXPECT_EQ(searches, 3) << "its own search, back from each of the three networks";
}

TEST_F(CavrelCli, NoUnitAndAPortInUseAreSaid)
{
    const ProcessResult none = Run({"list", "--wait", "200", "--json"});
    EXPECT_EQ(none.exitCode, 3);
    EXPECT_EQ(none.out, "[]\n");
    EXPECT_EQ(none.err, "cavrel-cli: no unit answered within 200 ms\n");

    UdpEndpoint holder("0.0.0.0", 20034);  // a finder already running
    const ProcessResult held = Run({"list"});
    EXPECT_EQ(held.exitCode, 1);
    EXPECT_EQ(held.err, "cavrel-cli: UDP port 20034 is in use (is cavrel running?)\n");
    EXPECT_EQ(held.out, "");
}

// A set goes out where the unit answered, and is done when the unit answers
// with the new values.
TEST_F(CavrelCli, ASetIsCheckedAgainstWhatTheUnitThenReports)
{
    BackgroundProgram& target = lan->AddUnit("10.78.0.22", {"--mac", "02:00:5E:00:00:22", "--trace"}, 1);
    BackgroundProgram& other = lan->AddUnit("10.77.0.21", {"--mac", "02:00:5E:00:00:21", "--trace"}, 0);
    const ProcessResult r = Run({"set", "02-00-5e-00-00-22", "--ip", "10.78.0.50", "--trap-mode", "quiet-reboot"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("ip            0.0.0.0            10.78.0.50\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("trap_mode     0                  2\n"), std::string::npos) << r.out;
    EXPECT_EQ(SetsHeard(target), 1);
    EXPECT_EQ(SetsHeard(other), 0) << "nothing went to another network";
}

TEST_F(CavrelCli, ASetTheUnitDoesNotTakeFails)
{
    lan->AddUnit("10.78.0.22", {"--mac", "02:00:5E:00:00:22", "--ignore-sets"}, 1);
    const ProcessResult r = Run({"set", "02:00:5E:00:00:22", "--dns", "10.78.0.1", "--verify-wait", "1500",
                                 "--wait", "300"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("dns           0.0.0.0            0.0.0.0\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("cavrel-cli: dns: 10.78.0.1 asked, the unit reports 0.0.0.0\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("did not take the settings within 1500 ms"), std::string::npos) << r.err;

    const ProcessResult absent = Run({"set", "02:00:5E:00:00:99", "--dns", "10.78.0.1", "--wait", "300"});
    EXPECT_EQ(absent.exitCode, 3);
    EXPECT_EQ(absent.err, "cavrel-cli: no unit with MAC 02:00:5E:00:00:99 answered within 300 ms\n");
}

// Two units of one MAC on two networks (a factory default): a set names
// the network, and reaches only the unit there.
TEST_F(CavrelCli, OneMacOnTwoNetworksNeedsTheNetworkNamed)
{
    const std::vector<std::string> alike = {"--mac", "02:00:5E:00:00:50", "--trace"};
    BackgroundProgram& onLan1 = lan->AddUnit("10.78.0.50", alike, 1);
    BackgroundProgram& onLan2 = lan->AddUnit("10.79.0.50", alike, 2);
    const ProcessResult refused = Run({"set", "02:00:5E:00:00:50", "--boot-delay", "9", "--wait", "500"});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(refused.err, "cavrel-cli: the unit with MAC 02:00:5E:00:00:50 answered on lan1 10.78.0.1/16, "
                           "lan2 10.79.0.1/16: name one with --interface\n");
    EXPECT_EQ(SetsHeard(onLan1) + SetsHeard(onLan2), 0) << "nothing was sent";

    const ProcessResult set = Run({"set", "02:00:5E:00:00:50", "--boot-delay", "9", "--interface", "lan2"});
    EXPECT_EQ(set.exitCode, 0) << set.err;
    EXPECT_EQ(SetsHeard(onLan2), 1);
    EXPECT_EQ(SetsHeard(onLan1), 0);
}

// Each unit of the table, set by cavrel-cli: exit 0 only when the unit
// reports every field as sent, and one line on standard error for each
// field that differs, named or not.
TEST_F(CavrelCli, EverySetIsCheckedWhole)
{
    for (const SetCheckRow& row : SetCheckRows()) {
        lan.reset();
        lan = std::make_unique<PrivateLan>(3);
        std::vector<BackgroundProgram*> units;
        for (const SetCheckUnit& u : row.units) {
            std::vector<std::string> args = u.args;
            args.insert(args.end(), {"--mac", SetMac, "--trace"});
            units.push_back(&lan->AddUnit(u.address, args, u.lan));
        }
        std::vector<std::string> args{"set", SetMac, "--dns", SetDns};
        args.insert(args.end(), row.cliArgs.begin(), row.cliArgs.end());
        const ProcessResult r = Run(args);
        EXPECT_EQ(r.exitCode, row.cliExit) << row.unit << "\n" << r.err;
        EXPECT_EQ(r.err, row.cliErr) << row.unit;
        for (std::size_t i = 0; i < units.size(); ++i)
            EXPECT_EQ(SetsHeard(*units[i]), row.setsHeard[i]) << row.unit << ", unit " << i;
    }
}

}  // namespace
