#pragma once
// The command line of the unitsim program.

#include <optional>
#include <string>

#include "unitsim/discovery_responder.h"
#include "unitsim/fault_plan.h"
#include "unitsim/unit_log.h"

struct UnitsimOptions {
    std::string listen = "127.0.0.1";
    int port = 502;
    std::string name = "UNITSIM";
    UnitLogSettings log;
    std::string scriptPath;
    FaultPlan faults;
    bool trace = false;
    bool logServer = true;           // the TCP log server
    bool discovery = false;          // the UDP discovery responder
    bool ignoreSets = false;         // hear set requests, apply none
    bool takeOtherValues = false;    // apply a set with other values than asked
    int silentAfterSetMs = 0;        // answer no search this long after a set
    std::string discoveryAddress = "0.0.0.0";
    int discoveryPort = 20034;
    int units = 1;
    UnitRecordSettings record;       // of the first unit; later units count up IP and MAC
    std::string description = "KV19 unit";
    ReplyFault replyFault = ReplyFault::None;
    double exitAfterSeconds = 0;  // 0 = until SIGINT or SIGTERM
    bool help = false;
    bool version = false;
};

struct ParsedOptions {
    std::optional<UnitsimOptions> options;
    std::string error;
};

ParsedOptions ParseUnitsimOptions(int argc, const char* const* argv);

// The simulated units the discovery responder answers as.
std::vector<SimulatedUnit> DiscoveryUnits(const UnitsimOptions& options);
// The help text, made from the option table.
std::string UnitsimHelp();
// The table's option names ("--port"), for checking the man page and the
// completion against it.
std::vector<std::string> UnitsimOptionNames();
