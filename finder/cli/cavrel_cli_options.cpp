/*
 * Turns the command line into checked options for the `list` and `set` commands. Table declares
 * both commands with callbacks that write into a Reading; ParseCavrelCliOptions runs the shared
 * reader over that table and then checks what spans several options, such as a missing MAC or two
 * commands at once. The functions for the help text and the names build the same table and only
 * ask it, so they follow any change made there.
 */
#include "finder/cli/cavrel_cli_options.h"

#include <cctype>
#include <memory>

#include "common/command_line/option_table.h"
#include "common/latin1_text.h"
#include "common/platform/console.h"
#include "finder/core/settings_conversions.h"

namespace {

// The usage lines are written by hand, apart from the table: a change to a command's shape has to
// be made in both places.
const char* const Description = R"(Usage: cavrel-cli list [--json | --csv] [--wait MS]
       cavrel-cli set MAC [FIELD OPTIONS] [--interface NAME] [--wait MS] [--verify-wait MS]
Finds units on every network the computer is on (UDP port 20034), as the
cavrel window does, and sets a unit's network and boot settings. Every
datagram received is relayed to 127.0.0.1:20035, as cavrel relays it.
)";

const char* const ExitStatus = R"(Exit status: 0 success; 1 a socket error, or a set the unit did not take;
2 usage error; 3 no unit answered (list), or none with that MAC (set).
)";

// What the table's callbacks write into while a command line is read.
struct Reading {
    CavrelCliOptions options;
    bool help = false;
    bool version = false;
};

// "00:50:C2:4A:10:21" or "00-50-C2-4A-10-21": six parts of two hex digits.
MacOctets ReadMac(const std::string& text)
{
    MacOctets mac{};
    const bool shaped = text.size() == 17 && (text[2] == ':' || text[2] == '-');
    // The only way to return is through the sixth part; a wrong shape, digit or separator leaves
    // the loop and reaches the throw.
    for (std::size_t part = 0; shaped && part < 6; ++part) {
        const std::size_t at = part * 3;
        // Part 5 starts at 15 and ends the text, so no separator is looked for behind it. The
        // others must repeat the first separator, which refuses a mix of colons and dashes. The
        // cast is needed because isxdigit is undefined for negative characters.
        if (!std::isxdigit(static_cast<unsigned char>(text[at])) ||
            !std::isxdigit(static_cast<unsigned char>(text[at + 1])) || (part < 5 && text[at + 2] != text[2]))
            break;
        mac[part] = std::uint8_t(std::stoul(text.substr(at, 2), nullptr, 16));
        if (part == 5)
            return mac;
    }
    throw UsageError{"MAC " + ShownArgument(text) + " is not a MAC 00:50:C2:4A:10:21 or 00-50-C2-4A-10-21"};
}

std::uint8_t ReadTrapMode(const std::string& text)
{
    static const std::pair<const char*, std::uint8_t> modes[] = {
        {"0", TrapReboot}, {"1", TrapHalt}, {"2", TrapQuietReboot},
        {"reboot", TrapReboot}, {"halt", TrapHalt}, {"quiet-reboot", TrapQuietReboot},
    };
    // The match is exact, so "Halt" or "01" is refused.
    for (const auto& [name, mode] : modes)
        if (text == name)
            return mode;
    throw UsageError{"--trap-mode " + ShownArgument(text) + " is not one of 0, 1, 2, reboot, halt, quiet-reboot"};
}

// The file name as the list shows it: 8-bit text, a byte in the \xHH form
// where it is a control byte, a backslash doubled.
std::string ReadTftpFile(const std::string& text)
{
    const auto latin1 = Latin1FromText(text);
    // Unescaping is tried only on text that fits Latin-1, so the two failures can be told apart
    // and each gets its own message.
    const auto bytes = latin1 ? UnescapedBytes(*latin1) : std::nullopt;
    if (!latin1)
        throw UsageError{"--tftp-file " + ShownArgument(text) + " has characters beyond 8-bit (Latin-1) text"};
    if (!bytes)
        throw UsageError{"--tftp-file " + ShownArgument(text) +
                         " has a backslash that is neither \\\\ nor \\xHH, or a zero byte"};
    // The limit applies to the unescaped bytes: an escape typed as four characters, \x41, counts
    // as one.
    if (bytes->size() > MaxTftpFileLength)
        throw UsageError{"--tftp-file " + ShownArgument(text) + " is " + std::to_string(bytes->size()) +
                         " bytes; the record holds " + std::to_string(MaxTftpFileLength)};
    return *bytes;
}

