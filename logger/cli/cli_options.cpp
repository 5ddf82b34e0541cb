#include "logger/cli/cli_options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>

const char* const CliUsage = R"(Usage: tessard-cli [--port PORT] [--date] ADDRESS COMMAND [ARGS]
  identify            print the unit's name
  status              print the status panel, one "Label: value" line per field
  read START COUNT    read COUNT records from position START (counted back from the newest)
  last COUNT          read the last COUNT records
  watch SECONDS       show the unit's last command live for SECONDS
  find DATETIME       find the record before a local time "YYYY-MM-DD HH:MM:SS"
  reset               reset the unit's counters
  sources [serial] [tcp]   switch logging: the named sources on, the others off
Options:
  --port PORT         TCP port of the unit (default 502)
  --date              add the date/time column to record lines, in the
                      locale of LC_ALL, LC_TIME or LANG
  --help, --version
Exit status: 0 success, 1 unit unreachable or a command failed, 2 usage error,
130 a read stopped with Ctrl-C.
)";

std::optional<int> ParseInt32(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < INT_MIN || value > INT_MAX)
        return std::nullopt;
    return int(value);
}

ParsedCli ParseCliOptions(int argc, const char* const* argv)
{
    ParsedCli parsed;
    CliOptions o;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            parsed.help = true;
            return parsed;
        }
        if (arg == "--version") {
            parsed.version = true;
            return parsed;
        }
        if (arg == "--date") {
            o.withDate = true;
        } else if (arg == "--port") {
            const auto port = i + 1 < argc ? ParseInt32(argv[++i]) : std::nullopt;
            if (!port || *port < 1 || *port > 65535) {
                parsed.error = "--port needs a port number from 1 to 65535";
                return parsed;
            }
            o.port = *port;
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() < 2) {
        parsed.error = "an address and a command are needed";
        return parsed;
    }
    o.address = positional[0];
    o.command = positional[1];
    o.args.assign(positional.begin() + 2, positional.end());

    // Arguments each command takes: {min, max}.
    static const std::map<std::string, std::pair<std::size_t, std::size_t>> arity = {
        {"identify", {0, 0}}, {"status", {0, 0}}, {"read", {2, 2}}, {"last", {1, 1}},
        {"watch", {1, 1}},    {"find", {1, 2}},   {"reset", {0, 0}}, {"sources", {0, 2}},
    };
    const auto known = arity.find(o.command);
    if (known == arity.end()) {
        parsed.error = "unknown command " + o.command;
        return parsed;
    }
    if (o.args.size() < known->second.first || o.args.size() > known->second.second) {
        parsed.error = "wrong number of arguments for " + o.command;
        return parsed;
    }
    for (std::size_t i = 0; i < o.args.size(); ++i) {
        const bool numeric = o.command == "read" || o.command == "last" || o.command == "watch";
        if (numeric && !ParseInt32(o.args[i])) {
            parsed.error = o.command + ": " + o.args[i] + " is not a whole number";
            return parsed;
        }
        if (o.command == "sources" && o.args[i] != "serial" && o.args[i] != "tcp") {
            parsed.error = "sources takes only serial and tcp";
            return parsed;
        }
    }
    parsed.options = o;
    return parsed;
}
