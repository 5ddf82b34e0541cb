#pragma once
// The command line of cavrel-cli.

#include <optional>
#include <string>
#include <vector>

#include "finder/cli/unit_changes.h"
#include "finder/core/set_check.h"

enum class ListFormat { Text, Json, Csv };

struct CavrelCliOptions {
    std::string command;  // "list" or "set"
    ListFormat format = ListFormat::Text;
    int waitMs = 1000;                 // how long a search listens for replies
    int verifyWaitMs = SetCheckWaitMs;  // how long set looks for the new settings
    MacOctets mac{};           // set's unit
    std::string interfaceName; // set's network, when the unit answered on several (UTF-8)
    UnitChanges changes;
};

struct ParsedCavrelCli {
    std::optional<CavrelCliOptions> options;
    std::string error;  // a usage error, when options is empty and neither flag is set
    bool help = false;
    bool version = false;
};

ParsedCavrelCli ParseCavrelCliOptions(int argc, const char* const* argv);

// The help text, made from the option table.
std::string CavrelCliHelp();
// The table's option names and commands, for checking the man page and the
// completion against it.
std::vector<std::string> CavrelCliOptionNames();
std::vector<std::string> CavrelCliCommandNames();
