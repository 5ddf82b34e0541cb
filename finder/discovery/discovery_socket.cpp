#include "finder/discovery/discovery_socket.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QSocketNotifier>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "finder/discovery/discovery_format.h"
#include "finder/discovery/unit_config.h"

namespace {

sockaddr_in Ipv4Address(in_addr_t address, std::uint16_t port)
{
    sockaddr_in a;
    std::memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = address;
    return a;
}

// Datagrams taken in one read notification; the rest wait for the next one.
constexpr int DatagramsPerNotification = 4096;

}  // namespace

CDiscoverySocket::CDiscoverySocket(DiscoveryOwner* owner, std::function<void(const std::string&)> onFailure)
    : Owner(owner)
{
    BroadcastAddress = Ipv4Address(htonl(INADDR_BROADCAST), DiscoveryPort);
    RelayAddress = Ipv4Address(htonl(INADDR_LOOPBACK), RelayPort);

    std::string failure;
    socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket_ < 0) {
        failure = std::string("socket: ") + std::strerror(errno);
    } else {
        const sockaddr_in local = Ipv4Address(htonl(INADDR_ANY), DiscoveryPort);
        const int on = 1;
        if (bind(socket_, reinterpret_cast<const sockaddr*>(&local), sizeof local) < 0)
            failure = std::string("bind: ") + std::strerror(errno);
        else if (setsockopt(socket_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) < 0)
            failure = std::string("broadcast: ") + std::strerror(errno);
    }
    if (!failure.empty()) {
        if (socket_ >= 0)
            ::close(socket_);
        socket_ = -1;
        onFailure(failure);
        return;
    }
    // The kernel caps this at net.core.rmem_max; a smaller buffer still works.
    const int bufferBytes = ReceiveBufferBytes;
    setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof bufferBytes);

    notifier_ = std::make_unique<QSocketNotifier>(socket_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &CDiscoverySocket::OnReceive);
}

CDiscoverySocket::~CDiscoverySocket()
{
    if (Owner)
        Owner->ReleaseRecordCopies();
    notifier_.reset();
    if (socket_ >= 0)
        ::close(socket_);
}

void CDiscoverySocket::ShowBindErrorAndExit(const std::string&)
{
    QMessageBox box(QMessageBox::Warning, QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName(),
                    BindErrorText, QMessageBox::Ok);
    box.exec();
    std::exit(-1);
}

void CDiscoverySocket::Send(const std::uint8_t* bytes, std::size_t count, const sockaddr_in& to)
{
    if (socket_ < 0)
        return;
    // The outcome is not examined: a lost request is sent again by the user.
    [[maybe_unused]] const ssize_t sent =
        ::sendto(socket_, bytes, count, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

void CDiscoverySocket::SendSearch()
{
    const Datagram request = SearchRequest();
    Send(request.data(), request.size(), BroadcastAddress);
}

void CDiscoverySocket::SendConfig(const UnitConfig& record)
{
    const Datagram request = SetRequest(record);
    Send(request.data(), request.size(), BroadcastAddress);
}

void CDiscoverySocket::OnReceive()
{
    // Every datagram waiting is handled now; the owner gets one call each.
    for (int i = 0; i < DatagramsPerNotification; ++i) {
        std::uint8_t buffer[2048];
        sockaddr_in sender{};
        socklen_t senderSize = sizeof sender;
        // MSG_TRUNC makes the receive tell the datagram's real size, so one
        // over the limit is dropped whole instead of being cut.
        const ssize_t n = ::recvfrom(socket_, buffer, ReceiveLimit, MSG_TRUNC,
                                     reinterpret_cast<sockaddr*>(&sender), &senderSize);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;  // nothing more waiting, or a receive error
        }
        if (n == 0 || std::size_t(n) > ReceiveLimit || sender.sin_family != AF_INET)
            continue;
        Ipv4Octets from;
        std::memcpy(from.data(), &sender.sin_addr.s_addr, 4);
        std::memcpy(buffer + n, from.data(), from.size());
        Send(buffer, std::size_t(n) + from.size(), RelayAddress);
        Owner->OnUnitReply(buffer, int(n), sender);
    }
}
