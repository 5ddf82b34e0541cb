// The command lines tessard-cli and unitsim accept and refuse: what each is
// read as, or the message that refuses it. Scripts rely on these spellings.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logger/cli/cli_options.h"
#include "unitsim/unitsim_options.h"

namespace {

// Builds an argv as main gets it: a program name, the words, and a null at the end. The pointers
// lead into args, so args must outlive the result; the callers below pass their own parameter.
std::vector<const char*> Argv(const std::vector<std::string>& args)
{
    std::vector<const char*> argv{"program"};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    return argv;
}

// How tessard-cli reads a command line, in one line.
std::string TessardReading(const std::vector<std::string>& args)
{
    const auto argv = Argv(args);
    // The closing null is not counted: for {"--help"} the array has three elements and argc is 2.
    const ParsedCli parsed = ParseCliOptions(int(argv.size()) - 1, argv.data());
    // Help and version come first, so neither is reported as an error when no options come with
    // it.
    if (parsed.help)
        return "help";
    if (parsed.version)
        return "version";
    if (!parsed.options)
        return "error: " + parsed.error;
    const CliOptions& o = *parsed.options;
    // The port is always shown, but the date and pipeline options only when they differ from the
    // default, so the plain rows stay short.
    std::string text = std::to_string(o.port) + (o.withDate ? " date" : "") + (o.pipeline ? "" : " no-pipeline") +
                       " " + o.address + " " + o.command;
    // The brackets show where one argument ends: a date and time given as one word reads
    // [2024-03-01 10:00:00], as two words [2024-03-01] [10:00:00].
    for (const std::string& arg : o.args)
        text += " [" + arg + "]";
    return text;
}

// How unitsim reads a command line, in one line. Unlike tessard-cli's parser, this one reports
// help and version inside the options, so the test for an error has to come first, before the
// options are used.
std::string UnitsimReading(const std::vector<std::string>& args)
{
    const auto argv = Argv(args);
    const ParsedOptions parsed = ParseUnitsimOptions(int(argv.size()) - 1, argv.data());
    if (!parsed.options)
        return "error: " + parsed.error;
    const UnitsimOptions& o = *parsed.options;
    if (o.help)
        return "help";
    if (o.version)
        return "version";
    const UnitRecordSettings& r = o.record;
    return o.listen + ":" + std::to_string(o.port) + (o.trace ? " trace" : "") +
           (o.discovery ? " discovery " + o.discoveryAddress + ":" + std::to_string(o.discoveryPort) : "") +
           " units " + std::to_string(o.units) + " baud " + std::to_string(r.baudrate) + " boot-to-app " +
           std::to_string(r.bootToApplication) + " rate " + std::to_string(o.log.rate).substr(0, 4) + " fault " +
           std::to_string(int(o.faults.mode)) + " ip " + std::to_string(r.ip[0]) + "." + std::to_string(r.ip[3]);
}

// One command line and the reading it must give; both tables below use it.
struct Row {
    std::vector<std::string> args;
    std::string reading;
};

}  // namespace

