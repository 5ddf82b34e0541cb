/*
 * Pins down how a unit's binary record, its fields on screen and typed text turn into one another.
 * The tests share one made-up record: conversions out of it give list entries, web addresses and
 * field texts, and FieldsToRecord writes edited fields back into the same bytes. Typed text takes
 * two kinds of path: strict parsers that give no value for bad input, and the lenient
 * FieldsToRecord, which stores some number even for text such as "fast".
 */
#include <gtest/gtest.h>

#include "common/byte_order.h"
#include "finder/core/settings_conversions.h"
#include "unitsim/discovery_responder.h"

namespace {

// With the default tail the record is 148 bytes, 118 of fixed fields and 30 after them. A sender
// equal to its address gives the static form of an entry, another sender the DHCP form.
UnitConfig Record(std::size_t tail = 30)
{
    UnitRecordSettings s;
    const std::uint8_t ip[4] = {192, 168, 1, 20};
    std::copy_n(ip, 4, s.ip);
    const std::uint8_t mac[6] = {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
    std::copy_n(mac, 6, s.mac);
    s.tailLength = tail;
    return UnitConfig(BuildUnitRecord(s));
}

TEST(SettingsConversions, EntryForms)
{
    const UnitConfig r = Record();
    EXPECT_EQ(FormatUnitEntry(r, {192, 168, 1, 20}, "Press 4"), "MAC: [0a-1B-2C-3D-4E-5F]    IP:192.168.1.20 Press 4");
    EXPECT_EQ(FormatUnitEntry(r, {10, 0, 0, 7}, "Press 4"),
              "MAC:[0a-1B-2C-3D-4E-5F] IP:192.168.1.20 DHCP:10.0.0.7 Press 4");
    EXPECT_EQ(FormatUnitEntry(r, {192, 168, 1, 20}, ""), "MAC: [0a-1B-2C-3D-4E-5F]    IP:192.168.1.20 ")
        << "an empty description still follows a space";
    const std::string longest = FormatUnitEntry(UnitConfig(std::vector<std::uint8_t>(148, 0xFF)), {255, 255, 255, 254},
                                                std::string(79, 'd'));
    EXPECT_EQ(longest.size(), 143u);
}

TEST(SettingsConversions, EntryShowsControlBytesInAFormAnyFontDraws)
{
    const UnitConfig r = Record();
    const std::string entry = "MAC: [0a-1B-2C-3D-4E-5F]    IP:192.168.1.20 ";
    const struct {
        std::string description;
        std::string shown;  // UTF-8
    } cases[] = {
        {"a\nMAC: [x]", "a\\x0AMAC: [x]"},
        {"\r\t\v\f", "\\x0D\\x09\\x0B\\x0C"},
        {std::string("\x01\x1F\x7F", 3), "\\x01\\x1F\\x7F"},
        {"\x85\x9F", "\\x85\\x9F"},                       // C1 bytes too
        {"a\\x41", "a\\\\x41"},                             // a backslash is never read as a byte
        {"caf\xE9 \xA0", "caf\u00E9 \u00A0"},  // 8-bit letters stay what they are
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatUnitEntry(r, {192, 168, 1, 20}, c.description), entry + c.shown) << c.description;
}

// Bytes and their one-line form, both ways; forms that are not read back.
TEST(SettingsConversions, EscapedBytesRoundTrip)
{
    const std::string every = [] {
        std::string bytes;
        // Zero is left out because its escape is refused on the way back. The counter is an int:
        // an 8-bit one would wrap from 255 to 0 and the loop would not end.
        for (int b = 1; b < 256; ++b)
            bytes += char(b);
        return bytes;
    }();
    EXPECT_EQ(UnescapedBytes(EscapedBytes(every)), every);
    EXPECT_EQ(EscapedBytes("boot\\\x1B.bin"), "boot\\\\\\x1B.bin");
    // In turn: a backslash with nothing after it, an unknown letter, one digit where two are
    // needed, a digit that is not hexadecimal, and the zero byte.
    for (const char* refused : {"\\", "a\\q", "\\x4", "\\x4G", "\\x00"})
        EXPECT_FALSE(UnescapedBytes(refused).has_value()) << refused;
    EXPECT_EQ(UnescapedBytes("\\x1b\\X"), std::nullopt) << "an x in upper case is no escape";
    EXPECT_EQ(UnescapedBytes("\\x1b"), "\x1B");
}

// One reading of an address, for what is marked as typed and what is sent.
TEST(SettingsConversions, DottedAddressesExactly)
{
    // Exactly four parts, each at most 255, without sign or leading zero. Blanks around are
    // refused too, so a caller that accepts them has to trim first.
    const struct {
        const char* text;
        std::optional<Ipv4Octets> address;
    } rows[] = {
        {"192.168.50.254", Ipv4Octets{192, 168, 50, 254}},
        {"0.0.0.0", Ipv4Octets{0, 0, 0, 0}},
        {"255.255.255.255", Ipv4Octets{255, 255, 255, 255}},
        {"010.1.2.3", std::nullopt},  // octal to some readers
        {"10.1", std::nullopt},
        {"10.1.2.3.4", std::nullopt},
        {"256.1.1.1", std::nullopt},
        {"1000.1.1.1", std::nullopt},
        {"a.b.c.d", std::nullopt},
        {" 10.1.2.3", std::nullopt},
        {"10.1.2.3 ", std::nullopt},
        {"10..2.3", std::nullopt},
        {"+1.2.3.4", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ParseDottedAddress(row.text), row.address) << row.text;
    EXPECT_EQ(DottedAddress({10, 0, 255, 1}), "10.0.255.1");
}

TEST(SettingsConversions, BaudrateFieldAsTyped)
{
    // Blanks around the number are allowed, text after it is not. The range is that of a signed
    // 32-bit integer: 2147483647 passes, and one more gives no value rather than a wrapped or
    // clamped one.
    const struct {
        const char* text;
        std::optional<std::int32_t> value;
    } rows[] = {
        {"9600", 9600},           {" 115200 ", 115200},  {"-1", -1},
        {"2147483647", 2147483647}, {"-2147483648", std::int32_t(-2147483647 - 1)},
        {"2147483648", std::nullopt}, {"99999999999", std::nullopt}, {"fast", std::nullopt},
        {"9600 baud", std::nullopt}, {"", std::nullopt},          {"-", std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ParseBaudrateField(row.text), row.value) << row.text;
}

TEST(SettingsConversions, WebpageOpensTheUnitsRealAddress)
{
    const UnitConfig r = Record();
    EXPECT_EQ(WebpageUrl(r, {192, 168, 1, 20}), "http://192.168.1.20");
    EXPECT_EQ(WebpageUrl(r, {10, 0, 0, 7}), "http://10.0.0.7") << "a DHCP-form entry: where it answered from";
    // Whatever the description says, the address comes from the record and the sender.
    const std::string entry = FormatUnitEntry(r, {192, 168, 1, 20}, "x DHCP:attacker.example/x");
    EXPECT_NE(entry.find("DHCP:attacker"), std::string::npos);
    EXPECT_EQ(WebpageUrl(r, {192, 168, 1, 20}), "http://192.168.1.20");
}

TEST(SettingsConversions, RecordToFields)
{
    UnitConfig r = Record();
    r.SetBaudrate(115200);
    r.SetTftpFile("kv19.bin");
    r.SetBootDelay(7);
    r.SetBootToApplication(2);
    SettingsFields f = RecordToFields(r);
    EXPECT_EQ(f.macText, "0a-1B-2C-3D-4E-5F");
    EXPECT_EQ(f.ip, (Ipv4Octets{192, 168, 1, 20}));
    EXPECT_EQ(f.networkMask, (Ipv4Octets{255, 255, 255, 0}));
    EXPECT_EQ(f.m_strBaudrate, "115200");
    EXPECT_EQ(f.m_strTftpFile, "kv19.bin");
    EXPECT_EQ(f.m_nBootDelay, 7);
    EXPECT_EQ(f.m_bBootToApplication, 2);

    // Values without a text of their own show the text for 0: ports 7 and 255 as "Uart 0", trap
    // mode 5 as "Reboot". Writing such fields back therefore stores 0.
    struct Case {
        std::uint8_t monitorPort, trapMode;
        const char* monitorText;
        const char* trapText;
    } cases[] = {{0, 0, "Uart 0", "Reboot"}, {1, 1, "Uart 1", "Halt"}, {7, 2, "Uart 0", "Quiet Reboot"},
                 {255, 5, "Uart 0", "Reboot"}};
    for (const Case& c : cases) {
        r.SetMonitorPort(c.monitorPort);
        r.SetTrapMode(c.trapMode);
        f = RecordToFields(r);
        EXPECT_EQ(f.m_strMonitorPort, c.monitorText) << int(c.monitorPort);
        EXPECT_EQ(f.m_strTrapMode, c.trapText) << int(c.trapMode);
    }
    r.SetBaudrate(std::int32_t(0x80000000u));
    EXPECT_EQ(RecordToFields(r).m_strBaudrate, "-2147483648");
}

TEST(SettingsConversions, FieldsToRecord)
{
    // The baud rate is read as far as the digits go, after blanks and a sign: "9600 baud" sends
    // 9600 and "fast" sends 0. 4294967297 is 2 to the 32nd plus 1, so its low 32 bits are 1. Combo
    // texts must match exactly, case and trailing blanks included, or 0 is sent.
    struct Case {
        const char* baud;
        std::uint32_t sent;
        const char* monitor;
        std::uint8_t monitorSent;
        const char* trap;
        std::uint8_t trapSent;
    } cases[] = {
        {"9600 baud", 9600, "Uart 1", 1, "Quiet Reboot", 2},
        {"fast", 0, "uart 1", 0, "halt", 0},
        {"-1", 0xFFFFFFFFu, "Uart 0", 0, "Halt", 1},
        {"  +115200", 115200, "Uart 1 ", 0, "Reboot", 0},
        {"4294967297", 1, "", 0, "", 0},
    };
    for (const Case& c : cases) {
        UnitConfig r = Record();
        const std::vector<std::uint8_t> before = r.Bytes();
        SettingsFields f = RecordToFields(r);
        f.m_strBaudrate = c.baud;
        f.m_strMonitorPort = c.monitor;
        f.m_strTrapMode = c.trap;
        FieldsToRecord(f, r);
        EXPECT_EQ(GetBe32(r.Bytes().data() + 20), c.sent) << c.baud;
        EXPECT_EQ(r.MonitorPort(), c.monitorSent) << c.monitor;
        EXPECT_EQ(r.TrapMode(), c.trapSent) << c.trap;
        // Three ranges the fields must leave alone: bytes 0 to 3, 107 to 112 and 118 to the end.
        // The MAC picks the unit that applies a set request, so a change there would address
        // another one.
        EXPECT_TRUE(std::equal(before.begin(), before.begin() + 4, r.Bytes().begin())) << "Length";
        EXPECT_TRUE(std::equal(before.begin() + 107, before.begin() + 113, r.Bytes().begin() + 107)) << "MAC";
        EXPECT_TRUE(std::equal(before.begin() + 118, before.end(), r.Bytes().begin() + 118)) << "tail";
    }

    UnitConfig r = Record();
    // The file name has the 80 bytes 27 to 106, and the last is kept zero as its end. A name of
    // 100 characters is therefore cut to 79, filling 27 to 105.
    r.ClearTftpFileEnd();
    SettingsFields f = RecordToFields(r);
    f.m_strTftpFile = std::string(100, 'n');
    f.ip = {10, 1, 2, 3};
    f.dns = {9, 9, 9, 9};
    f.m_nBootDelay = 200;
    f.m_bBootToApplication = 0;
    FieldsToRecord(f, r);
    EXPECT_EQ(r.TftpFile(), std::string(79, 'n'));
    EXPECT_EQ(r.Bytes()[106], 0);
    EXPECT_EQ(r.IpAddress(), (Ipv4Octets{10, 1, 2, 3}));
    EXPECT_EQ(r.Dns(), (Ipv4Octets{9, 9, 9, 9}));
    EXPECT_EQ(r.BootDelay(), 200);
    EXPECT_EQ(r.BootToApplication(), 0);
}

TEST(SettingsConversions, BootDelayRule)
{
    // -1 stands for a refusal, which cannot be mistaken for an accepted value from 0 to 255. A
    // plus sign passes before 7 but not before 0.
    const std::pair<const char*, int> cases[] = {
        {"12", 12},  {" 12 ", 12}, {"\t0", 0},  {"255", 255}, {"+7", 7},   {"007", 7},
        {"300", -1}, {"256", -1},  {"12a", -1}, {"-1", -1},   {"", -1},    {"   ", -1},
        {"+", -1},   {"+0", -1},   {"1 2", -1}, {"99999999999999999999", -1},
    };
    for (const auto& [text, expected] : cases) {
        const auto value = ParseBootDelay(text);
        EXPECT_EQ(value ? int(*value) : -1, expected) << '"' << text << '"';
    }
    // Two digits and 29 blanks make up the 31 characters, so the x is the 32nd and goes unseen;
    // within reach it would refuse the text, as "12a" is refused.
    EXPECT_EQ(ParseBootDelay("12" + std::string(29, ' ') + "x"), 12) << "only 31 characters are read";
}

TEST(SettingsConversions, ComboTextRule)
{
    // The order matters, since the result is an index and the first match wins: "1" also begins
    // 19200 at 6 and 115200 at 9.
    const std::vector<std::string> baud = {"300", "600", "1200", "2400", "4800", "9600", "19200", "38400", "57600",
                                           "115200"};
    EXPECT_EQ(MatchComboItem(baud, "1"), 2) << "the first item beginning with 1 is 1200";
    EXPECT_EQ(MatchComboItem(baud, "115200"), 9);
    EXPECT_EQ(MatchComboItem(baud, "0"), -1);
    EXPECT_EQ(MatchComboItem(baud, ""), -1);
    EXPECT_EQ(MatchComboItem({"Reboot", "Halt", "Quiet Reboot"}, "quiet"), 2);
}

}  // namespace
