#pragma once
// The host's networks a broadcast can reach. A datagram to 255.255.255.255
// leaves by the one interface the routing table picks; a finder on a laptop
// with Wi-Fi, a plant cable and a bench adapter must send one copy out of
// each, named in the send itself, from its one socket.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/platform/sockets.h"

struct BroadcastInterface {
    unsigned index = 0;  // the system's interface index
    in_addr address{};   // its (first) IPv4 address, the datagrams' source
    std::string name;
    int prefixLength = 0;  // of that address's network
};

// "eth1 10.77.0.5/24": the interface's name and its address with the prefix.
std::string NetworkText(const BroadcastInterface& network);

// Every IPv4 interface that is up, can broadcast and has an address,
// loopback excluded, one entry per interface, read afresh at each call.
std::vector<BroadcastInterface> BroadcastInterfaces();

// Sends the datagram to `to` out of the interface `index` only, from
// `source` (IP_PKTINFO). Returns whether the whole datagram went out.
bool SendOutOf(int socket, const std::uint8_t* bytes, std::size_t count, const sockaddr_in& to, unsigned index,
               in_addr source);

// One datagram taken from the socket, with the interface it came in by.
struct ReceivedDatagram {
    std::size_t size = 0;  // the datagram's real size, also when over the buffer
    sockaddr_in sender{};
    unsigned interfaceIndex = 0;  // 0 when the system did not say
};

// Turns on the reporting of each datagram's arrival interface.
bool ReportArrivalInterface(int socket);

// Up to BatchSize datagrams taken from the socket with as few system calls
// as the platform allows, each in a buffer of `Capacity` bytes with four
// bytes to spare behind it (where the relay copy's sender address goes). A
// datagram over the capacity is taken whole; its size tells it.
class ReceiveBatch {
public:
    static constexpr std::size_t BatchSize = 64;
    static constexpr std::size_t Capacity = 1024;

    ReceiveBatch();
    ~ReceiveBatch();
    // Takes what is waiting, without waiting; returns how many datagrams,
    // 0 when none is waiting, -1 when the receive failed (LastSocketError).
    int Receive(int socket);
    const ReceivedDatagram& Datagram(std::size_t i) const { return datagrams_[i]; }
    std::uint8_t* Bytes(std::size_t i) { return buffers_[i].data(); }

private:
    struct Messages;  // the platform's receive records
    std::vector<std::vector<std::uint8_t>> buffers_;
    std::vector<ReceivedDatagram> datagrams_;
    std::unique_ptr<Messages> messages_;
};

// Sends each datagram to `to` with as few system calls as it takes; one that
// cannot go out is skipped, not the rest. Returns how many went out.
std::size_t SendEach(int socket, const std::vector<std::pair<const std::uint8_t*, std::size_t>>& datagrams,
                     const sockaddr_in& to);
