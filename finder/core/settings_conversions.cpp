/*
 * Turns a unit's record into display text and settings fields, and typed text back into values.
 * RecordToFields and FieldsToRecord are the two directions; RecordAsShown sends a record through
 * both, which leaves only what the fields can express. The parsers that return an optional refuse
 * bad text as a whole, while ParseBaudrate takes what digits it finds and cannot fail. Escaping
 * and unescaping bytes are a pair too, and must agree on the form they use.
 */
#include "finder/core/settings_conversions.h"

#include <cctype>
#include <cstdio>

#include "common/latin1_text.h"

namespace {

std::string Dotted(const Ipv4Octets& a)
{
    return DottedAddress(a);
}

bool IsControlByte(unsigned byte)
{
    return byte < 0x20 || byte == 0x7F || (byte >= 0x80 && byte <= 0x9F);
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// First byte in lower case, the other five in upper case.
std::string MacText(const MacOctets& m)
{
    // Six pairs of digits, five separators and the terminating zero make 18.
    char text[18];
    std::snprintf(text, sizeof text, "%02x-%02X-%02X-%02X-%02X-%02X", m[0], m[1], m[2], m[3], m[4], m[5]);
    return text;
}

// The description as UTF-8 text on one line, so no unit can start a second
// row, nor show a byte as a box that tells nothing.
std::string VisibleDescription(const std::string& description)
{
    // Escaping has to come first, while a character is still one byte. In UTF-8 the letter 0xC0
    // becomes C3 80, and its second byte would then be taken for a control byte.
    return Utf8FromLatin1(EscapedBytes(description));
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

std::string MacWithColons(const MacOctets& mac)
{
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return text;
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
    // A port other than 1 reads as Uart 0, and a trap mode other than halt or quiet reboot as
    // Reboot, so FieldsToRecord writes 0 back for such values.
    f.m_strMonitorPort = record.MonitorPort() == 1 ? "Uart 1" : "Uart 0";
    f.m_strTrapMode = record.TrapMode() == TrapHalt ? "Halt" : record.TrapMode() == TrapQuietReboot ? "Quiet Reboot"
                                                                                                     : "Reboot";
    f.m_strTftpFile = record.TftpFile();
    f.m_bBootToApplication = record.BootToApplication();
    f.m_nBootDelay = record.BootDelay();
    return f;
}

UnitConfig RecordAsShown(UnitConfig record)
{
    // Done apart from the fields, because SetTftpFile leaves this byte as it is.
    record.ClearTftpFileEnd();
    SettingsFields f = RecordToFields(record);
    f.m_strBaudrate = ShownBaudrate(f.m_strBaudrate);
    // Writing the name back also zeroes the bytes behind its first zero, so records that differ
    // only in that padding come out alike.
    FieldsToRecord(f, record);
    return record;
}

void FieldsToRecord(const SettingsFields& f, UnitConfig& record)
{
    record.SetIpAddress(f.ip);
    record.SetNetworkMask(f.networkMask);
    record.SetGateway(f.gateway);
    record.SetDns(f.dns);
    record.SetTftpServer(f.tftpServer);
    record.SetTftpFile(f.m_strTftpFile);
    record.SetBootToApplication(std::uint8_t(f.m_bBootToApplication));
    // Text without a number is stored as 0 here; ParseBaudrateField is the one that can tell a
    // caller the text is bad.
    record.SetBaudrate(ParseBaudrate(f.m_strBaudrate));
    record.SetBootDelay(f.m_nBootDelay);
    record.SetMonitorPort(f.m_strMonitorPort == "Uart 1" ? 1 : 0);
    record.SetTrapMode(f.m_strTrapMode == "Quiet Reboot" ? TrapQuietReboot
                       : f.m_strTrapMode == "Halt"       ? TrapHalt
                                                         : TrapReboot);
}

std::int32_t ParseBaudrate(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::uint32_t value = 0;
    // Unsigned arithmetic, so that a long number wraps instead of overflowing a signed type:
    // 4294967297 gives 1.
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = value * 10 + std::uint32_t(text[i] - '0');
    return std::int32_t(negative ? 0u - value : value);
}

std::optional<std::int32_t> ParseBaudrateField(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::int64_t value = 0;
    std::size_t digits = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, ++digits) {
        value = value * 10 + (text[i] - '0');
        // Checked after each digit, so the value stays far below the 64-bit limit however long the
        // text. 2147483648 itself must pass here, since it is valid behind a minus sign.
        if (value > 2'147'483'648LL)
            return std::nullopt;
    }
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    // Blanks or a lone sign leave no digits, and "96 00" stops at its second group; both are
    // refused.
    if (digits == 0 || i != text.size())
        return std::nullopt;
    value = negative ? -value : value;
    // Catches 2147483648 without a minus sign, the one value the check in the loop lets through
    // too high.
    if (value > 2'147'483'647LL)
        return std::nullopt;
    return std::int32_t(value);
}

std::optional<Ipv4Octets> ParseDottedAddress(const std::string& text)
{
    Ipv4Octets address{};
    std::size_t i = 0;
    for (std::size_t part = 0; part < address.size(); ++part) {
        // Consumes the dot before each part but the first. "10.1" fails at the third part, where
        // the text has already ended.
        if (part > 0 && (i >= text.size() || text[i++] != '.'))
            return std::nullopt;
        const std::size_t start = i;
        unsigned value = 0;
        // Takes three digits at most: in "1921.0.0.1" the fourth digit stands where a dot is due,
        // and the text is refused.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 3)
            value = value * 10 + unsigned(text[i++] - '0');
        const std::size_t digits = i - start;
        if (digits == 0 || value > 255 || (digits > 1 && text[start] == '0'))
            return std::nullopt;
        address[part] = std::uint8_t(value);
    }
    if (i != text.size())
        return std::nullopt;
    return address;
}

std::string DottedAddress(const Ipv4Octets& a)
{
    return std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." +
           std::to_string(a[3]);
}

std::string EscapedBytes(const std::string& bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : bytes) {
        // Goes through unsigned char because a plain char may be signed: 0x85 would become a huge
        // number and slip past the control byte test.
        const unsigned byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            text += "\\\\";
        } else if (IsControlByte(byte)) {
            text += "\\x";
            text += hex[byte >> 4];
            text += hex[byte & 0xF];
        } else {
            text += c;
        }
    }
    return text;
}

std::optional<std::string> UnescapedBytes(const std::string& text)
{
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '\\') {
            bytes += '\\';
            ++i;
            continue;
        }
        // An escape needs three characters after the backslash, so a cut one such as "\x4" at the
        // end of the text is refused before anything past it is read.
        if (i + 3 >= text.size() || text[i + 1] != 'x')
            return std::nullopt;
        const int high = HexDigit(text[i + 2]), low = HexDigit(text[i + 3]);
        if (high < 0 || low < 0 || (high == 0 && low == 0))
            return std::nullopt;
        bytes += char(high << 4 | low);
        // Together with the loop's own step this passes all four characters of an escape such as
        // \x0A.
        i += 3;
    }
    return bytes;
}

