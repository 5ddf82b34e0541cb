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
    std::vector<std::string> args;
    std::optional<std::int64_t> findTime;  // find's DATETIME, local time, as an instant (ms since 1970 UTC)
};

struct ParsedCli {
    std::optional<CliOptions> options;
    std::string error;    // usage error, when options is empty and neither flag below is set
    bool help = false;
    bool version = false;
};

ParsedCli ParseCliOptions(int argc, const char* const* argv);

// An argument as an error message shows it: quoted, control characters as
// '?', at most 40 characters of it.
std::string ShownArgument(const std::string& text);

// A decimal signed 32-bit number, the whole text.
std::optional<int> ParseInt32(const std::string& text);

extern const char* const CliUsage;
