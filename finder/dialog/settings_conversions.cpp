/*
 * Turns a unit's record into list text and dialog field values, and turns those values and typed
 * text back into a record. RecordToFields and FieldsToRecord mirror each other except for the MAC
 * address, which goes only towards the dialog. The functions share no state, so they can be called
 * in any order.
 */
#include "finder/dialog/settings_conversions.h"

#include <cctype>
#include <cstdio>

namespace {

std::string Dotted(const Ipv4Octets& a)
{
    return std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." +
           std::to_string(a[3]);
}

// First byte in lower case, the other five in upper case.
std::string MacText(const MacOctets& m)
{
    // Six pairs of digits, five dashes and the closing null make exactly 18.
    char text[18];
    std::snprintf(text, sizeof text, "%02x-%02X-%02X-%02X-%02X-%02X", m[0], m[1], m[2], m[3], m[4], m[5]);
    return text;
}

// The description as UTF-8 text on one line: its 8-bit characters as they
// are, and each control character (below 0x20, and 0x7F) as its visible
// picture from the U+2400 block, so no unit can start a second row.
std::string VisibleDescription(const std::string& description)
{
    std::string text;
    for (const char c : description) {
        const unsigned byte = static_cast<unsigned char>(c);
        // The cast above keeps bytes from 0x80 up positive where char is signed. A line feed,
        // 0x0A, becomes 0x240A and is written as E2 90 8A; 0xE9 stays 0xE9 and is written as C3
        // A9.
        const unsigned shown = byte < 0x20 ? 0x2400 + byte : byte == 0x7F ? 0x2421 : byte;
        if (shown < 0x80) {
            text += char(shown);
        } else if (shown < 0x800) {
            text += char(0xC0 | shown >> 6);
            text += char(0x80 | (shown & 0x3F));
        } else {
            text += char(0xE0 | shown >> 12);
            text += char(0x80 | (shown >> 6 & 0x3F));
            text += char(0x80 | (shown & 0x3F));
        }
    }
    return text;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

}  // namespace

std::string FormatUnitEntry(const UnitConfig& record, const Ipv4Octets& sender, const std::string& description)
{
    const std::string mac = MacText(record.MacAddress());
    const Ipv4Octets ip = record.IpAddress();
    const std::string shown = VisibleDescription(description);
    // A record address equal to the sender's gives the static form; otherwise both addresses are
    // shown, the one stored in the record and the one that answered.
    if (ip == sender)
        return "MAC: [" + mac + "]    IP:" + Dotted(ip) + " " + shown;
    return "MAC:[" + mac + "] IP:" + Dotted(ip) + " DHCP:" + Dotted(sender) + " " + shown;
}

std::string WebpageHost(const UnitConfig&, const Ipv4Octets& sender)
{
    // A static-form entry's IpAddress is the sender's address; a DHCP-form
    // entry is reached where it answered from.
    return Dotted(sender);
}

std::string WebpageUrl(const UnitConfig& record, const Ipv4Octets& sender)
{
    return "http://" + WebpageHost(record, sender);
}

SettingsFields RecordToFields(const UnitConfig& record)
{
    SettingsFields f;
    f.ip = record.IpAddress();
    f.networkMask = record.NetworkMask();
    f.gateway = record.Gateway();
    f.dns = record.Dns();
    f.tftpServer = record.TftpServer();
    f.macText = MacText(record.MacAddress());
    f.m_strBaudrate = std::to_string(record.Baudrate());
    // A port other than 1 shows as "Uart 0", and a trap mode that is neither halt nor quiet reboot
    // as "Reboot", so a later FieldsToRecord stores those defaults in place of the odd value.
    f.m_strMonitorPort = record.MonitorPort() == 1 ? "Uart 1" : "Uart 0";
    f.m_strTrapMode = record.TrapMode() == TrapHalt ? "Halt" : record.TrapMode() == TrapQuietReboot ? "Quiet Reboot"
                                                                                                     : "Reboot";
    f.m_strTftpFile = record.TftpFile();
    f.m_bBootToApplication = record.BootToApplication();
    f.m_nBootDelay = record.BootDelay();
    return f;
}

// Overwrites only the settings listed here; the MAC address stays as the record had it, so pass
// the record of the unit being set, not a blank one.
void FieldsToRecord(const SettingsFields& f, UnitConfig& record)
{
    record.SetIpAddress(f.ip);
    record.SetNetworkMask(f.networkMask);
    record.SetGateway(f.gateway);
    record.SetDns(f.dns);
    record.SetTftpServer(f.tftpServer);
    record.SetTftpFile(f.m_strTftpFile);
    // The number is kept, not reduced to true or false, so a third state of 2 survives the round
    // trip.
    record.SetBootToApplication(std::uint8_t(f.m_bBootToApplication));
    record.SetBaudrate(ParseBaudrate(f.m_strBaudrate));
    record.SetBootDelay(f.m_nBootDelay);
    record.SetMonitorPort(f.m_strMonitorPort == "Uart 1" ? 1 : 0);
    record.SetTrapMode(f.m_strTrapMode == "Quiet Reboot" ? TrapQuietReboot
                       : f.m_strTrapMode == "Halt"       ? TrapHalt
                                                         : TrapReboot);
}

// Reads leading white space, one sign and then digits up to the first other character: "9600x"
// gives 9600, and text without digits gives 0. It reports no error, so callers must check the text
// beforehand.
std::int32_t ParseBaudrate(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // Unsigned arithmetic wraps on overflow where signed would be undefined: "4294967297" gives 1.
    std::uint32_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = value * 10 + std::uint32_t(text[i] - '0');
    return std::int32_t(negative ? 0u - value : value);
}

std::optional<std::uint8_t> ParseBootDelay(const std::string& whole)
{
    const std::string text = whole.substr(0, 31);  // only the first 31 characters are read
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    if (i == text.size() || text[i] == '-')
        return std::nullopt;
    // Noted before a plus sign is skipped, because a result of zero counts only when the text
    // itself begins with 0: "0" and "007" are accepted, "+0" is refused.
    const bool startsWithZero = text[i] == '0';
    if (text[i] == '+')
        ++i;
    unsigned long value = 0;
    bool anyDigit = false;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        anyDigit = true;
        // Digits stop adding up once the value passes 255, so it never exceeds 2559 and a long run
        // of digits cannot wrap back into range.
        if (value < 256)
            value = value * 10 + unsigned(text[i] - '0');
    }
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    if (!anyDigit || i != text.size() || value > 255 || (value == 0 && !startsWithZero))
        return std::nullopt;
    return std::uint8_t(value);
}

// Finds the first item that begins with the text, ignoring case: "uart" against "Uart 0" and "Uart
// 1" gives 0.
int MatchComboItem(const std::vector<std::string>& items, const std::string& text)
{
    // Without this, empty text would match the first item.
    if (text.empty())
        return -1;
    for (std::size_t k = 0; k < items.size(); ++k) {
        const std::string& item = items[k];
        // Also keeps item[i] below within bounds.
        if (item.size() < text.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < text.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(item[i])) == std::tolower(static_cast<unsigned char>(text[i]));
        if (same)
            return int(k);
    }
    return -1;
}
