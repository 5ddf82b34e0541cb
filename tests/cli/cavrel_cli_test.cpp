// cavrel-cli's command line, and the record its set request carries.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "finder/cli/cavrel_cli_options.h"
#include "finder/cli/unit_changes.h"
#include "finder/cli/unit_table.h"
#include "finder/core/set_check.h"
#include "finder/core/settings_conversions.h"
#include "unitsim/discovery_responder.h"

namespace {

// How cavrel-cli reads a command line, in one line.
std::string Reading(const std::vector<std::string>& args)
{
    // The pointers lead into the strings of args, which the caller keeps alive until the reading
    // is done.
    std::vector<const char*> argv{"cavrel-cli"};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    // A null ends the array as it ends main's argv. It is not an argument, hence the size() - 1 in
    // the call below.
    argv.push_back(nullptr);
    const ParsedCavrelCli parsed = ParseCavrelCliOptions(int(argv.size()) - 1, argv.data());
    // Help is tested before the options, so a request for help reads as "help" whatever the other
    // two members hold; the error is used only when there are no options.
    if (parsed.help)
        return "help";
    if (!parsed.options)
        return "error: " + parsed.error;
    const CavrelCliOptions& o = *parsed.options;
    // Indexed by the format's enum value, so the order here must be the enum's: 0 text, 1 json, 2
    // csv.
    const char* formats[] = {"text", "json", "csv"};
    std::string text = o.command + " " + formats[int(o.format)] + " " + std::to_string(o.waitMs);
    // A list's reading ends with its wait; what follows belongs to a set.
    if (o.command == "list")
        return text;
    // A record of zeros in the smallest length, put through ChangedRecord with no changes. Its
    // first field is the MAC, so the rows for set expect zeros here whatever MAC the command line
    // names; that one comes last, after "for".
    UnitConfig record(std::vector<std::uint8_t>(MinConfigLength, 0));
    text += " " + std::to_string(o.verifyWaitMs) + " " + RecordFields(ChangedRecord(record, {})).front().value;
    const UnitChanges& c = o.changes;
    if (c.ip) text += " ip=" + DottedAddress(*c.ip);
    if (c.mask) text += " mask=" + DottedAddress(*c.mask);
    if (c.baud) text += " baud=" + std::to_string(*c.baud);
    if (c.tftpFile) text += " file=" + EscapedBytes(*c.tftpFile);
    if (c.trapMode) text += " trap=" + std::to_string(*c.trapMode);
    if (c.monitorPort) text += " monitor=" + std::to_string(*c.monitorPort);
    if (c.bootToApp) text += " boot-to-app=" + std::to_string(*c.bootToApp);
    if (!o.interfaceName.empty()) text += " on " + o.interfaceName;
    return text + " for " + MacWithColons(o.mac);
}

}  // namespace