// The rows pin rules that are easy to lose in a change to the parser. A repeated option keeps its
// last value. A word such as -5 is a number, while -x is an unknown option. An option takes the
// next word as its value even if that looks like an option, so "--port --date" complains about the
// value "--date". A number too long for 64 bits is out of range, not malformed.
TEST(CommandLineTable, TessardCli)
{
    // Ranges are tested just past their ends: START -2147483649 is one below the smallest 32-bit
    // number. The command find takes its time as one word or two, and a message joins the two with
    // a space. A time must exist in the calendar, so February 30 is refused although its form is
    // right.
    const Row rows[] = {
        // An empty value after '=' is empty, never the next word.
        {{"--port=", "1.2.3.4", "status"}, "error: --port needs a value"},
        {{"--port=5020", "127.0.0.1", "status"}, "5020 127.0.0.1 status"},
        // Accepted: options before, between and after the words; numbers as
        // scripts write them.
        {{"127.0.0.1", "status"}, "502 127.0.0.1 status"},
        {{"--port", "5020", "127.0.0.1", "status"}, "5020 127.0.0.1 status"},
        {{"127.0.0.1", "status", "--port", "5020"}, "5020 127.0.0.1 status"},
        {{"127.0.0.1", "--date", "last", "5"}, "502 date 127.0.0.1 last [5]"},
        {{"127.0.0.1", "last", "5", "--date", "--no-pipeline"}, "502 date no-pipeline 127.0.0.1 last [5]"},
        {{"--port", "1", "--port", "2", "127.0.0.1", "status"}, "2 127.0.0.1 status"},
        {{"127.0.0.1", "last", "+5"}, "502 127.0.0.1 last [+5]"},
        {{"127.0.0.1", "last", "007"}, "502 127.0.0.1 last [007]"},
        {{"127.0.0.1", "read", "-5", "10"}, "502 127.0.0.1 read [-5] [10]"},
        {{"127.0.0.1", "read", "0", "0"}, "502 127.0.0.1 read [0] [0]"},
        {{"127.0.0.1", "watch", "0"}, "502 127.0.0.1 watch [0]"},
        {{"127.0.0.1", "find", "2024-03-01", "10:00:00"}, "502 127.0.0.1 find [2024-03-01] [10:00:00]"},
        {{"127.0.0.1", "find", "2024-03-01 10:00:00"}, "502 127.0.0.1 find [2024-03-01 10:00:00]"},
        {{"127.0.0.1", "sources"}, "502 127.0.0.1 sources"},
        {{"127.0.0.1", "sources", "tcp", "serial"}, "502 127.0.0.1 sources [tcp] [serial]"},
        {{"127.0.0.1", "identify"}, "502 127.0.0.1 identify"},
        {{"--date", "--date", "127.0.0.1", "identify"}, "502 date 127.0.0.1 identify"},

        {{"127.0.0.1", "reset"}, "502 127.0.0.1 reset"},
        {{"--help"}, "help"},
        {{"127.0.0.1", "status", "--help"}, "help"},
        {{"--version"}, "version"},
        // Refused.
        {{}, "error: an address and a command are needed"},
        {{"127.0.0.1"}, "error: an address and a command are needed"},
        {{"--port", "0", "127.0.0.1", "status"}, "error: --port 0 is out of range (1–65535)"},
        {{"--port", "x", "127.0.0.1", "status"}, "error: --port \"x\" is not a whole number"},
        {{"127.0.0.1", "status", "--port"}, "error: --port needs a value"},
        {{"--port", "--date", "127.0.0.1", "status"}, "error: --port \"--date\" is not a whole number"},
        {{"127.0.0.1", "read", "1"}, "error: wrong number of arguments for read"},
        {{"127.0.0.1", "status", "x"}, "error: wrong number of arguments for status"},
        {{"127.0.0.1", "frobnicate"}, "error: unknown command \"frobnicate\""},
        {{"127.0.0.1", "find", "2024-03-01", "10:00:00", "x"}, "error: wrong number of arguments for find"},
        {{"1.2.3", "status"}, "error: ADDRESS \"1.2.3\" is not a dotted IPv4 address"},
        {{"127.0.0.01", "status"}, "error: ADDRESS \"127.0.0.01\" is not a dotted IPv4 address"},
        {{"127.0.0.256", "status"}, "error: ADDRESS \"127.0.0.256\" is not a dotted IPv4 address"},
        {{"127.0.0.1 ", "status"}, "error: ADDRESS \"127.0.0.1 \" is not a dotted IPv4 address"},
        {{"127.0.0.1", "sources", "usb"}, "error: SOURCE \"usb\" is not one of serial, tcp"},
        {{"127.0.0.1", "find", "2024-02-30", "10:00:00"},
         "error: DATETIME \"2024-02-30 10:00:00\" is not a local time YYYY-MM-DD HH:MM:SS"},
        {{"127.0.0.1", "last", "x"}, "error: COUNT \"x\" is not a whole number"},
        {{"127.0.0.1", "last", " 5"}, "error: COUNT \" 5\" is not a whole number"},
        {{"127.0.0.1", "last", "-5"}, "error: COUNT -5 is out of range (0–2147483647)"},
        {{"127.0.0.1", "last", "99999999999"}, "error: COUNT 99999999999 is out of range (0–2147483647)"},
        {{"127.0.0.1", "last", "99999999999999999999"},
         "error: COUNT 99999999999999999999 is out of range (0–2147483647)"},
        {{"127.0.0.1", "read", "-2147483649", "1"}, "error: START -2147483649 is out of range (-2147483648–2147483647)"},
        {{"--bogus", "127.0.0.1", "status"}, "error: unknown option --bogus"},
        {{"127.0.0.1", "status", "--bogus=3"}, "error: unknown option --bogus"},
        {{"127.0.0.1", "last", "-x"}, "error: unknown option -x"},
        // Changed on purpose: the spelling with '=' is taken.
        {{"--port=5020", "127.0.0.1", "status"}, "5020 127.0.0.1 status"},
    };
    // The readings are compared whole, so rewording a message or changing a default means changing
    // its rows here too.
    for (const Row& row : rows)
        EXPECT_EQ(TessardReading(row.args), row.reading) << ::testing::PrintToString(row.args);
}

