// Any datagram of up to 1024 bytes as received by the finder: read as a
// reply, its record's fields read and written, and sent back as a request.

#include <cstdint>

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
    (void)record.TftpFile();
    (void)record.Tail();
    (void)record.MacAddress();
    record.ClearTftpFileEnd();
    record.SetTftpFile(reply->description);
    record.SetBaudrate(record.Baudrate());
    record.SetDns(record.IpAddress());
    const Datagram request = SetRequest(record);
    if (request.size() != RecordOffset + record.Length())
        __builtin_trap();
    return 0;
}
