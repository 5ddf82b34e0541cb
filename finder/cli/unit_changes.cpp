#include "finder/cli/unit_changes.h"

#include <cstdio>

#include "finder/core/settings_conversions.h"

namespace {

const char* TrapModeText(std::uint8_t mode)
{
    return mode == TrapHalt ? "Halt" : mode == TrapQuietReboot ? "Quiet Reboot" : "Reboot";
}

}  // namespace

std::string MacWithColons(const MacOctets& mac)
{
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return text;
}

bool UnitChanges::Empty() const
{
    return !ip && !mask && !gateway && !dns && !tftpServer && !baud && !tftpFile && !trapMode && !bootDelay &&
           !bootToApp && !monitorPort;
}

UnitConfig ChangedRecord(UnitConfig record, const UnitChanges& c)
{
    // As the dialog does: selecting a unit clears the file name's last byte,
    // its fields show the record, the set writes them all back.
    record.ClearTftpFileEnd();
    SettingsFields f = RecordToFields(record);
    if (c.ip) f.ip = *c.ip;
    if (c.mask) f.networkMask = *c.mask;
    if (c.gateway) f.gateway = *c.gateway;
    if (c.dns) f.dns = *c.dns;
    if (c.tftpServer) f.tftpServer = *c.tftpServer;
    // The window's baud rate box shows the first rate that begins with the
    // record's (1 as 1200), and sends what it shows.
    f.m_strBaudrate = c.baud ? std::to_string(*c.baud) : ShownBaudrate(f.m_strBaudrate);
    if (c.tftpFile) f.m_strTftpFile = *c.tftpFile;
    if (c.trapMode) f.m_strTrapMode = TrapModeText(*c.trapMode);
    if (c.bootDelay) f.m_nBootDelay = *c.bootDelay;
    if (c.bootToApp)
        f.m_bBootToApplication = *c.bootToApp;
    else if (f.m_bBootToApplication > 2)
        f.m_bBootToApplication = 0;  // the dialog's check box holds off, on or unknown (2), nothing else
    if (c.monitorPort) f.m_strMonitorPort = *c.monitorPort == 1 ? "Uart 1" : "Uart 0";
    FieldsToRecord(f, record);
    return record;
}

std::vector<FieldValue> RecordFields(const UnitConfig& r)
{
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

std::vector<std::string> FieldsNotTaken(const UnitChanges& c, const UnitConfig& reported)
{
    std::vector<std::string> differing;
    const auto check = [&](const char* name, bool asked, const std::string& wanted, const std::string& now) {
        if (asked && wanted != now)
            differing.push_back(std::string(name) + ": " + wanted + " asked, the unit reports " + now);
    };
    check("ip", bool(c.ip), c.ip ? DottedAddress(*c.ip) : "", DottedAddress(reported.IpAddress()));
    check("mask", bool(c.mask), c.mask ? DottedAddress(*c.mask) : "", DottedAddress(reported.NetworkMask()));
    check("gateway", bool(c.gateway), c.gateway ? DottedAddress(*c.gateway) : "", DottedAddress(reported.Gateway()));
    check("dns", bool(c.dns), c.dns ? DottedAddress(*c.dns) : "", DottedAddress(reported.Dns()));
    check("tftp_server", bool(c.tftpServer), c.tftpServer ? DottedAddress(*c.tftpServer) : "",
          DottedAddress(reported.TftpServer()));
    check("baud", bool(c.baud), c.baud ? std::to_string(*c.baud) : "", std::to_string(reported.Baudrate()));
    check("tftp_file", bool(c.tftpFile), c.tftpFile ? EscapedBytes(*c.tftpFile) : "",
          EscapedBytes(reported.TftpFile()));
    check("trap_mode", bool(c.trapMode), c.trapMode ? std::to_string(*c.trapMode) : "",
          std::to_string(reported.TrapMode()));
    check("boot_delay", bool(c.bootDelay), c.bootDelay ? std::to_string(*c.bootDelay) : "",
          std::to_string(reported.BootDelay()));
    check("boot_to_app", bool(c.bootToApp), c.bootToApp ? std::to_string(*c.bootToApp) : "",
          std::to_string(reported.BootToApplication()));
    check("monitor_port", bool(c.monitorPort), c.monitorPort ? std::to_string(*c.monitorPort) : "",
          std::to_string(reported.MonitorPort()));
    return differing;
}
