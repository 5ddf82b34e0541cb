#pragma once
// The finder's endpoint (DiscoveryEndpoint) on a window's event loop: its
// socket is watched by a QSocketNotifier, and each datagram it takes in is
// handed to the owner in the order it came, in slices that leave the window
// time to draw. Read notifications arrive on the GUI thread.

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/platform/sockets.h"
#include "finder/core/discovery_endpoint.h"
#include "finder/core/discovery_sender.h"
#include "finder/core/reply_hand_over.h"

class QSocketNotifier;
class UnitConfig;

// What the socket needs of the dialog that owns it.
class DiscoveryOwner {
public:
    virtual ~DiscoveryOwner() = default;
    // One received datagram: count bytes (1..1024) at bytes, and its sender.
    virtual void OnUnitReply(const std::uint8_t* bytes, int count, const sockaddr_in& sender) = 0;
    // Releases the record copies of the entries still listed, each once.
    virtual void ReleaseRecordCopies() = 0;
    // A search went out of no interface: none is up with an address and
    // able to broadcast.
    virtual void OnNoBroadcastInterface() {}
};

class CDiscoverySocket : public QObject, public DiscoverySender {
    Q_OBJECT
public:
    // Binds the socket. When it cannot be set up, `onFailure` runs with the
    // reason; the application decides what the user sees.
    CDiscoverySocket(DiscoveryOwner* owner, std::function<void(const std::string&)> onFailure);
    ~CDiscoverySocket() override;

    bool IsOpen() const override { return endpoint_.IsOpen(); }
    int Handle() const { return endpoint_.Handle(); }
    // DiscoverySender
    void SendSearch() override;
    bool SendConfig(const UnitConfig& record, const std::vector<unsigned>& interfaces = {}) override;
    // The interface the datagram being handed to OnUnitReply came in by; 0
    // when unknown or when no datagram is being handed over.
    unsigned ArrivalInterface() const { return arrivalInterface_; }

    static constexpr int ReceiveBufferBytes = DiscoveryEndpoint::ReceiveBufferBytes;

private:
    void OnReceive();
    // Hands the datagrams taken in to the owner after the event loop's turn.
    void HandOverLater();

    DiscoveryOwner* Owner;
    DiscoveryEndpoint endpoint_;
    ReplyHandOver handOver_;
    std::unique_ptr<QSocketNotifier> notifier_;
    unsigned arrivalInterface_ = 0;
};
