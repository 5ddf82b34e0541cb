#include "unitsim/unitsim_options.h"

#include <cstdlib>
#include <cerrno>

const char* const UnitsimHelp = R"(Usage: unitsim [OPTIONS]

A simulated unit: answers the logger's command set over the Modbus/TCP
function-23 tunnel (identify, status, last command, next record, set read
pointer, find by time, reset counters, set logging sources), with a cyclic log
of records, a CPU tick clock and generated serial and TCP traffic.

Log numbering: read index k is the k-th most recent record; each next record
moves one record toward the newest; past the newest the reply is empty.
Find by time answers the index of the newest record logged at or before the
given tick count, 0 when there is none.

Options:
  --listen ADDRESS       IPv4 address to listen on (default 127.0.0.1)
  --port PORT            TCP port (default 502; 0 picks a free port)
  --name TEXT            identification text (default UNITSIM)
  --tick-period MS       milliseconds per CPU tick (default 10)
  --start-ticks N        CPU ticks at start, e.g. near 4294967295 to test a wrap
  --mark-ticks N         CPU ticks of the last counter reset (default 0)
  --buffer-size N        cyclic buffer size in bytes of record data (default 500001)
  --sources N            logging sources at start, 0..3: bit 0 serial, bit 1 TCP (default 3)
  --rate N               generated commands per second on each interface (default 10, 0 = none);
                         a command is logged while its interface's source is on
  --seed N               seed of the traffic generator (default 1)
  --script FILE          log the records of FILE at start, one per line:
                           kind,command,address,tickTime,written bytes,read bytes
                         e.g. "2,7,1,1000,3 200,0"; '#' starts a comment line
  --fault MODE           misbehave on purpose:
                           delay      reply after --delay-ms (default 1500)
                           close      close the connection instead of replying
                           exception  a 9-byte Modbus exception reply (code 0x97)
                           short      only the first 8 bytes of the reply
                           split      the reply in --split-parts sends (default 3),
                                      --split-pause-ms apart (default 100)
                           overlong   a payload length byte 10 more than the bytes sent
                           garbage    16 random bytes instead of the reply
  --fault-first N        first request on a connection that gets the fault (default 1)
  --fault-count N        number of requests that get it (default 0: all from the first on)
  --delay-ms N, --split-parts N, --split-pause-ms N   as above
  --trace                print every request received on stdout
  --exit-after SECONDS   stop by itself after SECONDS (default: run until SIGINT or SIGTERM)
  --help                 this text
  --version              the version

On start it prints "unitsim listening on ADDRESS:PORT".
)";

namespace {

bool ToLong(const char* text, long long min, long long max, long long& out)
{
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < min || value > max)
        return false;
    out = value;
    return true;
}

bool ToDouble(const char* text, double min, double max, double& out)
{
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(value >= min && value <= max))
        return false;
    out = value;
    return true;
}

}  // namespace

ParsedOptions ParseUnitsimOptions(int argc, const char* const* argv)
{
    UnitsimOptions o;
    o.log.rate = 10;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool flag = arg == "--help" || arg == "--version" || arg == "--trace";
        if (!flag && i + 1 >= argc)
            return {std::nullopt, arg + " needs a value"};
        const char* value = flag ? "" : argv[++i];
        long long n = 0;
        double d = 0;
        bool ok = true;
        if (arg == "--help") o.help = true;
        else if (arg == "--version") o.version = true;
        else if (arg == "--trace") o.trace = true;
        else if (arg == "--listen") o.listen = value;
        else if (arg == "--port") ok = ToLong(value, 0, 65535, n), o.port = int(n);
        else if (arg == "--name") o.name = value;
        else if (arg == "--tick-period") ok = ToLong(value, 0, 0xFFFFFFFF, n), o.log.tickPeriod = std::uint32_t(n);
        else if (arg == "--start-ticks") ok = ToLong(value, 0, 0xFFFFFFFF, n), o.log.startTicks = std::uint32_t(n);
        else if (arg == "--mark-ticks") ok = ToLong(value, 0, 0xFFFFFFFF, n), o.log.markTicks = std::uint32_t(n);
        else if (arg == "--buffer-size") ok = ToLong(value, 0, 0xFFFFFFFF, n), o.log.bufferSize = std::uint32_t(n);
        else if (arg == "--sources") ok = ToLong(value, 0, 255, n), o.log.sources = std::uint8_t(n);
        else if (arg == "--rate") ok = ToDouble(value, 0, 100000, d), o.log.rate = d;
        else if (arg == "--seed") ok = ToLong(value, 0, 0x7FFFFFFFFFFFFFFF, n), o.log.seed = std::uint64_t(n);
        else if (arg == "--script") o.scriptPath = value;
        else if (arg == "--fault") {
            const auto mode = ParseFaultMode(value);
            ok = mode.has_value();
            if (mode)
                o.faults.mode = *mode;
        }
        else if (arg == "--fault-first") ok = ToLong(value, 1, 1 << 30, n), o.faults.firstRequest = int(n);
        else if (arg == "--fault-count") ok = ToLong(value, 0, 1 << 30, n), o.faults.count = int(n);
        else if (arg == "--delay-ms") ok = ToLong(value, 0, 60000, n), o.faults.delayMs = int(n);
        else if (arg == "--split-parts") ok = ToLong(value, 2, 64, n), o.faults.splitParts = int(n);
        else if (arg == "--split-pause-ms") ok = ToLong(value, 0, 10000, n), o.faults.splitPauseMs = int(n);
        else if (arg == "--exit-after") ok = ToDouble(value, 0, 1e7, d), o.exitAfterSeconds = d;
        else return {std::nullopt, "unknown option " + arg};
        if (!ok)
            return {std::nullopt, "bad value for " + arg + ": " + value};
    }
    return {o, ""};
}
