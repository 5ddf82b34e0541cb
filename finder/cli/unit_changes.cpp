/*
 * Turns the options named on a command line into a full record to send, and turns a record into
 * named text values. A change passes through the dialog's field form and back, so the record sent
 * is built by the same conversions as the window's. The field list feeds the tables, JSON and CSV.
 */
#include "finder/cli/unit_changes.h"

#include <cstdio>

#include "finder/core/settings_conversions.h"

namespace {

// A mode that is neither TrapHalt nor TrapQuietReboot reads as "Reboot".
const char* TrapModeText(std::uint8_t mode)
{
    return mode == TrapHalt ? "Halt" : mode == TrapQuietReboot ? "Quiet Reboot" : "Reboot";
}

}  // namespace

bool UnitChanges::Empty() const
{
    // Tests whether each option was given, not its value: a boot delay of 0 is a change.
    return !ip && !mask && !gateway && !dns && !tftpServer && !baud && !tftpFile && !trapMode && !bootDelay &&
           !bootToApp && !monitorPort;
}

UnitConfig ChangedRecord(UnitConfig record, const UnitChanges& c)
{
    // As the dialog does: its fields show the record, the set writes them
    // all back, the named ones changed.
    record = RecordAsShown(record);
    // Taken after RecordAsShown, so fields that are not named carry the shown values back.
    SettingsFields f = RecordToFields(record);
    if (c.ip) f.ip = *c.ip;
    if (c.mask) f.networkMask = *c.mask;
    if (c.gateway) f.gateway = *c.gateway;
    if (c.dns) f.dns = *c.dns;
    if (c.tftpServer) f.tftpServer = *c.tftpServer;
    if (c.baud) f.m_strBaudrate = std::to_string(*c.baud);
    if (c.tftpFile) f.m_strTftpFile = *c.tftpFile;
    if (c.trapMode) f.m_strTrapMode = TrapModeText(*c.trapMode);
    if (c.bootDelay) f.m_nBootDelay = *c.bootDelay;
    if (c.bootToApp) f.m_bBootToApplication = *c.bootToApp;
    if (c.monitorPort) f.m_strMonitorPort = *c.monitorPort == 1 ? "Uart 1" : "Uart 0";
    FieldsToRecord(f, record);
    return record;
}

std::vector<FieldValue> RecordFields(const UnitConfig& r)
{
    // The MAC must stay first: UnitsAsText takes its MAC column from the front of this list.
    return {
        {"mac", MacWithColons(r.MacAddress())},
        {"ip", DottedAddress(r.IpAddress())},
        {"mask", DottedAddress(r.NetworkMask())},
        {"gateway", DottedAddress(r.Gateway())},
        {"dns", DottedAddress(r.Dns())},
        {"baud", std::to_string(r.Baudrate())},
        {"tftp_server", DottedAddress(r.TftpServer())},
        {"tftp_file", r.TftpFile()},
        {"trap_mode", std::to_string(r.TrapMode())},
        {"boot_delay", std::to_string(r.BootDelay())},
        {"boot_to_app", std::to_string(r.BootToApplication())},
        {"monitor_port", std::to_string(r.MonitorPort())},
    };
}
