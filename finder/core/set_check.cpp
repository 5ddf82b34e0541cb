/*
 * Compares the record sent to a unit with the one it reports, field by field, as display text.
 * SetCheck keeps the record sent and, for a reply that matches its MAC and network, replaces the
 * report and works out the differences anew; the verdict follows from those two alone.
 */
#include "finder/core/set_check.h"

#include "finder/core/settings_conversions.h"

namespace {

struct ShownField {
    const char* name;
    const char* label;
    std::string value;
};

// The fields a set carries, each as the tables show it.
std::vector<ShownField> ShownFields(const UnitConfig& r)
{
    // Both sides of a comparison are built from this one list, so DifferingFields can pair them by
    // index; its order is also the order of the differences.
    return {
        {"ip", "IP", DottedAddress(r.IpAddress())},
        {"mask", "Network Mask", DottedAddress(r.NetworkMask())},
        {"gateway", "GateWay", DottedAddress(r.Gateway())},
        {"dns", "DNS", DottedAddress(r.Dns())},
        {"baud", "Baudrate", std::to_string(r.Baudrate())},
        {"tftp_server", "TFTP Server", DottedAddress(r.TftpServer())},
        {"tftp_file", "TFTP File", EscapedBytes(r.TftpFile())},
        {"trap_mode", "Trap Mode", std::to_string(r.TrapMode())},
        {"boot_delay", "Boot Delay", std::to_string(r.BootDelay())},
        {"boot_to_app", "Boot to application", std::to_string(r.BootToApplication())},
        {"monitor_port", "Monitor Port", std::to_string(r.MonitorPort())},
    };
}

}  // namespace

std::vector<FieldDifference> DifferingFields(const UnitConfig& sent, const UnitConfig& reported)
{
    // Both records are normalised alike: a baud rate sent as 1 and reported as 1200 counts as
    // equal, since each becomes 1200.
    const auto wanted = ShownFields(RecordAsShown(sent));
    const auto now = ShownFields(RecordAsShown(reported));
    std::vector<FieldDifference> differing;
    for (std::size_t i = 0; i < wanted.size(); ++i)
        if (wanted[i].value != now[i].value)
            differing.push_back({wanted[i].name, wanted[i].label, wanted[i].value, now[i].value});
    return differing;
}

std::string DifferenceText(const FieldDifference& d)
{
    return d.name + ": " + d.sent + " asked, the unit reports " + d.reported;
}

SetCheck::SetCheck(const UnitConfig& sent, unsigned network) : sent_(sent), network_(network) {}

bool SetCheck::Reply(const UnitConfig& record, unsigned network)
{
    if (network != network_ || record.MacAddress() != sent_.MacAddress())
        return false;
    // Nothing is merged with earlier replies, so a verdict of Taken can still turn into
    // OtherValues.
    reported_ = record;
    differences_ = DifferingFields(sent_, record);
    return true;
}

SetCheck::Verdict SetCheck::Result() const
{
    if (!reported_)
        return Verdict::NotAnswered;
    return differences_.empty() ? Verdict::Taken : Verdict::OtherValues;
}

bool MacSharedOnNetwork(const UnitList& list, const MacOctets& mac, unsigned network)
{
    int rows = 0;
    // Two matching rows settle the answer, so the scan of a long list stops there.
    for (std::size_t i = 0; i < list.Size() && rows < 2; ++i)
        rows += list.At(i).network == network && list.At(i).record.MacAddress() == mac;
    return rows > 1;
}

std::string SharedMacText(const std::string& mac, const std::string& network)
{
    return "units of one MAC " + mac + " answered with different settings on " + network +
           ": a set would reach them all";
}
