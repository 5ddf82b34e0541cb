/*
 * Turns the command line into a UnitsimOptions, and the discovery part of that into the list of
 * simulated units. A single option table, built by Table, serves parsing, the help text and the
 * list of option names, so the three cannot drift apart. Its rows write straight into the options
 * object they were built with, which therefore has to outlive the table. After reading,
 * ParseUnitsimOptions uses DiscoveryUnits to build a sample unit and measure its reply, so a
 * configuration whose reply is too long is refused before anything starts.
 */
#include "unitsim/unitsim_options.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "common/command_line/option_table.h"

#include "finder/core/discovery_format.h"
#include "finder/core/unit_config.h"

namespace {

const char* const Description = R"(Usage: unitsim [OPTIONS]

A simulated unit: answers the logger's command set over the Modbus/TCP
function-23 tunnel (identify, status, last command, next record, set read
pointer, find by time, reset counters, set logging sources), with a cyclic log
of records, a CPU tick clock and generated serial and TCP traffic.

Log numbering: read index k is the k-th most recent record; each next record
moves one record toward the newest; past the newest the reply is empty.
Find by time answers the index of the newest record logged at or before the
given tick count, 0 when there is none.
)";

// The delimiter "text" is needed here: the wording contains a closing parenthesis followed by a
// quote, which would end a plain raw string early.
const char* const Footer = R"text(On start it prints "unitsim listening on ADDRESS:PORT" and, with --discovery,
"unitsim discovery on ADDRESS:PORT (N units)".
)text";

// Help heading shared by the rows that pass through the discovery helper in Table.
const char* const DiscoveryGroup = "Discovery (UDP): answers searches and applies set requests for its own MAC";

// Upper bound for the options stored in unsigned 32-bit fields, held in a wider signed type so
// that it stays positive.
constexpr long long MaxU32 = 0xFFFFFFFF;

// Makes a callback that stores a parsed IPv4 address as four bytes in the order read. It keeps
// only the pointer, so the destination must still exist when the command line is read.
std::function<void(const std::uint8_t*)> Into(std::uint8_t* octets)
{
    return [octets](const std::uint8_t* read) { std::copy(read, read + 4, octets); };
}

// The MAC as six hexadecimal parts of one or two digits, split by ':'.
void ReadMac(const std::string& text, std::uint8_t* octets)
{
    std::size_t at = 0;
    for (int part = 0; part < 6; ++part) {
        std::size_t digits = 0;
        unsigned value = 0;
        // Reads up to three digits although two are the limit, so that the count shows a part that
        // is too long. Stopping there keeps value at 0xFFF or less, however long the text is.
        while (at < text.size() && digits < 3 && std::isxdigit(static_cast<unsigned char>(text[at]))) {
            // The cast to unsigned char matters because the character functions are undefined for
            // negative values, which a plain char may hold for bytes above 127.
            const char c = char(std::tolower(static_cast<unsigned char>(text[at++])));
            value = value * 16 + unsigned(c <= '9' ? c - '0' : c - 'a' + 10);
            ++digits;
        }
        // The first five parts must be followed by a colon, which is consumed here; the sixth must
        // end the text, so trailing characters are refused. The length test comes before the
        // access and keeps a short text from being read past its end.
        const bool separated = part == 5 ? at == text.size() : at < text.size() && text[at++] == ':';
        if (digits == 0 || digits > 2 || !separated)
            throw UsageError{"--mac " + ShownArgument(text) + " is not a MAC XX:XX:XX:XX:XX:XX"};
        octets[part] = std::uint8_t(value);
    }
}