std::function<void(const std::uint8_t*)> Into(std::optional<Ipv4Octets>& target)
{
    // The setter keeps a reference, so `target` has to outlive the table. An option that is not
    // given never calls it and leaves the field empty, which means unchanged.
    return [&target](const std::uint8_t* octets) { target = Ipv4Octets{octets[0], octets[1], octets[2], octets[3]}; };
}

// The callbacks hold references into `r`, so it must stay where it is for as long as the table is
// used.
std::unique_ptr<CLI::App> Table(Reading& r)
{
    auto app = std::make_unique<CLI::App>(Description, "cavrel-cli");
    PrepareTable(*app);
    CavrelCliOptions& o = r.options;
    UnitChanges& c = o.changes;
    // One hour, the upper bound of each wait.
    constexpr long long MaxWaitMs = 3'600'000;

    CLI::App* list = app->add_subcommand("list", "list the units that answer a search, one row per unit and network");
    AddFlag(*list, "--json", [&o] { o.format = ListFormat::Json; }, "an array of objects with every field");
    AddFlag(*list, "--csv", [&o] { o.format = ListFormat::Csv; }, "every field, with a header line");
    // The default named in the help is plain text; the value in effect is the one CavrelCliOptions
    // starts with, so the two have to be changed together.
    AddWhole(*list, "--wait", o.waitMs, 0, MaxWaitMs, "MS", "listen for replies this long (default 1000)");

    CLI::App* set = app->add_subcommand("set", "set the named fields of the unit with MAC, then check it took them");
    // The MAC is not marked as required here: ParseCavrelCliOptions checks for it and words the
    // message itself.
    set->add_option_function<std::string>("MAC", [&o](const std::string& text) { o.mac = ReadMac(text); })
        ->type_name("MAC");
    AddAddress(*set, "--ip", Into(c.ip), "A", "the unit's IP address");
    AddAddress(*set, "--mask", Into(c.mask), "A", "its network mask");
    AddAddress(*set, "--gateway", Into(c.gateway), "A", "its gateway");
    AddAddress(*set, "--dns", Into(c.dns), "A", "its DNS server");
    // The bounds are those of the field's type, so a number within them survives the cast. The
    // same holds for the 8-bit fields below.
    AddWhole(*set, "--baud", [&c](long long n) { c.baud = std::int32_t(n); }, INT32_MIN, INT32_MAX, "N",
             "its serial baud rate");
    AddAddress(*set, "--tftp-server", Into(c.tftpServer), "A", "its TFTP server");
    // The 79 is written out here, while ReadTftpFile checks against MaxTftpFileLength; both must
    // say the same. Empty text is allowed, so the name can be cleared.
    AddText(*set, "--tftp-file", [&c](const std::string& text) { c.tftpFile = ReadTftpFile(text); }, "NAME",
            "its TFTP file: at most 79 bytes of 8-bit text, \\xHH for a\ncontrol byte, \\\\ for a backslash",
            EmptyText::Allowed);
    AddText(*set, "--trap-mode", [&c](const std::string& text) { c.trapMode = ReadTrapMode(text); }, "MODE",
            "0 reboot, 1 halt, 2 quiet-reboot");
    AddWhole(*set, "--boot-delay", [&c](long long n) { c.bootDelay = std::uint8_t(n); }, 0, 255, "N",
             "seconds before it boots, 0 to 255");
    AddWhole(*set, "--boot-to-app", [&c](long long n) { c.bootToApp = std::uint8_t(n); }, 0, 1, "N",
             "boot to the application: 0 off, 1 on");
    AddWhole(*set, "--monitor-port", [&c](long long n) { c.monitorPort = std::uint8_t(n); }, 0, 1, "N",
             "0 for Uart 0, 1 for Uart 1");
    AddText(*set, "--interface", [&o](const std::string& text) { o.interfaceName = Utf8FromArgument(text); }, "NAME",
            "the network to set it on (\"lan1\"), when it answered on several");
    AddWhole(*set, "--wait", o.waitMs, 0, MaxWaitMs, "MS", "listen for replies this long in the search before the set\n(default 1000)");
    AddWhole(*set, "--verify-wait", o.verifyWaitMs, 0, MaxWaitMs, "MS",
             "look for the new settings this long after the set, searching\nevery 250 ms (default 5000: a unit may reboot to take them)");

    AddHelpAndVersion(*app, r.help, r.version);
    app->footer(ExitStatus);
    return app;
}

}  // namespace