std::optional<std::uint8_t> ParseBootDelay(const std::string& whole)
{
    const std::string text = whole.substr(0, 31);  // only the first 31 characters are read
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    if (i == text.size() || text[i] == '-')
        return std::nullopt;
    // Noted before a plus sign is skipped, and used below to tell a typed zero: "0" and "00" are
    // accepted, "+0" is not.
    const bool startsWithZero = text[i] == '0';
    if (text[i] == '+')
        ++i;
    unsigned long value = 0;
    bool anyDigit = false;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        anyDigit = true;
        // Stops growing once past 255, so no run of digits can overflow it; the largest value
        // reached is 2559, which is refused below.
        if (value < 256)
            value = value * 10 + unsigned(text[i] - '0');
    }
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    if (!anyDigit || i != text.size() || value > 255 || (value == 0 && !startsWithZero))
        return std::nullopt;
    return std::uint8_t(value);
}

int MatchComboItem(const std::vector<std::string>& items, const std::string& text)
{
    if (text.empty())
        return -1;
    for (std::size_t k = 0; k < items.size(); ++k) {
        const std::string& item = items[k];
        // A shorter item cannot begin with the text, and skipping it keeps item[i] in range.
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

const std::vector<std::string>& BaudrateItems()
{
    static const std::vector<std::string> items = {"300",  "600",   "1200",  "2400",  "4800",
                                                   "9600", "19200", "38400", "57600", "115200"};
    return items;
}

std::string ShownBaudrate(const std::string& text)
{
    // The order of the items decides: "1" gives 1200, which stands before 19200 and 115200, while
    // "115" gives 115200. 14400 begins no item and stays as it is.
    const int match = MatchComboItem(BaudrateItems(), text);
    return match >= 0 ? BaudrateItems()[std::size_t(match)] : text;
}

const char* const MaskRuleText = "its ones must come first, as in 255.255.255.0";

bool IsContiguousMask(const Ipv4Octets& mask)
{
    // Widened before the shift, as an octet of 128 or more moved up 24 bits does not fit a signed
    // int.
    const std::uint32_t bits = std::uint32_t(mask[0]) << 24 | std::uint32_t(mask[1]) << 16 |
                               std::uint32_t(mask[2]) << 8 | mask[3];
    const std::uint32_t zeros = ~bits;  // the host part: ones from the lowest bit up, nothing above
    return (zeros & (zeros + 1)) == 0;
}
