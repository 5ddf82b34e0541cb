#include "unitsim/unitsim_options.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "finder/discovery/discovery_format.h"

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
                           reset      reset the connection instead of replying
                           silent     never reply
                           exception  a 9-byte Modbus exception reply (code 0x97)
                           short      only the first 8 bytes of the reply
                           split      the reply in --split-parts sends (default 3),
                                      --split-pause-ms apart (default 100)
                           overlong   a payload length byte 10 more than the bytes sent
                           garbage    16 random bytes instead of the reply, new
                                      ones every run
                           one-per-receive  take the first request of each receive
                                      and drop what else that receive returned
  --fault-first N        first request that gets the fault, counted over all
                         connections (default 1)
  --fault-count N        number of requests that get it (default 0: all from the first on)
  --delay-ms N, --split-parts N, --split-pause-ms N   as above
  --trace                print every request received on stdout
  --no-log-server        do not serve the log commands on TCP

Discovery (UDP): answers searches and applies set requests for its own MAC.
  --discovery            answer on UDP port 20034
  --discovery-address A  address to answer from (default 0.0.0.0: any); a unit
                         bound to one address still hears broadcast searches
  --discovery-port N     port (default 20034)
  --units N              answer as N units (default 1); each later unit's
                         IP address and MAC count up by one
  --unit-ip A.B.C.D      the first unit's own IpAddress field (default 0.0.0.0);
                         a unit answering from another address is shown as DHCP
  --mac XX:XX:XX:XX:XX:XX   the first unit's MAC (default 02:00:5E:00:00:01)
  --description TEXT     the reply's description (default "KV19 unit"; with
                         several units " N" is appended); it starts at reply
                         offset 153, inside a record longer than 148 bytes
  --tail-length N        bytes after the known fields (default 30: Length 148);
                         a reply, description included, must fit in 1024 bytes
  --baud N, --boot-delay N, --boot-to-app 0..255, --trap-mode N, --monitor-port N,
  --tftp-file NAME, --tftp-server A.B.C.D, --gateway A.B.C.D, --netmask A.B.C.D,
  --dns A.B.C.D          the record's other fields
  --reply-fault MODE     malformed replies: short, length-below, length-past,
                         oversize, empty, request
  --exit-after SECONDS   stop by itself after SECONDS (default: run until SIGINT or SIGTERM)
  --help                 this text
  --version              the version

On start it prints "unitsim listening on ADDRESS:PORT" and, with --discovery,
"unitsim discovery on ADDRESS:PORT".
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

bool ToAddress(const char* text, std::uint8_t* octets)
{
    unsigned a, b, c, d;
    char tail;
    if (std::sscanf(text, "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) != 4 || a > 255 || b > 255 || c > 255 || d > 255)
        return false;
    octets[0] = std::uint8_t(a), octets[1] = std::uint8_t(b), octets[2] = std::uint8_t(c), octets[3] = std::uint8_t(d);
    return true;
}

bool ToMac(const char* text, std::uint8_t* octets)
{
    unsigned m[6];
    char tail;
    if (std::sscanf(text, "%x:%x:%x:%x:%x:%x%c", &m[0], &m[1], &m[2], &m[3], &m[4], &m[5], &tail) != 6)
        return false;
    for (int i = 0; i < 6; ++i) {
        if (m[i] > 255)
            return false;
        octets[i] = std::uint8_t(m[i]);
    }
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
        const bool flag = arg == "--help" || arg == "--version" || arg == "--trace" || arg == "--discovery" ||
                          arg == "--no-log-server";
        if (!flag && i + 1 >= argc)
            return {std::nullopt, arg + " needs a value"};
        const char* value = flag ? "" : argv[++i];
        long long n = 0;
        double d = 0;
        bool ok = true;
        if (arg == "--help") o.help = true;
        else if (arg == "--version") o.version = true;
        else if (arg == "--trace") o.trace = true;
        else if (arg == "--discovery") o.discovery = true;
        else if (arg == "--no-log-server") o.logServer = false;
        else if (arg == "--discovery-address") o.discoveryAddress = value;
        else if (arg == "--discovery-port") ok = ToLong(value, 1, 65535, n), o.discoveryPort = int(n);
        else if (arg == "--units") ok = ToLong(value, 1, 10000, n), o.units = int(n);
        else if (arg == "--unit-ip") ok = ToAddress(value, o.record.ip);
        else if (arg == "--netmask") ok = ToAddress(value, o.record.mask);
        else if (arg == "--gateway") ok = ToAddress(value, o.record.gateway);
        else if (arg == "--tftp-server") ok = ToAddress(value, o.record.tftpServer);
        else if (arg == "--dns") ok = ToAddress(value, o.record.dns);
        else if (arg == "--mac") ok = ToMac(value, o.record.mac);
        else if (arg == "--description") o.description = value;
        else if (arg == "--tail-length") ok = ToLong(value, 0, 65535, n), o.record.tailLength = std::size_t(n);
        else if (arg == "--baud") ok = ToLong(value, INT32_MIN, INT32_MAX, n), o.record.baudrate = std::int32_t(n);
        else if (arg == "--boot-delay") ok = ToLong(value, 0, 255, n), o.record.bootDelay = std::uint8_t(n);
        else if (arg == "--boot-to-app") ok = ToLong(value, 0, 255, n), o.record.bootToApplication = std::uint8_t(n);
        else if (arg == "--trap-mode") ok = ToLong(value, 0, 255, n), o.record.trapMode = std::uint8_t(n);
        else if (arg == "--monitor-port") ok = ToLong(value, 0, 255, n), o.record.monitorPort = std::uint8_t(n);
        else if (arg == "--tftp-file") o.record.tftpFile = value;
        else if (arg == "--reply-fault") {
            const auto fault = ParseReplyFault(value);
            ok = fault.has_value();
            if (fault)
                o.replyFault = *fault;
        }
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
    if (o.discovery) {
        // The finder drops a datagram over its receive limit without a word,
        // so a unit that would send one is refused here instead. The last
        // unit's reply is the longest: the records are all alike, and its
        // description carries the highest number.
        UnitsimOptions last = o;
        last.units = 1;
        last.description = o.units > 1 ? o.description + " " + std::to_string(o.units) : o.description;
        const std::size_t longest =
            DiscoveryResponder::ReplyDatagram(DiscoveryUnits(last).front(), ReplyFault::None).size();
        if (longest > ReceiveLimit)
            return {std::nullopt, "a reply of " + std::to_string(longest) + " bytes is over the " +
                                      std::to_string(ReceiveLimit) +
                                      " bytes the finder reads: shorten --tail-length or --description"};
    }
    return {o, ""};
}

std::vector<SimulatedUnit> DiscoveryUnits(const UnitsimOptions& options)
{
    // Units without an address of their own (0.0.0.0) all keep it.
    const std::uint8_t* ip = options.record.ip;
    const bool countAddresses = ip[0] || ip[1] || ip[2] || ip[3];
    std::vector<SimulatedUnit> units;
    UnitRecordSettings record = options.record;
    for (int k = 0; k < options.units; ++k) {
        std::string description = options.description;
        if (options.units > 1)
            description += " " + std::to_string(k + 1);
        units.push_back({BuildUnitRecord(record), description});
        // The next unit's IP address and MAC are one higher, carrying into
        // the bytes before.
        for (int i = 3; countAddresses && i >= 0 && ++record.ip[i] == 0; --i) {
        }
        for (int i = 5; i >= 0 && ++record.mac[i] == 0; --i) {
        }
    }
    return units;
}