ParsedCavrelCli ParseCavrelCliOptions(int argc, const char* const* argv)
{
    // Declared before the table, so it is destroyed after it and the callbacks never refer to a
    // dead object.
    Reading r;
    const auto table = Table(r);
    const CommandLineReading reading = ReadCommandLine(*table, argc, argv);
    ParsedCavrelCli parsed;
    if (!reading.error.empty()) {
        parsed.error = reading.error;
        return parsed;
    }
    parsed.help = r.help;
    // Help wins when both are given. Either one returns before the checks below, so neither needs
    // a command.
    parsed.version = !r.help && r.version;
    if (parsed.help || parsed.version)
        return parsed;
    const std::vector<CLI::App*> commands = table->get_subcommands();
    if (commands.empty()) {
        // With no command recognised, a leftover word is most likely a mistyped one, so the first
        // of them is named.
        parsed.error = reading.extras.empty() ? "a command is needed: list or set"
                                              : "unknown command " + ShownArgument(reading.extras.front());
        return parsed;
    }
    // Exactly one command: a script reading exit status 0 as "done" must
    // never have a second command dropped.
    if (commands.size() > 1 || commands.front()->count() > 1) {
        // Repeats are listed too: "list list" is refused as "list and list".
        std::string given;
        for (const CLI::App* command : commands)
            for (std::size_t i = 0; i < command->count(); ++i)
                given += (given.empty() ? "" : " and ") + command->get_name();
        parsed.error = "one command at a time, not " + given;
        return parsed;
    }
    const CLI::App& command = *commands.front();
    CavrelCliOptions& o = r.options;
    o.command = command.get_name();
    if (!reading.extras.empty()) {
        parsed.error = "unexpected argument " + ShownArgument(reading.extras.front());
        return parsed;
    }
    // The command is tested first because get_option throws for a name the subcommand does not
    // have. Both flags set the same format, so without this check one would silently override the
    // other.
    if (o.command == "list" && command.get_option("--json")->count() && command.get_option("--csv")->count()) {
        parsed.error = "--json and --csv: choose one";
        return parsed;
    }
    if (o.command == "set" && command.get_option("MAC")->count() == 0) {
        parsed.error = "set needs the unit's MAC";
        return parsed;
    }
    // A MAC with only --interface or wait times changes nothing on the unit, so it is refused as
    // well.
    if (o.command == "set" && o.changes.Empty()) {
        parsed.error = "set needs at least one field to change (--ip, --mask, ...)";
        return parsed;
    }
    if (o.changes.mask && !IsContiguousMask(*o.changes.mask)) {
        parsed.error = "--mask " + DottedAddress(*o.changes.mask) + " is not a network mask: " + MaskRuleText;
        return parsed;
    }
    // Set only once every check has passed; with an error, help or version the options keep their
    // defaults.
    parsed.options = o;
    return parsed;
}

std::string CavrelCliHelp()
{
    // No command line is read here; the Reading only gives the callbacks something to refer to.
    Reading r;
    return TableHelp(*Table(r));
}

std::vector<std::string> CavrelCliOptionNames()
{
    Reading r;
    return TableOptionNames(*Table(r));
}

std::vector<std::string> CavrelCliCommandNames()
{
    Reading r;
    return TableCommandNames(*Table(r));
}