// Rows keep references into o, through the callbacks at least, so o must stay alive and in place
// as long as the table is used. An option that is not given leaves its field as it was, which
// makes the values already in o the defaults; the defaults named in the help are plain text and
// must be kept in step by hand.
std::unique_ptr<CLI::App> Table(UnitsimOptions& o)
{
    auto app = std::make_unique<CLI::App>(Description, "unitsim");
    PrepareTable(*app);

    AddAddress(*app, "--listen", o.listen, "ADDRESS", "IPv4 address to listen on (default 127.0.0.1)");
    AddWhole(*app, "--port", o.port, 0, 65535, "PORT", "TCP port (default 502; 0 picks a free port)");
    AddText(*app, "--name", o.name, "TEXT", "identification text (default UNITSIM)");
    // With 0 the log's clock stands still at --start-ticks.
    AddWhole(*app, "--tick-period", o.log.tickPeriod, 0, MaxU32, "MS", "milliseconds per CPU tick (default 10)");
    AddWhole(*app, "--start-ticks", o.log.startTicks, 0, MaxU32, "N",
             "CPU ticks at start, e.g. near 4294967295 to test a wrap");
    AddWhole(*app, "--mark-ticks", o.log.markTicks, 0, MaxU32, "N", "CPU ticks of the last counter reset (default 0)");
    // With 0 each record is evicted as soon as it is appended, so the log stays empty while its
    // count of logged bytes still grows.
    AddWhole(*app, "--buffer-size", o.log.bufferSize, 0, MaxU32, "N",
             "cyclic buffer size in bytes of record data (default 500001)");
    AddWhole(*app, "--sources", o.log.sources, 0, 3, "N",
             "logging sources at start, 0..3: bit 0 serial, bit 1 TCP (default 3)");
    // The default of 10 is set in ParseUnitsimOptions; UnitLogSettings itself starts with 0, no
    // traffic.
    AddDecimal(*app, "--rate", o.log.rate, 0, 100000, "N",
               "generated commands per second on each interface (default 10,\n"
               "0 = none); a command is logged while its interface's source is on");
    AddWhole(*app, "--seed", o.log.seed, 0, INT64_MAX, "N", "seed of the traffic generator (default 1)");
    // Only the path is stored here; reading the table does not open the file.
    AddText(*app, "--script", o.scriptPath, "FILE",
            "log the records of FILE at start, one per line:\n"
            "  kind,command,address,tickTime,written bytes,read bytes\n"
            "e.g. \"2,7,1,1000,3 200,0\"; '#' starts a comment line");
    // The parse result is dereferenced unchecked, so a name added to FaultModeNames must also be
    // known to ParseFaultMode. The help below lists the modes by hand and needs the same addition.
    AddChoice(*app, "--fault", FaultModeNames(), [&o](const std::string& name) { o.faults.mode = *ParseFaultMode(name); },
              "MODE",
              "misbehave on purpose (default none):\n"
              "  delay      reply after --delay-ms\n"
              "  close      close the connection instead of replying\n"
              "  reset      reset the connection instead of replying\n"
              "  silent     never reply\n"
              "  exception  a 9-byte Modbus exception reply (code 0x97)\n"
              "  short      only the first 8 bytes of the reply\n"
              "  split      the reply in --split-parts sends,\n"
              "             --split-pause-ms apart\n"
              "  overlong   a payload length byte 10 more than the bytes sent\n"
              "  garbage    16 random bytes instead of the reply, new\n"
              "             ones every run\n"
              "  one-per-receive  take the first request of each receive\n"
              "             and drop what else that receive returned\n"
              "  short-consistent  the reply short by 3 bytes, its header\n"
              "             still claiming them\n"
              "  overlong-consistent  payload length, byte count and MBAP\n"
              "             length all 10 more than the bytes sent\n"
              "  out-of-order  the reply held back until after the next one\n"
              "  duplicate  the reply sent twice\n"
              "  wrong-id   the reply with another transaction identifier\n"
              "  trailing   the reply followed by 5 bytes that are no reply");
    AddWhole(*app, "--fault-first", o.faults.firstRequest, 1, 1 << 30, "N",
             "first request that gets the fault, counted over all\nconnections (default 1)");
    AddWhole(*app, "--fault-count", o.faults.count, 0, 1 << 30, "N",
             "number of requests that get it (default 0: all from the first on)");
    AddWhole(*app, "--delay-ms", o.faults.delayMs, 0, 60000, "N", "the delay fault's wait (default 1500)");
    AddWhole(*app, "--split-parts", o.faults.splitParts, 2, 64, "N", "the split fault's sends (default 3)");
    AddWhole(*app, "--split-pause-ms", o.faults.splitPauseMs, 0, 10000, "N",
             "the split fault's pause between sends (default 100)");
    AddFlag(*app, "--serve-parallel", [&o] { o.faults.serveParallel = true; },
            "serve each connection on its own: its requests run one at a\n"
            "time on the one log, each once the reply before went out, and\n"
            "those received still run after the connection ended");
    // Only the status count changes, not the records: with 10 held and N = 5 the status reports
    // 15, and read index 15 is cut to 10, the oldest.
    AddWhole(*app, "--available-extra", o.log.availableExtra, 0, MaxU32, "N",
             "status counts N records more than the log holds; an index\n"
             "past the oldest reads from the oldest (default 0)");
    // Without this, index 0 clears the read position and the next record is empty; with it, index
    // 0 acts as index 1.
    AddFlag(*app, "--zero-is-newest", [&o] { o.log.zeroIsNewest = true; },
            "read pointer index 0 means the newest record, not past it");
    AddFlag(*app, "--trace", [&o] { o.trace = true; }, "print every request received on stdout");
    // Unlike the other flags, this one clears its field instead of setting it.
    AddFlag(*app, "--no-log-server", [&o] { o.logServer = false; }, "do not serve the log commands on TCP");

    // Moves a row under the discovery heading of the help. A new discovery option has to be
    // wrapped in it too, or it is listed among the general ones.
    const auto discovery = [&app](CLI::Option* row) { row->group(DiscoveryGroup); };
    discovery(AddFlag(*app, "--discovery", [&o] { o.discovery = true; }, "answer on UDP port 20034"));
    discovery(AddAddress(*app, "--discovery-address", o.discoveryAddress, "A",
                         "address to answer from (default 0.0.0.0: any); a unit\n"
                         "bound to one address still hears broadcast searches"));
    // Starts at 1, so unlike --port it offers no choice of a free port.
    discovery(AddWhole(*app, "--discovery-port", o.discoveryPort, 1, 65535, "N", "port (default 20034)"));
    discovery(AddWhole(*app, "--units", o.units, 1, 10000, "N",
                       "answer as N units (default 1); each later unit's\n"
                       "IP address and MAC count up by one"));
    // Written into the record that DiscoveryUnits starts from. Left at zero, it also turns off the
    // counting up of addresses from unit to unit.
    discovery(AddAddress(*app, "--unit-ip", Into(o.record.ip), "A.B.C.D",
                         "the first unit's own IpAddress field (default 0.0.0.0);\n"
                         "a unit answering from another address is shown as DHCP"));
    discovery(AddText(*app, "--mac", [&o](const std::string& text) { ReadMac(text, o.record.mac); },
                      "XX:XX:XX:XX:XX:XX", "the first unit's MAC (default 02:00:5E:00:00:01)"));
    discovery(AddText(*app, "--description", o.description, "TEXT",
                      "the reply's description (default \"KV19 unit\"; with\n"
                      "several units \" N\" is appended); it starts at reply\n"
                      "offset 153, inside a record longer than 148 bytes"));
    // The range here is wider than a reply can use; the real limit depends on the description as
    // well and is checked after parsing, and only with --discovery.
    discovery(AddWhole(*app, "--tail-length", o.record.tailLength, 0, 65535, "N",
                       "bytes after the known fields (default 30: Length 148);\n"
                       "a reply, description included, must fit in 1024 bytes"));
    // The whole signed 32-bit range is taken, negative rates included.
    discovery(AddWhole(*app, "--baud", o.record.baudrate, INT32_MIN, INT32_MAX, "N", "the record's baud rate (default 115200)"));
    discovery(AddWhole(*app, "--boot-delay", o.record.bootDelay, 0, 255, "N", "the record's boot delay (default 3)"));
    discovery(AddWhole(*app, "--boot-to-app", o.record.bootToApplication, 0, 255, "N",
                       "the record's boot-to-application byte, 0..255 (default 1)"));
    discovery(AddWhole(*app, "--trap-mode", o.record.trapMode, 0, 255, "N", "the record's trap mode (default 0)"));
    discovery(AddWhole(*app, "--monitor-port", o.record.monitorPort, 0, 255, "N", "the record's monitor port (default 0)"));
    discovery(AddText(
        *app, "--tftp-file",
        // A unit's field holds 80 bytes, all of them its name when no zero
        // ends it (a set sends at most 79 and the end).
        [&o](const std::string& text) {
            // A name of exactly TftpFileSize bytes passes; a longer one is refused rather than
            // cut.
            if (text.size() > TftpFileSize)
                throw UsageError{"--tftp-file " + ShownArgument(text) + " is " + std::to_string(text.size()) +
                                 " bytes; the record holds " + std::to_string(TftpFileSize)};
            o.record.tftpFile = text;
        },
        "NAME", "the record's TFTP file, at most 80 bytes (default kv19.bin;\n\"\" for none)", EmptyText::Allowed));
    discovery(AddAddress(*app, "--tftp-server", Into(o.record.tftpServer), "A.B.C.D", "the record's TFTP server (default 0.0.0.0)"));
    discovery(AddAddress(*app, "--gateway", Into(o.record.gateway), "A.B.C.D", "the record's gateway (default 0.0.0.0)"));
    discovery(AddAddress(*app, "--netmask", Into(o.record.mask), "A.B.C.D", "the record's netmask (default 255.255.255.0)"));
    discovery(AddAddress(*app, "--dns", Into(o.record.dns), "A.B.C.D", "the record's DNS server (default 0.0.0.0)"));
    discovery(AddFlag(*app, "--ignore-sets", [&o] { o.ignoreSets = true; },
                      "hear set requests but apply none: a unit that does not\ntake them"));
    discovery(AddFlag(*app, "--take-other-values", [&o] { o.takeOtherValues = true; },
                      "apply a set with the IP's last byte one higher and the\nmask 255.255.0.0"));
    discovery(AddWhole(*app, "--silent-after-set", o.silentAfterSetMs, 0, 600000, "MS",
                       "answer no search for MS after applying a set, as a\nunit that reboots (default 0)"));
    // As with --fault, each name in ReplyFaultNames must be one that ParseReplyFault knows, since
    // the result is used unchecked.
    discovery(AddChoice(*app, "--reply-fault", ReplyFaultNames(),
                        [&o](const std::string& name) { o.replyFault = *ParseReplyFault(name); }, "MODE",
                        "malformed replies: short, length-below, length-past,\n"
                        "oversize, empty, request (default none)"));

    AddDecimal(*app, "--exit-after", o.exitAfterSeconds, 1, 1e7, "SECONDS",
               "stop by itself after SECONDS (default: run until SIGINT or SIGTERM)");
    AddHelpAndVersion(*app, o.help, o.version);
    app->footer(Footer);
    return app;
}

}  // namespace

