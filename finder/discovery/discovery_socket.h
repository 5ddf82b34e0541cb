#pragma once
// The finder's one network endpoint: a UDP socket bound to port 20034 on all
// addresses, allowed to broadcast. Requests go to 255.255.255.255:20034: a
// search out of every interface that can broadcast, a set request out of the
// interfaces the unit's reply came in by. Every datagram received is first
// relayed, with its sender's address appended, to 127.0.0.1:20035, and then
// handed to the owner. Read notifications arrive on the GUI thread.

#include <QObject>
#include <cstdint>
#include <deque>
#include <vector>
#include <functional>
#include <memory>
#include <string>

#include "common/platform/sockets.h"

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

class CDiscoverySocket : public QObject {
    Q_OBJECT
public:
    // Binds the socket. When it cannot be set up, `onFailure` runs with the
    // reason (by default: the finder's message, then the process ends with -1).
    explicit CDiscoverySocket(DiscoveryOwner* owner,
                              std::function<void(const std::string&)> onFailure = ShowBindErrorAndExit);
    ~CDiscoverySocket() override;

    bool IsOpen() const { return socket_ >= 0; }
    int Handle() const { return socket_; }
    // Out of every interface that can broadcast, read afresh for each search.
    void SendSearch();
    // Out of the interfaces listed (kernel indexes), and false when none of
    // them is up; with none listed, out of the one the routing table picks
    // for a broadcast.
    bool SendConfig(const UnitConfig& record, const std::vector<unsigned>& interfaces = {});
    // The interface the datagram being handed to OnUnitReply came in by; 0
    // when unknown or when no datagram is being handed over.
    unsigned ArrivalInterface() const { return arrivalInterface_; }

    // The failure path of construction: the message box, then exit status -1.
    static void ShowBindErrorAndExit(const std::string& reason);
    static constexpr const char* BindErrorText = "Error unable to bind to socket is Cavrel already open?";

    // Bytes the kernel may hold for the socket before datagrams are lost: a
    // search can bring a burst of replies from every unit at once.
    static constexpr int ReceiveBufferBytes = 4 * 1024 * 1024;

private:
    struct Received {
        std::vector<std::uint8_t> bytes;  // the datagram, then the 4 relay bytes
        sockaddr_in sender;
        unsigned interfaceIndex;
    };

    void OnReceive();
    // Takes in every datagram waiting in the kernel (RelayTaken relays them).
    void Drain();
    // Reads the replies to a request as they come, for a short while.
    void CatchReplies();
    // Sends the relay copies of the datagrams taken in since the last call.
    void RelayTaken();
    void Send(const std::uint8_t* bytes, std::size_t count, const sockaddr_in& to);
    // Out of each interface that is up now and listed (every one when
    // `only` is null); false when there was none.
    bool Broadcast(const std::vector<std::uint8_t>& request, const std::vector<unsigned>* only);

    DiscoveryOwner* Owner;
    sockaddr_in BroadcastAddress{};
    sockaddr_in RelayAddress{};
    int socket_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unique_ptr<class ReceiveBatch> batch_;
    std::deque<Received> received_;  // taken in, not yet handed to the owner
    std::size_t unrelayed_ = 0;  // the newest entries of received_, not yet relayed
    bool delivering_ = false;
    unsigned arrivalInterface_ = 0;
};
