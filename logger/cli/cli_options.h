#pragma once
// The command line of tessard-cli.

#include <optional>
#include <string>
#include <vector>

struct CliOptions {
    int port = 502;
    bool withDate = false;
    std::string address;
    std::string command;
    std::vector<std::string> args;
};

struct ParsedCli {
    std::optional<CliOptions> options;
    std::string error;    // usage error, when options is empty and neither flag below is set
    bool help = false;
    bool version = false;
};

ParsedCli ParseCliOptions(int argc, const char* const* argv);

// A decimal signed 32-bit number, the whole text.
std::optional<int> ParseInt32(const std::string& text);

extern const char* const CliUsage;
