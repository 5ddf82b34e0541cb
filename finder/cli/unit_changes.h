#pragma once
// The settings a command line asks to change in a unit's record, and the
// request that carries them: the unit's own record as last received, with
// the changes the finder's dialog makes to every set request (the file
// name's last byte cleared on selection; baud rate, monitor port, trap mode
// and boot to application as its fields hold them), and only the named
// fields changed.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "finder/core/unit_config.h"

struct UnitChanges {
    std::optional<Ipv4Octets> ip, mask, gateway, dns, tftpServer;
    std::optional<std::int32_t> baud;
    std::optional<std::string> tftpFile;  // Latin-1, at most 79 bytes
    std::optional<std::uint8_t> trapMode, bootDelay, bootToApp, monitorPort;

    bool Empty() const;
};

// The record the set request carries.
UnitConfig ChangedRecord(UnitConfig record, const UnitChanges& changes);

// One field of a record as the command line and the tables name it.
struct FieldValue {
    std::string name;   // "ip", "tftp_file", ...
    std::string value;  // as text; 8-bit text as its bytes
};
// Every field, in the order the tables list them.
std::vector<FieldValue> RecordFields(const UnitConfig& record);
