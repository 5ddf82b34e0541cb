#include "logger/cli/cli_options.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>

#include "common/date_time_value.h"
#include "common/zone_time.h"
#include "common/platform/sockets.h"

const char* const CliUsage = R"(Usage: tessard-cli [--port PORT] [--date] [--no-pipeline] ADDRESS COMMAND [ARGS]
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
                      locale of LC_ALL, LC_TIME or LANG (on Windows, in
                      the regional settings)
  --no-pipeline       read records one request at a time; by default a
                      read keeps up to 32 in flight on a unit that answers
                      them in order, for links with long round trips
  --help, --version
Exit status: 0 success, 1 unit unreachable or a command failed, 2 usage error,
130 a read stopped with Ctrl-C.
)";

std::string ShownArgument(const std::string& text)
{
    constexpr std::size_t MaxShown = 40;
    std::string shown = "\"";
    for (std::size_t i = 0; i < text.size() && i < MaxShown; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        shown += c < 0x20 || c == 0x7F ? '?' : char(c);
    }
    return shown + (text.size() > MaxShown ? "...\"" : "\"");
}

std::optional<int> ParseInt32(const std::string& text)
{
    // The whole text is the number: no blanks before it either.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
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
        } else if (arg == "--no-pipeline") {
            o.pipeline = false;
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

    // Everything is checked before anything is sent to the unit.
    in_addr address{};
    if (inet_pton(AF_INET, o.address.c_str(), &address) != 1) {
        parsed.error = ShownArgument(o.address) + " is not a dotted IPv4 address";
        return parsed;
    }
    // Arguments each command takes: {min, max}.
    static const std::map<std::string, std::pair<std::size_t, std::size_t>> arity = {
        {"identify", {0, 0}}, {"status", {0, 0}}, {"read", {2, 2}}, {"last", {1, 1}},
        {"watch", {1, 1}},    {"find", {1, 2}},   {"reset", {0, 0}}, {"sources", {0, 2}},
    };
    const auto known = arity.find(o.command);
    if (known == arity.end()) {
        parsed.error = "unknown command " + ShownArgument(o.command);
        return parsed;
    }
    if (o.args.size() < known->second.first || o.args.size() > known->second.second) {
        parsed.error = "wrong number of arguments for " + o.command;
        return parsed;
    }
    const bool numeric = o.command == "read" || o.command == "last" || o.command == "watch";
    for (std::size_t i = 0; i < o.args.size(); ++i) {
        const auto number = numeric ? ParseInt32(o.args[i]) : std::nullopt;
        if (numeric && !number) {
            parsed.error = o.command + ": " + ShownArgument(o.args[i]) + " is not a whole number";
            return parsed;
        }
        // Every number but read's START is a count or a time, never negative.
        const bool isStart = o.command == "read" && i == 0;
        if (numeric && !isStart && *number < 0) {
            parsed.error = o.command + ": " + ShownArgument(o.args[i]) + " is negative";
            return parsed;
        }
        if (o.command == "sources" && o.args[i] != "serial" && o.args[i] != "tcp") {
            parsed.error = "sources takes only serial and tcp";
            return parsed;
        }
    }
    if (o.command == "find") {
        const std::string when = o.args.size() == 2 ? o.args[0] + " " + o.args[1] : o.args[0];
        const auto civil = ParseCivilDateTime(when);
        if (!civil) {
            parsed.error = "find: " + ShownArgument(when) + " is not a local time YYYY-MM-DD HH:MM:SS";
            return parsed;
        }
        const LocalMoment moment = InstantFromLocal(*civil, LocalZone());
        if (moment.kind != LocalMomentKind::Valid) {
            parsed.error = "find: " + ShownArgument(when) + " does not exist here: the clocks skip it";
            return parsed;
        }
        o.findTime = moment.instantMs;
    }
    parsed.options = o;
    return parsed;
}
