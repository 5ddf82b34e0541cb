#pragma once
// Units as a set meets them on a commissioning job, one table for the
// window's tests and cavrel-cli's alike. Each row starts its units on a
// private LAN of three networks; the set gives the unit with SetMac on lan0
// the DNS server SetDns, and both tools must say what became of it.

#include <string>
#include <vector>

struct SetCheckUnit {
    std::string address;
    std::vector<std::string> args;
    int lan = 0;
};

struct SetCheckRow {
    const char* unit;
    std::vector<SetCheckUnit> units;  // each also gets --mac SetMac, unless its args name one, and --trace
    std::vector<int> setsHeard;       // by each unit, after the set
    // cavrel-cli set SetMac --dns SetDns, with these arguments after them
    std::vector<std::string> cliArgs;
    int cliExit = 0;
    std::string cliErr;  // its standard error, whole
    // the window, after Set-->
    std::string windowSays;
    std::vector<const char*> marked;  // the fields marked, by object name
};

constexpr const char* SetMac = "02:00:5E:00:00:31";
constexpr const char* SetMacShown = "02-00-5E-00-00-31";
constexpr const char* SetDns = "10.77.0.50";

inline std::vector<SetCheckRow> SetCheckRows()
{
    const std::string unit = "The unit 02-00-5E-00-00-31 ";
    const std::string differ = "\n\nThe fields show what the unit reports; those that differ are marked.";
    const std::string cliOther = "cavrel-cli: the unit with MAC 02:00:5E:00:00:31 did not take the settings within 5000 ms\n";
    return {
        {"takes the set", {{"10.77.0.31", {"--unit-ip", "10.77.0.31"}}}, {1}, {}, 0, "",
         unit + "took the settings.", {}},
        {"ignores it", {{"10.77.0.31", {"--unit-ip", "10.77.0.31", "--ignore-sets"}}}, {1}, {}, 1,
         "cavrel-cli: dns: 10.77.0.50 asked, the unit reports 0.0.0.0\n" + cliOther,
         unit + "reports other values than were set:\n\nDNS: 10.77.0.50 asked, the unit reports 0.0.0.0" + differ,
         {"dns"}},
        {"takes other values", {{"10.77.0.31", {"--unit-ip", "10.77.0.31", "--take-other-values"}}}, {1}, {}, 1,
         "cavrel-cli: ip: 10.77.0.31 asked, the unit reports 10.77.0.32\n"
         "cavrel-cli: mask: 255.255.255.0 asked, the unit reports 255.255.0.0\n" + cliOther,
         unit + "reports other values than were set:\n\nIP: 10.77.0.31 asked, the unit reports 10.77.0.32\n"
                "Network Mask: 255.255.255.0 asked, the unit reports 255.255.0.0" + differ,
         {"ipAddress", "networkMask"}},
        {"reboots silently for 4.5 s", {{"10.77.0.31", {"--unit-ip", "10.77.0.31", "--silent-after-set", "4500"}}},
         {1}, {}, 0, "", unit + "took the settings.", {}},
        {"shares its MAC with another unit on one network",
         {{"10.77.0.31", {"--unit-ip", "10.77.0.31"}}, {"10.77.0.33", {"--unit-ip", "10.77.0.33"}}}, {0, 0}, {}, 1,
         "cavrel-cli: units of one MAC 02:00:5E:00:00:31 answered with different settings on lan0 10.77.0.1/16: a "
         "set would reach them all\n",
         "Units of one MAC 02:00:5E:00:00:31 answered with different settings on lan0 10.77.0.1/16: a set would "
         "reach them all.",
         {}},
        {"has its MAC on another network too",
         {{"10.77.0.31", {"--unit-ip", "10.77.0.31"}}, {"10.78.0.31", {"--unit-ip", "10.78.0.31"}, 1}}, {1, 0},
         {"--interface", "lan0"}, 0, "", unit + "took the settings.", {}},
    };
}
