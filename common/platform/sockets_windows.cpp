#include "common/platform/sockets.h"

#include <mstcpip.h>
#include <mswsock.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

SOCKET Native(int socket)
{
    return socket < 0 ? INVALID_SOCKET : SOCKET(unsigned(socket));
}

int FromNative(SOCKET socket)
{
    return socket == INVALID_SOCKET ? -1 : int(unsigned(socket));
}

}  // namespace

bool SocketsLibraryStart()
{
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

void SocketsLibraryStop()
{
    WSACleanup();
}

void IgnoreBrokenPipes() {}  // no signal for it here

int OpenSocket(int type)
{
    const SOCKET s = WSASocketW(AF_INET, type, type == SOCK_STREAM ? IPPROTO_TCP : IPPROTO_UDP, nullptr, 0,
                                WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (s != INVALID_SOCKET && type == SOCK_DGRAM) {
        // A datagram that found no listener (a relay copy, say) would come
        // back as an error on the next receive; datagram sockets here never
        // want to hear of it.
        BOOL report = FALSE;
        DWORD returned = 0;
        WSAIoctl(s, SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &returned, nullptr, nullptr);
    }
    return FromNative(s);
}

void CloseSocket(int socket)
{
    if (socket >= 0)
        closesocket(Native(socket));
}

void ResetOnClose(int socket)
{
    // A zero linger time turns the close into a reset.
    linger abortive{1, 0};
    setsockopt(Native(socket), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abortive), sizeof abortive);
}

void ResetConnection(int socket)
{
    ResetOnClose(socket);
    CloseSocket(socket);
}

SocketError LastSocketError()
{
    switch (WSAGetLastError()) {
    case 0: return SocketError::None;
    case WSAEINTR: return SocketError::Interrupted;
    case WSAEWOULDBLOCK: return SocketError::WouldBlock;
    case WSAEADDRINUSE: return SocketError::AddressInUse;
    case WSAECONNRESET:
    case WSAECONNABORTED: return SocketError::Reset;
    default: return SocketError::Other;
    }
}

std::string LastSocketErrorText()
{
    const int code = WSAGetLastError();
    char text[256] = {};
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, DWORD(code), 0,
                                   text, sizeof text, nullptr);
    std::string message(text, n);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message.empty() ? "Windows Sockets error " + std::to_string(code) : message;
}

bool SetBlocking(int socket, bool blocking)
{
    u_long nonBlocking = blocking ? 0 : 1;
    return ioctlsocket(Native(socket), FIONBIO, &nonBlocking) == 0;
}

bool SetSocketOption(int socket, int level, int name, int value)
{
    const DWORD v = DWORD(value);
    return setsockopt(Native(socket), level, name, reinterpret_cast<const char*>(&v), sizeof v) == 0;
}

bool OpenBroadcastHearing(const sockaddr_in&, int* hearing, std::string*)
{
    *hearing = -1;  // the bound socket hears broadcasts to its port itself
    return true;
}

void AllowQuickRebind(int)
{
    // Windows binds a listener's port again while old connections linger;
    // its SO_REUSEADDR would let a second listener take the port as well.
}

namespace {

ConnectFailure ConnectFailureOf(int error)
{
    switch (error) {
    case WSAECONNREFUSED: return ConnectFailure::Refused;
    case WSAETIMEDOUT:
    case WSAEHOSTUNREACH:
    case WSAEHOSTDOWN: return ConnectFailure::NoAnswer;
    case WSAENETUNREACH:
    case WSAENETDOWN: return ConnectFailure::NoRoute;
    default: return ConnectFailure::Other;
    }
}

bool Failed(ConnectFailure failure, ConnectFailure* why)
{
    if (why)
        *why = failure;
    return false;
}

}  // namespace

bool ConnectWithin(int socket, const sockaddr_in& address, int limitMs, const std::function<bool()>& keepWaiting,
                   ConnectFailure* why)
{
    if (why)
        *why = ConnectFailure::None;
    if (!SetBlocking(socket, false))
        return Failed(ConnectFailure::Other, why);
    const SOCKET s = Native(socket);
    if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (WSAGetLastError() != WSAEWOULDBLOCK)
            return Failed(ConnectFailureOf(WSAGetLastError()), why);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            int wait = left.count() > 0 ? int(left.count()) : 0;
            if (keepWaiting)
                wait = std::min(wait, ConnectSliceMs);
            // select() reports a refused connection in the exception set, where
            // WSAPoll on some Windows versions reports nothing at all.
            fd_set writable, failed;
            FD_ZERO(&writable);
            FD_ZERO(&failed);
            FD_SET(s, &writable);
            FD_SET(s, &failed);
            timeval limit{wait / 1000, (wait % 1000) * 1000};
            const int ready = select(0, nullptr, &writable, &failed, &limit);
            if (ready < 0)
                return Failed(ConnectFailure::Other, why);
            if (FD_ISSET(s, &failed)) {
                int error = 0;
                int size = sizeof error;
                getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size);
                return Failed(ConnectFailureOf(error), why);
            }
            if (ready > 0 && FD_ISSET(s, &writable))
                break;
            if (std::chrono::steady_clock::now() >= deadline)
                return Failed(ConnectFailure::NoAnswer, why);
            if (keepWaiting && !keepWaiting())
                return Failed(ConnectFailure::GivenUp, why);
        }
    }
    return SetBlocking(socket, true) || Failed(ConnectFailure::Other, why);
}

