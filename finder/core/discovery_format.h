#pragma once
// The discovery datagrams on UDP port 20034: the finder's search and set
// requests, the units' replies, and the copy of every received datagram that
// the finder relays to a local port.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "finder/core/unit_config.h"

constexpr std::uint16_t DiscoveryPort = 20034;
constexpr std::uint16_t RelayPort = 20035;            // on 127.0.0.1
constexpr std::size_t ReceiveLimit = 1024;            // most bytes of one received datagram
constexpr char RequestMagic[4] = {'Z', 'E', 'P', 'H'};
constexpr char ReplyMagic[4] = {'K', 'O', 'V', 'A'};
constexpr std::uint8_t SearchType = 'R';
constexpr std::uint8_t SetType = 'W';
constexpr std::size_t RecordOffset = 5;               // the UnitConfig's place in every datagram
constexpr std::size_t ReplyHeadLength = 153;          // bytes before a reply's description
constexpr std::size_t RecordAreaLength = 148;
constexpr std::size_t MaxDescriptionLength = 79;

using Datagram = std::vector<std::uint8_t>;

// 153 bytes: "ZEPH", 'R', 148 zero bytes.
Datagram SearchRequest();

// "ZEPH", 'W', then the record's Length bytes.
Datagram SetRequest(const UnitConfig& record);

// The received bytes followed by the sender's IPv4 address.
Datagram RelayDatagram(const std::uint8_t* bytes, std::size_t count, const Ipv4Octets& sender);

struct UnitReply {
    std::string description;  // at most 79 characters, up to a zero byte
    bool senderDiffers;       // the unit answers from an address other than its IpAddress
    UnitConfig record;        // a copy of the record's Length bytes
};

// A description: the bytes from offset 153, up to a zero byte, the datagram's
// end or 79 characters; empty for a datagram of 153 bytes or fewer.
std::string ReplyDescription(const std::uint8_t* bytes, std::size_t count);

// Reads a reply. nullopt for anything that is not a reply ("KOVA"), and for a
// reply whose record is malformed: Length below 118, or running past the
// bytes received. Nothing outside the count bytes is read.
std::optional<UnitReply> ReadUnitReply(const std::uint8_t* bytes, std::size_t count, const Ipv4Octets& sender);
