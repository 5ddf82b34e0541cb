// Any datagram of up to 1024 bytes as received by the finder, handled as the
// dialog handles a reply: relayed, read as a reply, its entry text made, its
// fields shown and written back from what is shown, and sent as a set
// request.

#include <cstdint>

#include "finder/dialog/settings_conversions.h"
#include "finder/discovery/discovery_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > ReceiveLimit)
        return 0;
    const Ipv4Octets sender = {10, 0, 0, 7};
    (void)RelayDatagram(data, size, sender);
    auto reply = ReadUnitReply(data, size, sender);
    if (!reply)
        return 0;
    UnitConfig& record = reply->record;
    (void)FormatUnitEntry(record, sender, reply->description);
    (void)WebpageUrl(record, sender);
    record.ClearTftpFileEnd();
    SettingsFields fields = RecordToFields(record);
    fields.m_strTftpFile += reply->description;
    FieldsToRecord(fields, record);
    (void)record.Tail();
    const Datagram request = SetRequest(record);
    if (request.size() != RecordOffset + record.Length())
        __builtin_trap();
    return 0;
}