int AcceptConnection(int listener)
{
    return FromNative(accept(Native(listener), nullptr, nullptr));
}

int WaitOnSockets(SocketWait* waits, std::size_t count, int timeoutMs)
{
    // WSAPoll refuses entries without a socket, so they stay out of the call.
    std::vector<WSAPOLLFD> fds;
    std::vector<std::size_t> places;
    for (std::size_t i = 0; i < count; ++i) {
        waits[i].revents = 0;
        if (waits[i].socket >= 0) {
            fds.push_back({Native(waits[i].socket), waits[i].events, 0});
            places.push_back(i);
        }
    }
    if (fds.empty()) {
        Sleep(DWORD(timeoutMs));
        return 0;
    }
    const int rc = WSAPoll(fds.data(), ULONG(fds.size()), timeoutMs);
    if (rc > 0) {
        for (std::size_t i = 0; i < fds.size(); ++i)
            waits[places[i]].revents = fds[i].revents;
    }
    return rc == SOCKET_ERROR ? -1 : rc;
}

long SendOnSocket(int socket, const void* bytes, std::size_t length)
{
    // Windows raises no signal on a send to a closed connection.
    const int sent = send(Native(socket), static_cast<const char*>(bytes), int(length), 0);
    return sent == SOCKET_ERROR ? -1 : long(sent);
}

namespace {

// Whether something waits to be taken, without waiting; false with the
// last error set when nothing does or the check failed.
bool Waiting(int socket)
{
    SocketWait ready{socket, POLLIN, 0};
    const int rc = WaitOnSockets(&ready, 1, 0);
    if (rc == 0)
        WSASetLastError(WSAEWOULDBLOCK);
    return rc > 0;
}

}  // namespace

long ReceiveFromSocket(int socket, void* bytes, std::size_t capacity, bool wait)
{
    if (!wait && !Waiting(socket))
        return -1;
    const int n = recv(Native(socket), static_cast<char*>(bytes), int(capacity), 0);
    return n == SOCKET_ERROR ? -1 : long(n);
}

DatagramTaken ReceiveDatagram(int socket, void* bytes, std::size_t capacity)
{
    DatagramTaken taken;
    if (!Waiting(socket))
        return taken;
    int size = sizeof taken.sender;
    const int n = recvfrom(Native(socket), static_cast<char*>(bytes), int(capacity), 0,
                           reinterpret_cast<sockaddr*>(&taken.sender), &size);
    if (n == SOCKET_ERROR && WSAGetLastError() == WSAEMSGSIZE) {
        // The datagram was larger than the buffer: it is gone from the
        // socket, its first bytes in the buffer.
        taken.size = long(capacity) + 1;
        taken.tooBig = true;
        return taken;
    }
    taken.size = n == SOCKET_ERROR ? -1 : long(n);
    return taken;
}

bool SendDatagram(int socket, const void* bytes, std::size_t length, const sockaddr_in& to)
{
    return sendto(Native(socket), static_cast<const char*>(bytes), int(length), 0,
                  reinterpret_cast<const sockaddr*>(&to), sizeof to) == int(length);
}

void ShutdownSocket(int socket, ShutdownSide side)
{
    shutdown(Native(socket), side == ShutdownSide::Send ? SD_SEND : SD_BOTH);
}

void AcknowledgeAtOnce(int) {}  // the connection acknowledges every segment already

void SetImmediateAcks(int socket)
{
    // An acknowledgement for every segment received instead of every
    // second one or after the delayed-ack timer. Systems that do not know
    // the control keep their usual acknowledgements.
    DWORD frequency = 1;
    DWORD returned = 0;
    WSAIoctl(Native(socket), SIO_TCP_SET_ACK_FREQUENCY, &frequency, sizeof frequency, nullptr, 0, &returned, nullptr,
             nullptr);
}

int LocalPort(int socket)
{
    sockaddr_in local{};
    int size = sizeof local;
    if (getsockname(Native(socket), reinterpret_cast<sockaddr*>(&local), &size) != 0)
        return 0;
    return ntohs(local.sin_port);
}

bool OpenWakeSignal(WakeSignal& wake)
{
    // A datagram socket on loopback that sends to itself: WSAPoll waits on
    // sockets only, so a pipe cannot serve.
    const int s = OpenSocket(SOCK_DGRAM);
    sockaddr_in self{};
    self.sin_family = AF_INET;
    self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof self;
    if (s < 0 || bind(Native(s), reinterpret_cast<sockaddr*>(&self), sizeof self) != 0 ||
        getsockname(Native(s), reinterpret_cast<sockaddr*>(&self), &size) != 0 ||
        connect(Native(s), reinterpret_cast<sockaddr*>(&self), sizeof self) != 0) {
        CloseSocket(s);
        return false;
    }
    wake.readEnd = wake.writeEnd = s;
    return true;
}

void Wake(const WakeSignal& wake)
{
    const char byte = 0;
    send(Native(wake.writeEnd), &byte, 1, 0);
}

void CloseWakeSignal(WakeSignal& wake)
{
    CloseSocket(wake.readEnd);
    wake.readEnd = wake.writeEnd = -1;
}
