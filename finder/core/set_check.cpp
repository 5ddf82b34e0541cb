#include "finder/core/set_check.h"

#include "finder/core/settings_conversions.h"

namespace {

// The fields a set carries, each as the tables show it.
std::vector<std::pair<const char*, std::string>> ShownFields(const UnitConfig& r)
{
    return {
        {"ip", DottedAddress(r.IpAddress())},
        {"mask", DottedAddress(r.NetworkMask())},
        {"gateway", DottedAddress(r.Gateway())},
        {"dns", DottedAddress(r.Dns())},
        {"baud", std::to_string(r.Baudrate())},
        {"tftp_server", DottedAddress(r.TftpServer())},
        {"tftp_file", EscapedBytes(r.TftpFile())},
        {"trap_mode", std::to_string(r.TrapMode())},
        {"boot_delay", std::to_string(r.BootDelay())},
        {"boot_to_app", std::to_string(r.BootToApplication())},
        {"monitor_port", std::to_string(r.MonitorPort())},
    };
}

}  // namespace

std::vector<FieldDifference> DifferingFields(const UnitConfig& sent, const UnitConfig& reported)
{
    const auto wanted = ShownFields(RecordAsShown(sent));
    const auto now = ShownFields(RecordAsShown(reported));
    std::vector<FieldDifference> differing;
    for (std::size_t i = 0; i < wanted.size(); ++i)
        if (wanted[i].second != now[i].second)
            differing.push_back({wanted[i].first, wanted[i].second, now[i].second});
    return differing;
}

bool MacSharedOnNetwork(const UnitList& list, const MacOctets& mac, unsigned network)
{
    int rows = 0;
    for (std::size_t i = 0; i < list.Size() && rows < 2; ++i)
        rows += list.At(i).network == network && list.At(i).record.MacAddress() == mac;
    return rows > 1;
}

std::string SharedMacText(const std::string& mac, const std::string& network)
{
    return "units of one MAC " + mac + " answered with different settings on " + network +
           ": a set would reach them all";
}

std::string DifferenceText(const FieldDifference& d)
{
    return d.name + ": " + d.sent + " asked, the unit reports " + d.reported;
}