// Returns either the options with an empty error, or no options and the error text. The checks run
// in a deliberate order: errors in reading, then help and version, then stray arguments, then the
// reply length.
ParsedOptions ParseUnitsimOptions(int argc, const char* const* argv)
{
    UnitsimOptions o;
    // Has to be set before the command line is read, or it would overwrite a --rate that was
    // given.
    o.log.rate = 10;
    const auto table = Table(o);
    const CommandLineReading reading = ReadCommandLine(*table, argc, argv);
    if (!reading.error.empty())
        return {std::nullopt, reading.error};
    // Returns before the later checks, so --help still works beside a stray argument or settings
    // whose reply would be too long.
    if (o.help || o.version)
        return {o, ""};
    if (!reading.extras.empty())
        return {std::nullopt, "unexpected argument " + ShownArgument(reading.extras.front()) +
                                  " (unitsim takes options only)"};
    if (o.discovery) {
        // The finder drops a datagram over its receive limit without a word,
        // so a unit that would send one is refused here instead. The last
        // unit's reply is the longest: the records are all alike, and its
        // description carries the highest number.
        UnitsimOptions last = o;
        // One unit is enough to measure, and with units at 1 DiscoveryUnits adds no number of its
        // own. The number goes in by hand on the next line: 12 units named "KV19 unit" are
        // measured as "KV19 unit 12".
        last.units = 1;
        last.description = o.units > 1 ? o.description + " " + std::to_string(o.units) : o.description;
        // Measured as a well-formed reply, whatever --reply-fault asks for.
        const std::size_t longest =
            DiscoveryResponder::ReplyDatagram(DiscoveryUnits(last).front(), ReplyFault::None).size();
        // A reply of exactly ReceiveLimit bytes is accepted.
        if (longest > ReceiveLimit)
            return {std::nullopt, "a reply of " + std::to_string(longest) + " bytes is over the " +
                                      std::to_string(ReceiveLimit) +
                                      " bytes the finder reads: shorten --tail-length or --description"};
    }
    return {o, ""};
}