// Each row gives the words after the program's name and the reading they must produce. The rows
// pin that an option is known only after its command ("--wait=0 list" is refused, "list --wait=0"
// is taken), that waits left out are 1000 and 5000 ms, and that a trap mode's word and its number
// mean the same, quiet-reboot being 2. File names are typed as UTF-8 and kept as one byte a
// character: the two bytes C3 A9 come back as the single byte E9.
TEST(CavrelCliCommandLine, Table)
{
    const std::string mac = "00:50:C2:4A:10:21";
    const std::string zero = "00:00:00:00:00:00";  // the MAC of the empty record Reading shows
    const struct {
        std::vector<std::string> args;
        std::string reading;
    } rows[] = {
        {{"list"}, "list text 1000"},
        {{"list", "--json", "--wait", "250"}, "list json 250"},
        {{"--wait=0", "list", "--csv"}, "error: unknown option --wait"},
        {{"list", "--csv", "--wait=0"}, "list csv 0"},
        {{"--help"}, "help"},
        {{"set", mac, "--ip", "10.0.0.9"}, "set text 1000 5000 " + zero + " ip=10.0.0.9 for " + mac},
        {{"set", "00-50-c2-4a-10-21", "--trap-mode", "quiet-reboot", "--monitor-port", "1", "--boot-to-app", "0",
          "--baud", "-1", "--interface", "lan2", "--verify-wait", "0"},
         "set text 1000 0 " + zero + " baud=-1 trap=2 monitor=1 boot-to-app=0 on lan2 for " + mac},
        {{"set", mac, "--trap-mode", "1"}, "set text 1000 5000 " + zero + " trap=1 for " + mac},
        {{"set", mac, "--tftp-file", "boot\\x01\\\\.bin"},
         "set text 1000 5000 " + zero + " file=boot\\x01\\\\.bin for " + mac},
        {{"set", mac, "--tftp-file", "caf\xC3\xA9"}, "set text 1000 5000 " + zero + " file=caf\xE9 for " + mac},
        {{"set", mac, "--tftp-file", std::string(79, 'x')},
         "set text 1000 5000 " + zero + " file=" + std::string(79, 'x') + " for " + mac},
        {{"set", mac, "--tftp-file=", "--ip", "10.0.0.9"},
         "set text 1000 5000 " + zero + " ip=10.0.0.9 file= for " + mac},
        // Refused: nothing is sent.
        {{}, "error: a command is needed: list or set"},
        {{"list", "set", mac, "--ip", "10.0.0.9"}, "error: one command at a time, not list and set"},
        {{"set", mac, "--ip", "10.0.0.9", "list"}, "error: one command at a time, not set and list"},
        {{"list", "list"}, "error: one command at a time, not list and list"},
        {{"set", mac, "--interface", "", "--ip", "10.0.0.9"}, "error: --interface needs a value"},
        {{"set", mac, "--interface=", "--ip", "10.0.0.9"}, "error: --interface needs a value"},
        {{"set", mac, "--ip=", "10.0.0.9"}, "error: --ip needs a value"},
        {{"list", "--", "--csv"}, "error: unexpected argument \"--csv\""},
        {{"find"}, "error: unknown command \"find\""},
        {{"list", "extra"}, "error: unexpected argument \"extra\""},
        {{"list", "--json", "--csv"}, "error: --json and --csv: choose one"},
        {{"list", "--ip", "10.0.0.9"}, "error: unknown option --ip"},
        {{"set", "--ip", "10.0.0.9"}, "error: set needs the unit's MAC"},
        {{"set", mac}, "error: set needs at least one field to change (--ip, --mask, ...)"},
        {{"set", "00:50:C2:4A:10", "--ip", "10.0.0.9"},
         "error: MAC \"00:50:C2:4A:10\" is not a MAC 00:50:C2:4A:10:21 or 00-50-C2-4A-10-21"},
        {{"set", "00:50-C2:4A:10:21", "--ip", "10.0.0.9"},
         "error: MAC \"00:50-C2:4A:10:21\" is not a MAC 00:50:C2:4A:10:21 or 00-50-C2-4A-10-21"},
        {{"set", mac, "--ip", "010.0.0.9"}, "error: --ip \"010.0.0.9\" is not a dotted IPv4 address"},
        {{"set", mac, "--gateway", "10.0.0"}, "error: --gateway \"10.0.0\" is not a dotted IPv4 address"},
        {{"set", mac, "--trap-mode", "3"},
         "error: --trap-mode \"3\" is not one of 0, 1, 2, reboot, halt, quiet-reboot"},
        {{"set", mac, "--monitor-port", "2"}, "error: --monitor-port 2 is out of range (0–1)"},
        {{"set", mac, "--boot-to-app", "2"}, "error: --boot-to-app 2 is out of range (0–1)"},
        {{"set", mac, "--mask", "255.255.255.0"}, "set text 1000 5000 " + zero + " mask=255.255.255.0 for " + mac},
        {{"set", mac, "--mask", "0.0.0.0"}, "set text 1000 5000 " + zero + " mask=0.0.0.0 for " + mac},
        {{"set", mac, "--mask", "255.0.255.0"},
         "error: --mask 255.0.255.0 is not a network mask: its ones must come first, as in 255.255.255.0"},
        {{"set", mac, "--mask", "255.255.255.1"},
         "error: --mask 255.255.255.1 is not a network mask: its ones must come first, as in 255.255.255.0"},
        {{"set", mac, "--boot-delay", "x"}, "error: --boot-delay \"x\" is not a whole number"},
        {{"set", mac, "--baud", "2147483648"}, "error: --baud 2147483648 is out of range (-2147483648–2147483647)"},
        {{"set", mac, "--tftp-file", std::string(80, 'x')},
         "error: --tftp-file \"" + std::string(40, 'x') + "...\" is 80 bytes; the record holds 79"},
        {{"set", mac, "--tftp-file", "a\\b"},
         "error: --tftp-file \"a\\b\" has a backslash that is neither \\\\ nor \\xHH, or a zero byte"},
        {{"set", mac, "--tftp-file", "\xE2\x82\xAC"},
         "error: --tftp-file \"\xE2\x82\xAC\" has characters beyond 8-bit (Latin-1) text"},
        {{"set", mac, "--dns", "10.0.0.1", "--wait", "-1"}, "error: --wait -1 is out of range (0–3600000)"},
    };
    // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it; the words of
    // the failing row are printed with it.
    for (const auto& row : rows)
        EXPECT_EQ(Reading(row.args), row.reading) << ::testing::PrintToString(row.args);
}

