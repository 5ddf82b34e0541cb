#include "tests/support/private_lan.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <net/if.h>
#include <sched.h>
#include <stdexcept>
#include <unistd.h>

namespace {

void Run(const std::string& command)
{
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
        throw std::runtime_error("private LAN: failed: " + command);
}

}  // namespace

bool PrivateLan::EnterOwnNamespace(std::string* error)
{
    if (unshare(CLONE_NEWNET) != 0) {
        if (error)
            *error = std::string("unshare(CLONE_NEWNET): ") + std::strerror(errno);
        return false;
    }
    if (std::system("ip link set lo up") != 0) {
        if (error)
            *error = "ip link set lo up failed";
        return false;
    }
    return true;
}

void PrivateLan::EnterOwnNamespaceOrExit()
{
    std::string error;
    if (!EnterOwnNamespace(&error)) {
        std::fprintf(stderr, "cannot make a private network namespace: %s\n", error.c_str());
        std::exit(1);
    }
}

PrivateLan::PrivateLan(int lans) : lans_(lans)
{
    for (int lan = 0; lan < lans; ++lan) {
        const std::string bridge = BridgeName(lan);
        Run("ip link add " + bridge + " type bridge");
        Run("ip addr add 10." + std::to_string(77 + lan) + ".0.1/16 dev " + bridge);
        Run("ip link set " + bridge + " up");
    }
    // The routing table picks the first LAN for a broadcast.
    Run("ip route add default dev lan0");
}

PrivateLan::~PrivateLan()
{
    units_.clear();  // ends each unitsim; its namespace and veth go with it
    for (int lan = 0; lan < lans_; ++lan) {
        // A bridge already gone is as good as one deleted.
        const int deleted = std::system(("ip link del " + BridgeName(lan) + " >/dev/null 2>&1").c_str());
        (void)deleted;
    }
}

std::string PrivateLan::BridgeName(int lan)
{
    return "lan" + std::to_string(lan);
}

unsigned PrivateLan::InterfaceIndex(int lan)
{
    return if_nametoindex(BridgeName(lan).c_str());
}

void PrivateLan::SetUp(int lan, bool up)
{
    Run("ip link set " + BridgeName(lan) + (up ? " up" : " down"));
}

BackgroundProgram& PrivateLan::AddUnit(const std::string& address, const std::vector<std::string>& args, int lan,
                                       int alsoOnLan)
{
    // The unit's namespace is made by unshare; a script inside waits for its
    // ends of the veth pairs, sets them up, then becomes unitsim. On a second
    // LAN the unit answers under the same address: a /32 there, and that
    // LAN's subnet routed out of it.
    const bool twice = alsoOnLan >= 0;
    std::string command =
        "echo unit-namespace-made; for i in $(seq 100); do ip link show " + std::string(twice ? "eth1" : "eth0") +
        " >/dev/null 2>&1 && break; sleep 0.05; done; "
        "ip link set lo up && ip link set eth0 up && ip addr add " + address + "/16 dev eth0 && "
        "ip route add default dev eth0 && ";
    if (twice)
        command += "ip link set eth1 up && ip addr add " + address + "/32 dev eth1 && ip route add 10." +
                   std::to_string(77 + alsoOnLan) + ".0.0/16 dev eth1 src " + address + " && ";
    command += "echo unit-namespace-ready && exec " + ProgramPath("unitsim") +
               " --discovery --no-log-server --exit-after 300";
    for (const std::string& a : args)
        command += " '" + a + "'";
    units_.push_back(std::make_unique<BackgroundProgram>(
        std::vector<std::string>{"/usr/bin/unshare", "-n", "--", "/bin/sh", "-c", command}));
    BackgroundProgram& unit = *units_.back();
    if (unit.WaitForLine("unit-namespace-made").empty())
        throw std::runtime_error("private LAN: no namespace for the unit at " + address);
    const std::pair<int, const char*> links[] = {{lan, "eth0"}, {alsoOnLan, "eth1"}};
    for (const auto& [onLan, inside] : links) {
        if (onLan < 0)
            continue;
        const std::string link = "vu" + std::to_string(nextLink_++);
        Run("ip link add " + link + " type veth peer name " + inside + " netns " + std::to_string(unit.Pid()));
        Run("ip link set " + link + " master " + BridgeName(onLan) + " up");
    }
    if (unit.WaitForLine("unitsim discovery on").empty())
        throw std::runtime_error("private LAN: unit at " + address + " did not start: " + unit.Output());
    return unit;
}
