#pragma once
// The finder's one network endpoint, free of any window: a UDP socket bound
// to port 20034 on all addresses, allowed to broadcast. Requests go to
// 255.255.255.255:20034: a search out of every interface that can
// broadcast, a set request out of the interfaces the unit's reply came in
// by. Every datagram taken in is relayed, with its sender's address
// appended, to 127.0.0.1:20035, and waits in Waiting() for the owner.
// The owner decides when to look: a window on its event loop, a command on
// its own clock.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "common/platform/sockets.h"

class ReceiveBatch;
class UnitConfig;

class DiscoveryEndpoint {
public:
    struct Received {
        std::vector<std::uint8_t> bytes;  // the datagram, then the 4 relay bytes
        sockaddr_in sender;
        unsigned interfaceIndex;  // the interface it came in by; 0 when not known
    };

    // Binds the socket; Failure() tells why when it could not.
    DiscoveryEndpoint();
    ~DiscoveryEndpoint();
    DiscoveryEndpoint(const DiscoveryEndpoint&) = delete;
    DiscoveryEndpoint& operator=(const DiscoveryEndpoint&) = delete;

    bool IsOpen() const { return socket_ >= 0; }
    int Handle() const { return socket_; }
    // The step that failed and the system's reason ("bind: Address already
    // in use"), empty while open.
    const std::string& Failure() const { return failure_; }
    // Whether the port was held by another socket when binding.
    bool PortInUse() const { return portInUse_; }

    // Out of every interface that can broadcast, read afresh for each
    // search; false when there was none. The replies that come at once are
    // taken in before it returns.
    bool SendSearch();
    // Out of the interfaces listed (kernel indexes), and false when none of
    // them is up; with none listed, out of the one the routing table picks
    // for a broadcast.
    bool SendConfig(const UnitConfig& record, const std::vector<unsigned>& interfaces = {});

    // Takes in, and relays, what waits in the kernel (up to MaxWaiting held).
    void TakeWaiting();
    // Sends the relay copies of the datagrams taken in since the last call.
    void RelayTaken();
    // Waits up to `ms` for a datagram to arrive; false on time-out.
    bool WaitForDatagram(int ms);
    std::deque<Received>& Waiting() { return received_; }

    // Bytes the kernel may hold for the socket before datagrams are lost: a
    // search can bring a burst of replies from every unit at once.
    static constexpr int ReceiveBufferBytes = 4 * 1024 * 1024;
    // Datagrams held at most before the owner has them; the rest wait in the kernel.
    static constexpr std::size_t MaxWaiting = 8192;

private:
    void Drain();
    void CatchReplies();
    bool Broadcast(const std::vector<std::uint8_t>& request, const std::vector<unsigned>* only);

    sockaddr_in broadcastAddress_{};
    sockaddr_in relayAddress_{};
    int socket_ = -1;
    std::string failure_;
    bool portInUse_ = false;
    std::unique_ptr<ReceiveBatch> batch_;
    std::deque<Received> received_;  // taken in, not yet handed to the owner
    std::size_t unrelayed_ = 0;      // the newest entries of received_, not yet relayed
};