// Here too the rows fix both the defaults and the messages. An empty value is refused for --name,
// --description, --port and --unit-ip, but taken for --tftp-file, where it means an empty file
// name. The text "nan" passes as a number and then fails the range, while "2,5" is no number at
// all. A MAC's parts may have one hex digit, as in 2:0:5e:0:0:a, but not three.
TEST(CommandLineTable, Unitsim)
{
    // The end of the reading when only the listening address, the port or the trace is given. A
    // changed default for a unit is corrected here and in the rows that spell their reading out.
    const std::string defaults = " units 1 baud 115200 boot-to-app 1 rate 10.0 fault 0 ip 0.0";
    // Messages quote at most the first 40 characters of a long value, followed by "...", and show
    // bytes that are not valid text as \xFF. A file name may have 80 bytes here, one more than
    // cavrel-cli takes. The last row checks options against each other: a tail of 2000 bytes makes
    // a reply of 2123, so the rest of the reply takes 123, and the sum is over the finder's 1024.
    const Row rows[] = {
        {{}, "127.0.0.1:502" + defaults},
        {{"--port", "0", "--trace"}, "127.0.0.1:0 trace" + defaults},
        {{"--listen", "10.0.0.1", "--port", "5020"}, "10.0.0.1:5020" + defaults},
        {{"--discovery", "--units", "3", "--unit-ip", "10.0.0.5"},
         "127.0.0.1:502 discovery 0.0.0.0:20034 units 3 baud 115200 boot-to-app 1 rate 10.0 fault 0 ip 10.5"},
        {{"--baud", "-9600", "--boot-to-app", "7", "--rate", "2.5"},
         "127.0.0.1:502 units 1 baud -9600 boot-to-app 7 rate 2.50 fault 0 ip 0.0"},
        {{"--mac", "2:0:5e:0:0:a", "--fault", "close"}, "127.0.0.1:502 units 1 baud 115200 boot-to-app 1 rate 10.0 fault 2 ip 0.0"},
        {{"--help"}, "help"},
        {{"--version"}, "version"},
        {{"--port"}, "error: --port needs a value"},
        {{"--port", "x"}, "error: --port \"x\" is not a whole number"},
        {{"--boot-to-app", "256"}, "error: --boot-to-app 256 is out of range (0–255)"},
        {{"--seed", "-1"}, "error: --seed -1 is out of range (0–9223372036854775807)"},
        {{"--rate", "nan"}, "error: --rate nan is out of range (0–100000)"},
        {{"--rate", "2,5"}, "error: --rate \"2,5\" is not a number"},
        {{"--fault", "bogus"},
         "error: --fault \"bogus\" is not one of none, delay, close, reset, silent, exception, short, split, "
         "overlong, garbage, one-per-receive, short-consistent, overlong-consistent, out-of-order, duplicate, "
         "wrong-id, trailing"},
        {{"--mac", "02:00:5E:00:00"}, "error: --mac \"02:00:5E:00:00\" is not a MAC XX:XX:XX:XX:XX:XX"},
        {{"--mac", "02:00:5E:00:00:100"}, "error: --mac \"02:00:5E:00:00:100\" is not a MAC XX:XX:XX:XX:XX:XX"},
        {{"--unit-ip", "010.0.0.5"}, "error: --unit-ip \"010.0.0.5\" is not a dotted IPv4 address"},
        {{"--unit-ip", "10.0.0.5x"}, "error: --unit-ip \"10.0.0.5x\" is not a dotted IPv4 address"},
        {{"--trce"}, "error: unknown option --trce"},
        {{"--trace", "extra"}, "error: unexpected argument \"extra\" (unitsim takes options only)"},
        {{"--bogus", "1"}, "error: unknown option --bogus"},
        {{"--listen", "999.0.0.1"}, "error: --listen \"999.0.0.1\" is not a dotted IPv4 address"},
        {{"--listen", std::string(300, '9')}, "error: --listen \"" + std::string(40, '9') + "...\" is not a dotted IPv4 address"},
        // An empty value after '=' is empty, never the next word.
        {{"--name=", "--trace"}, "error: --name needs a value"},
        {{"--description=", "--discovery"}, "error: --description needs a value"},
        {{"--port=", "5020"}, "error: --port needs a value"},
        {{"--unit-ip="}, "error: --unit-ip needs a value"},
        {{"--tftp-file=", "--trace"}, "127.0.0.1:502 trace" + defaults},
        {{"--tftp-file", std::string(81, 'f')},
         "error: --tftp-file \"" + std::string(40, 'f') + "...\" is 81 bytes; the record holds 80"},
        // After "--" an option-like word is a word.
        {{"--", "--trace"}, "error: unexpected argument \"--trace\" (unitsim takes options only)"},
        {{"--sources", "4"}, "error: --sources 4 is out of range (0–3)"},
        {{"--exit-after", "0"}, "error: --exit-after 0 is out of range (1–10000000)"},
        {{"--listen", "1.2.3.4\xFF\xFE"}, "error: --listen \"1.2.3.4\\xFF\\xFE\" is not a dotted IPv4 address"},
        {{"--discovery", "--tail-length", "2000"},
         "error: a reply of 2123 bytes is over the 1024 bytes the finder reads: shorten --tail-length or --description"},
    };
    // A failing row prints its words and the loop goes on, so one run shows all the rows that a
    // change affects.
    for (const Row& row : rows)
        EXPECT_EQ(UnitsimReading(row.args), row.reading) << ::testing::PrintToString(row.args);
}