// The record a set carries: the unit's own, changed as the window changes
// every record it sends, and in the named fields only.
TEST(CavrelCliSet, TheRecordIsTheUnitsWithTheNamedFieldsChanged)
{
    // The unit starts with values the window would not send as they are, so the test can tell what
    // a set normalises from what it leaves alone.
    UnitRecordSettings s;
    s.trapMode = 5;      // the window shows Reboot, and sends 0
    s.monitorPort = 7;   // Uart 0: sent as 0
    s.bootToApplication = 9;  // neither on nor off: kept as the unit gave it
    s.baudrate = 96;          // shown, and sent, as 9600
    s.tftpFile = std::string(80, 'x');  // the last byte is cleared
    const UnitConfig unit(BuildUnitRecord(s));

    // Only the DNS server is named; the other differences between sent and unit come from the
    // normalising.
    UnitChanges dns;
    dns.dns = Ipv4Octets{10, 0, 0, 1};
    const UnitConfig sent = ChangedRecord(unit, dns);
    ASSERT_EQ(sent.Bytes().size(), unit.Bytes().size());
    // Starting from the unit's own bytes means a byte not listed below must come back unchanged,
    // boot-to-application's 9 among them.
    std::vector<std::uint8_t> expected = unit.Bytes();
    expected[114] = 10, expected[117] = 1;             // the DNS server
    expected[26] = 0, expected[113] = 0;                // trap mode, monitor port
    expected[106] = 0;                                  // the file name's last byte
    // High byte first: 9600 is 37 * 256 + 128, so the bytes 0 and 96 become 37 and 128.
    expected[22] = 9600 >> 8, expected[23] = 9600 & 0xFF;  // the baud rate
    EXPECT_EQ(sent.Bytes(), expected) << "Length, MAC and tail as the unit sent them";

    // Naming a field overrides both rules above: boot-to-application's 9 gives way to 1, and trap
    // mode 5 becomes quiet reboot instead of the 0 it is normalised to.
    UnitChanges boot;
    boot.bootToApp = 1;
    boot.trapMode = TrapQuietReboot;
    EXPECT_EQ(ChangedRecord(unit, boot).BootToApplication(), 1) << "asked for by name";
    EXPECT_EQ(ChangedRecord(unit, boot).TrapMode(), TrapQuietReboot);

    // The set checked whole: the unit reporting the record as it was differs
    // in the DNS server only; what the set normalised does not count.
    EXPECT_TRUE(DifferingFields(sent, sent).empty());
    // What was asked comes first, what the unit reports second. The two records also differ in
    // trap mode (0 and 5), monitor port (0 and 7), baud rate (9600 and 96) and the file name's
    // last byte, yet only one difference may come out.
    const std::vector<FieldDifference> differing = DifferingFields(sent, unit);
    // ASSERT, because the next line reads the first element.
    ASSERT_EQ(differing.size(), 1u);
    EXPECT_EQ(DifferenceText(differing[0]), "dns: 10.0.0.1 asked, the unit reports 0.0.0.0");
    // A unit that reports the DNS server as asked but has another address and mask. Neither was
    // named in the set, and both must still be reported, the address before the mask.
    UnitConfig moved = sent;
    moved.SetIpAddress({10, 0, 0, 31});
    moved.SetNetworkMask({255, 255, 0, 0});
    std::vector<std::string> texts;
    for (const FieldDifference& d : DifferingFields(sent, moved))
        texts.push_back(DifferenceText(d));
    EXPECT_EQ(texts, (std::vector<std::string>{"ip: 0.0.0.0 asked, the unit reports 10.0.0.31",
                                               "mask: 255.255.255.0 asked, the unit reports 255.255.0.0"}))
        << "fields not named are checked too";
}

// A unit's texts are 8-bit (Latin-1) bytes; an interface's name is UTF-8 as
// the system gives it (Windows names them in the user's language).
TEST(CavrelCliList, UnitTextIsLatin1AndInterfaceNamesUtf8)
{
    // The byte E9 is Latin-1 for é. Both outputs are UTF-8, so it must appear there as C3 A9.
    UnitRecordSettings s;
    s.tftpFile = "f\xE9";
    // The description ends in the control byte 01, which has no printable form and so tests the
    // escaping.
    const ListedUnit unit{"", UnitConfig(BuildUnitRecord(s)), {10, 0, 0, 7}, 3, "caf\xE9\x01"};
    // The row holds a pointer to unit, so unit must outlive rows. The interface's name is UTF-8
    // already and must pass through unchanged; converting it from Latin-1 would turn the two bytes
    // of é into four.
    const std::vector<UnitRow> rows = {{&unit, "r\xC3\xA9seau", "r\xC3\xA9seau 10.0.0.1/24"}};
    const std::string json = UnitsAsJson(rows);
    // One form for a byte everywhere: \xHH, its backslash escaped in JSON.
    EXPECT_NE(json.find("\"tftp_file\": \"f\xC3\xA9\""), std::string::npos) << json;
    // In the JSON itself the byte reads \\x01, with two backslashes; the C++ literal doubles each
    // again.
    EXPECT_NE(json.find("\"description\": \"caf\xC3\xA9\\\\x01\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"interface\": \"r\xC3\xA9seau\""), std::string::npos) << json;
    const std::string csv = UnitsAsCsv(rows);
    // The commas on both sides pin the whole field, not just a part of it.
    EXPECT_NE(csv.find(",f\xC3\xA9,"), std::string::npos) << csv;
    // CSV does not escape backslashes, so the same byte has a single one here. The line end in the
    // pattern pins these as the row's last columns.
    EXPECT_NE(csv.find(",caf\xC3\xA9\\x01,10.0.0.7,r\xC3\xA9seau,true\n"), std::string::npos) << csv;
}
