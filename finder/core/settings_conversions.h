#pragma once
// The conversions between a unit's record and what the finder shows: the
// list entry's text, the web page's address, and the settings fields.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "finder/core/unit_config.h"

// What the settings controls show.
struct SettingsFields {
    Ipv4Octets ip{};
    Ipv4Octets networkMask{};
    Ipv4Octets gateway{};
    Ipv4Octets dns{};
    Ipv4Octets tftpServer{};
    std::string macText;
    std::string m_strBaudrate;
    int m_bBootToApplication = 1;
    std::string m_strTftpFile;
    std::uint8_t m_nBootDelay = 0;
    std::string m_strMonitorPort;
    std::string m_strTrapMode;
};

// The list entry, as UTF-8: the static form when the record's IpAddress is
// the sender's address, otherwise the DHCP form that also shows the sender.
// The description is shown as EscapedBytes shows it, so every reply is
// exactly one row that any font draws.
std::string FormatUnitEntry(const UnitConfig& record, const Ipv4Octets& sender, const std::string& description);

// Where the unit's web page is: the address it answered from for an entry in
// the DHCP form, its IpAddress otherwise; never text taken from the entry.
std::string WebpageHost(const UnitConfig& record, const Ipv4Octets& sender);
std::string WebpageUrl(const UnitConfig& record, const Ipv4Octets& sender);

// "00:50:C2:4A:10:21", as cavrel-cli writes and takes a MAC.
std::string MacWithColons(const MacOctets& mac);

SettingsFields RecordToFields(const UnitConfig& record);
// The record as the dialog's fields show it and a set sends it back
// unedited: the file name's last byte cleared (as selecting a unit does),
// the baud rate as its box shows it (1 as 1200), trap mode and monitor port
// as their boxes hold them; boot to application as the unit gave it (a value
// neither on nor off is kept).
UnitConfig RecordAsShown(UnitConfig record);
// Writes the edited fields into the record; Length, MacAddress and the tail
// are left as they are.
void FieldsToRecord(const SettingsFields& fields, UnitConfig& record);

// A decimal number as the record's baud rate is read back from text:
// leading white space, an optional sign, digits up to the first other
// character; no digits give 0; the value is kept modulo 2^32.
std::int32_t ParseBaudrate(const std::string& text);

// The baud rate field as typed: blanks around an optional sign and decimal
// digits, a value within signed 32 bits (a unit's record may hold any);
// nullopt for anything else.
std::optional<std::int32_t> ParseBaudrateField(const std::string& text);

// A dotted IPv4 address exactly: four decimal parts of 1 to 3 digits, each
// 0 to 255, without leading zeros (010 could be read as octal 8), and
// nothing else. One reading for what is marked as typed and what is sent.
std::optional<Ipv4Octets> ParseDottedAddress(const std::string& text);
std::string DottedAddress(const Ipv4Octets& address);

// A network mask: its one bits first, then only zeros (255.255.255.0,
// 0.0.0.0). 255.0.255.0 is none, and no unit can route with it.
bool IsContiguousMask(const Ipv4Octets& mask);
// Why a mask was refused: "its ones must come first, as in 255.255.255.0".
extern const char* const MaskRuleText;

// 8-bit text as one editable line any font draws: a backslash as \\, the
// control bytes (below 0x20, 0x7F and 0x80 to 0x9F) as \xHH, every other
// byte as its Latin-1 character.
std::string EscapedBytes(const std::string& bytes);
// The bytes back from that form; nullopt for a backslash not followed by
// another one or by x and two hex digits, or for a byte 0, which would end
// a name early.
std::optional<std::string> UnescapedBytes(const std::string& text);

// The boot delay field: 0..255 with blanks around it, or nullopt.
std::optional<std::uint8_t> ParseBootDelay(const std::string& text);

// The first item that begins with `text`, letter case aside; -1 when none
// does or the text is empty.
int MatchComboItem(const std::vector<std::string>& items, const std::string& text);

// The baud rates the settings offer, in the order they are listed.
const std::vector<std::string>& BaudrateItems();
// A record's baud rate as the settings field then holds it: the first item
// that begins with its text (a unit reporting 1 is shown, and set, as
// 1200), otherwise the text itself.
std::string ShownBaudrate(const std::string& text);