// No command line is read here; the options object exists only because the rows need something to
// refer to. It is declared first, so it outlives the table.
std::string UnitsimHelp()
{
    UnitsimOptions o;
    return TableHelp(*Table(o));
}

std::vector<std::string> UnitsimOptionNames()
{
    UnitsimOptions o;
    return TableOptionNames(*Table(o));
}

// Returns one entry per unit, the first with the addresses exactly as configured. The options are
// left untouched, as the counting is done on a copy of the record.
std::vector<SimulatedUnit> DiscoveryUnits(const UnitsimOptions& options)
{
    // Units without an address of their own (0.0.0.0) all keep it.
    const std::uint8_t* ip = options.record.ip;
    // Decided once from the configured address, not from the running copy, so the choice holds for
    // the whole list even if the count wraps through zero.
    const bool countAddresses = ip[0] || ip[1] || ip[2] || ip[3];
    std::vector<SimulatedUnit> units;
    UnitRecordSettings record = options.record;
    for (int k = 0; k < options.units; ++k) {
        std::string description = options.description;
        // Numbers start at 1 and are added to each description, the first unit's included, but a
        // single unit keeps its text unchanged.
        if (options.units > 1)
            description += " " + std::to_string(k + 1);
        // The record is built before the addresses move on, so unit k + 1 carries the configured
        // addresses plus k.
        units.push_back({BuildUnitRecord(record), description});
        // The next unit's IP address and MAC are one higher, carrying into
        // the bytes before.
        for (int i = 3; countAddresses && i >= 0 && ++record.ip[i] == 0; --i) {
        }
        // The work is in the condition: a byte is raised, and the loop moves to the byte before
        // only if it wrapped to 0. Last bytes 01 FF become 02 00, and the loop stops there. MACs
        // count up even when the IP addresses do not, so units without an address still differ.
        for (int i = 5; i >= 0 && ++record.mac[i] == 0; --i) {
        }
    }
    return units;
}
