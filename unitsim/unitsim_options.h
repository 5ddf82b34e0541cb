#pragma once
// The command line of the unitsim program.

#include <optional>
#include <string>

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
    double exitAfterSeconds = 0;  // 0 = until SIGINT or SIGTERM
    bool help = false;
    bool version = false;
};

struct ParsedOptions {
    std::optional<UnitsimOptions> options;
    std::string error;
};

ParsedOptions ParseUnitsimOptions(int argc, const char* const* argv);
extern const char* const UnitsimHelp;
