/*
 * Builds the requests and relay copies, and takes replies apart. Both requests begin in Request,
 * which puts the magic and type into a zeroed datagram. ReadUnitReply checks the magic, then the
 * room for the length field, then the length itself; the order matters, as each check covers the
 * bytes read next.
 */
#include "finder/core/discovery_format.h"

#include <algorithm>
#include <cstring>

#include "common/byte_order.h"

namespace {

Datagram Request(std::uint8_t type, std::size_t size)
{
    Datagram d(size, 0);
    std::memcpy(d.data(), RequestMagic, sizeof RequestMagic);
    d[4] = type;
    return d;
}

}  // namespace

Datagram SearchRequest()
{
    return Request(SearchType, ReplyHeadLength);
}

Datagram SetRequest(const UnitConfig& record)
{
    const std::uint32_t length = record.Length();
    Datagram d = Request(SetType, RecordOffset + length);
    // The copy holds exactly Length bytes (checked when the reply was read).
    const std::size_t n = std::min<std::size_t>(length, record.Bytes().size());
    std::copy_n(record.Bytes().begin(), n, d.begin() + long(RecordOffset));
    return d;
}

Datagram RelayDatagram(const std::uint8_t* bytes, std::size_t count, const Ipv4Octets& sender)
{
    Datagram d(bytes, bytes + count);
    d.insert(d.end(), sender.begin(), sender.end());
    return d;
}

std::string ReplyDescription(const std::uint8_t* bytes, std::size_t count)
{
    std::string text;
    for (std::size_t i = ReplyHeadLength; i < count && text.size() < MaxDescriptionLength && bytes[i] != 0; ++i)
        text += char(bytes[i]);
    return text;
}

std::optional<UnitReply> ReadUnitReply(const std::uint8_t* bytes, std::size_t count, const Ipv4Octets& sender)
{
    if (count < sizeof ReplyMagic || std::memcmp(bytes, ReplyMagic, sizeof ReplyMagic) != 0)
        return std::nullopt;
    if (count < RecordOffset + 4)
        return std::nullopt;
    const std::uint32_t length = GetBe32(bytes + RecordOffset);
    // The check above keeps the subtraction from wrapping below zero. Of 200 bytes received, 195
    // follow the offset, so a length of 195 passes and 196 is refused.
    if (length < MinConfigLength || length > count - RecordOffset)
        return std::nullopt;
    UnitConfig record({bytes + RecordOffset, bytes + RecordOffset + length});
    const bool senderDiffers = record.IpAddress() != sender;
    return UnitReply{ReplyDescription(bytes, count), senderDiffers, std::move(record)};
}
