#include "finder/core/discovery_endpoint.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "finder/core/broadcast_interfaces.h"
#include "finder/core/discovery_format.h"
#include "finder/core/unit_config.h"

namespace {

sockaddr_in Ipv4Address(std::uint32_t address, std::uint16_t port)
{
    sockaddr_in a;
    std::memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = address;
    return a;
}

// After a request, how long the socket is read directly: until no reply came
// for CatchQuiet, at most CatchLimit in all.
constexpr std::chrono::milliseconds CatchQuiet{30};
constexpr std::chrono::milliseconds CatchLimit{80};

}  // namespace

DiscoveryEndpoint::DiscoveryEndpoint()
{
    broadcastAddress_ = Ipv4Address(htonl(INADDR_BROADCAST), DiscoveryPort);
    relayAddress_ = Ipv4Address(htonl(INADDR_LOOPBACK), RelayPort);

    socket_ = OpenSocket(SOCK_DGRAM);
    if (socket_ < 0 || !SetBlocking(socket_, false)) {
        failure_ = "socket: " + LastSocketErrorText();
    } else {
        const sockaddr_in local = Ipv4Address(htonl(INADDR_ANY), DiscoveryPort);
        if (bind(socket_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
            portInUse_ = LastSocketError() == SocketError::AddressInUse;
            failure_ = "bind: " + LastSocketErrorText();
        } else if (!SetSocketOption(socket_, SOL_SOCKET, SO_BROADCAST, 1)) {
            failure_ = "broadcast: " + LastSocketErrorText();
        } else if (!ReportArrivalInterface(socket_)) {
            failure_ = "arrival interface: " + LastSocketErrorText();
        }
    }
    if (!failure_.empty()) {
        CloseSocket(socket_);
        socket_ = -1;
        return;
    }
    // The kernel caps this at net.core.rmem_max; a smaller buffer still works.
    SetSocketOption(socket_, SOL_SOCKET, SO_RCVBUF, ReceiveBufferBytes);
    batch_ = std::make_unique<ReceiveBatch>();
}

DiscoveryEndpoint::~DiscoveryEndpoint()
{
    CloseSocket(socket_);
}

bool DiscoveryEndpoint::Broadcast(const std::vector<std::uint8_t>& request, const std::vector<unsigned>* only)
{
    bool sent = false;
    for (const BroadcastInterface& out : BroadcastInterfaces()) {
        if (only && std::find(only->begin(), only->end(), out.index) == only->end())
            continue;
        // The outcome is not examined: a lost request is sent again by the user.
        SendOutOf(socket_, request.data(), request.size(), broadcastAddress_, out.index, out.address);
        sent = true;
    }
    return sent;
}

bool DiscoveryEndpoint::SendSearch()
{
    if (socket_ < 0 || !Broadcast(SearchRequest(), nullptr))
        return false;
    CatchReplies();
    return true;
}

bool DiscoveryEndpoint::SendConfig(const UnitConfig& record, const std::vector<unsigned>& interfaces)
{
    if (socket_ < 0)
        return false;
    const Datagram request = SetRequest(record);
    // Where the unit answered, and nowhere else: should none of those
    // interfaces be up any more, the request would reach another network
    // where the unit was never seen. Without any known, the routing table
    // picks, as it always did.
    if (!interfaces.empty())
        return Broadcast(request, &interfaces);
    // The outcome is not examined: a lost request is sent again by the user.
    SendDatagram(socket_, request.data(), request.size(), broadcastAddress_);
    return true;
}

void DiscoveryEndpoint::TakeWaiting()
{
    Drain();
    RelayTaken();
}

bool DiscoveryEndpoint::WaitForDatagram(int ms)
{
    SocketWait wait{socket_, POLLIN, 0};
    return WaitOnSockets(&wait, 1, ms) > 0;
}

void DiscoveryEndpoint::Drain()
{
    if (socket_ < 0)
        return;
    ReceiveBatch& batch = *batch_;
    while (received_.size() < MaxWaiting) {
        const int n = batch.Receive(socket_);
        if (n < 0 && LastSocketError() == SocketError::Interrupted)
            continue;
        if (n <= 0)
            return;  // nothing more waiting, or a receive error
        for (std::size_t i = 0; i < std::size_t(n); ++i) {
            const ReceivedDatagram& datagram = batch.Datagram(i);
            // One over the limit is dropped whole instead of being cut.
            if (datagram.size == 0 || datagram.size > ReceiveLimit || datagram.sender.sin_family != AF_INET)
                continue;
            std::uint8_t* bytes = batch.Bytes(i);
            std::memcpy(bytes + datagram.size, &datagram.sender.sin_addr.s_addr, 4);
            received_.push_back({std::vector<std::uint8_t>(bytes, bytes + datagram.size + 4), datagram.sender,
                                 datagram.interfaceIndex});
            ++unrelayed_;
        }
    }
}

void DiscoveryEndpoint::RelayTaken()
{
    // The newest datagrams taken in are the ones not yet relayed.
    std::vector<std::pair<const std::uint8_t*, std::size_t>> relay;
    relay.reserve(unrelayed_);
    for (std::size_t i = received_.size() - unrelayed_; i < received_.size(); ++i)
        relay.emplace_back(received_[i].bytes.data(), received_[i].bytes.size());
    SendEach(socket_, relay, relayAddress_);
    unrelayed_ = 0;
}

void DiscoveryEndpoint::CatchReplies()
{
    // Units answer a request within milliseconds, all at once, faster than an
    // event loop comes round to read them; the kernel holds only a few
    // hundred. So right after a request the socket is read directly, until
    // the replies stop; their relay copies go out after (a send costs more
    // than a receive), and the owner has them when it next looks.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    Clock::time_point lastReply = start;
    // The socket is asked again and again rather than waited on: a thread
    // that sleeps is woken late, often behind the very process that sends,
    // and a few milliseconds late is a few hundred replies lost.
    while (Clock::now() - start < CatchLimit && Clock::now() - lastReply < CatchQuiet &&
           received_.size() < MaxWaiting) {
        const std::size_t before = received_.size();
        Drain();
        if (received_.size() != before)
            lastReply = Clock::now();
    }
    RelayTaken();
}
