#pragma once
// The command line of tessard-cli.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct CliOptions {
    int port = 502;
    bool withDate = false;
    bool pipeline = true;  // reads keep several requests in flight
    std::string address;
    std::string command;
    std::vector<std::string> args;  // the command's words as given
    std::int32_t start = 0;         // read's START
    std::int32_t count = 0;         // read's and last's COUNT
    std::int32_t seconds = 0;       // watch's SECONDS
    std::uint8_t sources = 0;       // sources' SourceSerial | SourceTcp
    std::optional<std::int64_t> findTime;  // find's DATETIME, local time, as an instant (ms since 1970 UTC)
};

struct ParsedCli {
    std::optional<CliOptions> options;
    std::string error;    // usage error, when options is empty and neither flag below is set
    bool help = false;
    bool version = false;
};

ParsedCli ParseCliOptions(int argc, const char* const* argv);

// The help text, made from the option table.
std::string CliHelp();

// The table's option names ("--port") and commands, for checking the man
// page and the completion against it.
std::vector<std::string> CliOptionNames();
std::vector<std::string> CliCommandNames();
