#include "finder/discovery/discovery_socket.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/platform/sockets.h"
#include "finder/discovery/broadcast_interfaces.h"
#include "finder/discovery/discovery_format.h"
#include "finder/discovery/unit_config.h"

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

// Datagrams taken in at a time, and held at most before the owner has them;
// the rest wait in the kernel.
constexpr std::size_t MaxWaitingDatagrams = 8192;
// How long datagrams are handed to the owner before the event loop gets its turn.
constexpr int HandOverSliceMs = 50;
// After a request, how long the socket is read directly: until no reply came
// for CatchQuietMs, at most CatchLimitMs in all.
constexpr qint64 CatchQuietMs = 30;
constexpr qint64 CatchLimitMs = 80;

}  // namespace

CDiscoverySocket::CDiscoverySocket(DiscoveryOwner* owner, std::function<void(const std::string&)> onFailure)
    : Owner(owner)
{
    BroadcastAddress = Ipv4Address(htonl(INADDR_BROADCAST), DiscoveryPort);
    RelayAddress = Ipv4Address(htonl(INADDR_LOOPBACK), RelayPort);

    std::string failure;
    socket_ = OpenSocket(SOCK_DGRAM);
    if (socket_ < 0 || !SetBlocking(socket_, false)) {
        failure = "socket: " + LastSocketErrorText();
    } else {
        const sockaddr_in local = Ipv4Address(htonl(INADDR_ANY), DiscoveryPort);
        if (bind(socket_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
            failure = "bind: " + LastSocketErrorText();
        else if (!SetSocketOption(socket_, SOL_SOCKET, SO_BROADCAST, 1))
            failure = "broadcast: " + LastSocketErrorText();
        else if (!ReportArrivalInterface(socket_))
            failure = "arrival interface: " + LastSocketErrorText();
    }
    if (!failure.empty()) {
        CloseSocket(socket_);
        socket_ = -1;
        onFailure(failure);
        return;
    }
    // The kernel caps this at net.core.rmem_max; a smaller buffer still works.
    SetSocketOption(socket_, SOL_SOCKET, SO_RCVBUF, ReceiveBufferBytes);

    batch_ = std::make_unique<ReceiveBatch>();
    notifier_ = std::make_unique<QSocketNotifier>(socket_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &CDiscoverySocket::OnReceive);
}

CDiscoverySocket::~CDiscoverySocket()
{
    if (Owner)
        Owner->ReleaseRecordCopies();
    notifier_.reset();
    CloseSocket(socket_);
}

void CDiscoverySocket::ShowBindErrorAndExit(const std::string&)
{
    QMessageBox box(QMessageBox::Warning, QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName(),
                    BindErrorText, QMessageBox::Ok);
    box.exec();
    // The process ends at once: nothing of the dialog exists yet to clean up.
    std::fflush(nullptr);
    std::_Exit(-1);
}

void CDiscoverySocket::Send(const std::uint8_t* bytes, std::size_t count, const sockaddr_in& to)
{
    if (socket_ < 0)
        return;
    // The outcome is not examined: a lost request is sent again by the user.
    SendDatagram(socket_, bytes, count, to);
}

bool CDiscoverySocket::Broadcast(const std::vector<std::uint8_t>& request, const std::vector<unsigned>* only)
{
    bool sent = false;
    for (const BroadcastInterface& out : BroadcastInterfaces()) {
        if (only && std::find(only->begin(), only->end(), out.index) == only->end())
            continue;
        // The outcome is not examined: a lost request is sent again by the user.
        SendOutOf(socket_, request.data(), request.size(), BroadcastAddress, out.index, out.address);
        sent = true;
    }
    return sent;
}

void CDiscoverySocket::SendSearch()
{
    if (socket_ < 0)
        return;
    if (!Broadcast(SearchRequest(), nullptr)) {
        if (Owner)
            Owner->OnNoBroadcastInterface();
        return;
    }
    CatchReplies();
}

bool CDiscoverySocket::SendConfig(const UnitConfig& record, const std::vector<unsigned>& interfaces)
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
    Send(request.data(), request.size(), BroadcastAddress);
    return true;
}

void CDiscoverySocket::OnReceive()
{
    // A burst of replies can outrun the owner's work on each: the socket is
    // emptied into memory before every hand-over, so the kernel's buffer
    // never fills while the owner is busy. The owner still gets one call per
    // datagram, in the order they came, each relayed before it is handed over.
    Drain();
    RelayTaken();
    if (delivering_)
        return;  // an outer call, further up the stack, hands these over
    delivering_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{delivering_};
    // HandOverSliceMs at a time, so a flood of datagrams cannot keep the
    // window from drawing and answering the user; the rest follow right after.
    QElapsedTimer busy;
    busy.start();
    while (!received_.empty() && busy.elapsed() < HandOverSliceMs) {
        const Received next = std::move(received_.front());
        received_.pop_front();
        arrivalInterface_ = next.interfaceIndex;
        Owner->OnUnitReply(next.bytes.data(), int(next.bytes.size() - 4), next.sender);
        arrivalInterface_ = 0;
        Drain();
        RelayTaken();
    }
    RelayTaken();
    if (!received_.empty())
        QTimer::singleShot(0, this, &CDiscoverySocket::OnReceive);
}

void CDiscoverySocket::Drain()
{
    ReceiveBatch& batch = *batch_;
    while (received_.size() < MaxWaitingDatagrams) {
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

void CDiscoverySocket::RelayTaken()
{
    // The newest datagrams taken in are the ones not yet relayed.
    std::vector<std::pair<const std::uint8_t*, std::size_t>> relay;
    relay.reserve(unrelayed_);
    for (std::size_t i = received_.size() - unrelayed_; i < received_.size(); ++i)
        relay.emplace_back(received_[i].bytes.data(), received_[i].bytes.size());
    SendEach(socket_, relay, RelayAddress);
    unrelayed_ = 0;
}

void CDiscoverySocket::CatchReplies()
{
    // Units answer a request within milliseconds, all at once, faster than an
    // event loop comes round to read them; the kernel holds only a few
    // hundred. So right after a request the socket is read directly, until
    // the replies stop; their relay copies go out after (a send costs more
    // than a receive), and the owner has them from the event loop.
    QElapsedTimer window;
    window.start();
    QElapsedTimer quiet;
    quiet.start();
    // The socket is asked again and again rather than waited on: a thread
    // that sleeps is woken late, often behind the very process that sends,
    // and a few milliseconds late is a few hundred replies lost.
    while (window.elapsed() < CatchLimitMs && quiet.elapsed() < CatchQuietMs &&
           received_.size() < MaxWaitingDatagrams) {
        const std::size_t before = received_.size();
        Drain();
        if (received_.size() != before)
            quiet.restart();
    }
    RelayTaken();
    if (!received_.empty())
        QTimer::singleShot(0, this, &CDiscoverySocket::OnReceive);
}
