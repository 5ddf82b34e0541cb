#include "tests/support/private_lan.h"

#include <cstdlib>
#include <cstring>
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

PrivateLan::PrivateLan()
{
    Run("ip link add lan0 type bridge");
    Run(std::string("ip addr add ") + FinderAddress + "/16 dev lan0");
    Run("ip link set lan0 up");
    // Broadcasts to 255.255.255.255 leave by the default route: the bridge.
    Run("ip route add default dev lan0");
}

PrivateLan::~PrivateLan()
{
    units_.clear();  // ends each unitsim; its namespace and veth go with it
    std::system("ip link del lan0 >/dev/null 2>&1");
}

BackgroundProgram& PrivateLan::AddUnit(const std::string& address, const std::vector<std::string>& args)
{
    const std::string link = "vu" + std::to_string(nextLink_++);
    // The unit's namespace is made by unshare; a script inside waits for its
    // end of the veth pair, sets it up, then becomes unitsim.
    std::string command =
        "echo unit-namespace-made; for i in $(seq 100); do ip link show eth0 >/dev/null 2>&1 && break; sleep 0.05; done; "
        "ip link set lo up && ip link set eth0 up && ip addr add " + address + "/16 dev eth0 && "
        "ip route add default dev eth0 && echo unit-namespace-ready && exec " + ProgramPath("unitsim") +
        " --discovery --no-log-server --exit-after 300";
    for (const std::string& a : args)
        command += " '" + a + "'";
    units_.push_back(std::make_unique<BackgroundProgram>(
        std::vector<std::string>{"/usr/bin/unshare", "-n", "--", "/bin/sh", "-c", command}));
    BackgroundProgram& unit = *units_.back();
    if (unit.WaitForLine("unit-namespace-made").empty())
        throw std::runtime_error("private LAN: no namespace for the unit at " + address);
    Run("ip link add " + link + " type veth peer name eth0 netns " + std::to_string(unit.Pid()));
    Run("ip link set " + link + " master lan0 up");
    if (unit.WaitForLine("unitsim discovery on").empty())
        throw std::runtime_error("private LAN: unit at " + address + " did not start: " + unit.Output());
    return unit;
}
