/*
 * The POSIX side of the socket layer: thin calls on descriptors that leave their failure in errno,
 * which LastSocketError sorts into the shared kinds and which must therefore be asked before
 * another call overwrites it. Connecting runs non-blocking against a deadline, then checks the
 * outcome and makes the socket blocking again. A pipe serves as the wake signal: its read end
 * joins the sockets in WaitOnSockets, and a byte written by another thread ends the wait.
 */
#include "common/platform/sockets.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <unistd.h>
#include <vector>

bool SocketsLibraryStart()
{
    return true;
}

void SocketsLibraryStop() {}

void IgnoreBrokenPipes()
{
    std::signal(SIGPIPE, SIG_IGN);
}

int OpenSocket(int type)
{
    // Setting close-on-exec in the same call leaves no moment in which a program started by
    // another thread could inherit the socket.
    return ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
}

void CloseSocket(int socket)
{
    // Ignoring -1 lets error paths close a socket that was never opened.
    if (socket >= 0)
        ::close(socket);
}

void ResetOnClose(int socket)
{
    // A zero linger time turns the close into a reset.
    linger abortive{1, 0};
    setsockopt(socket, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
}

void ResetConnection(int socket)
{
    ResetOnClose(socket);
    CloseSocket(socket);
}

SocketError LastSocketError()
{
    // A successful call does not clear errno, so the answer means something only right after a
    // failure.
    switch (errno) {
    case 0: return SocketError::None;
    case EINTR: return SocketError::Interrupted;
    case EADDRINUSE: return SocketError::AddressInUse;
    case ECONNRESET:
    case ECONNABORTED:
    case EPIPE: return SocketError::Reset;
    // Where the two names share one number, a second case label would not compile.
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
        return SocketError::WouldBlock;
    default: return SocketError::Other;
    }
}

std::string LastSocketErrorText()
{
    return std::strerror(errno);
}

bool SetBlocking(int socket, bool blocking)
{
    const int flags = fcntl(socket, F_GETFL);
    if (flags < 0)
        return false;
    // The other status flags are read first and kept; only O_NONBLOCK changes.
    return fcntl(socket, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) == 0;
}

bool SetSocketOption(int socket, int level, int name, int value)
{
    return setsockopt(socket, level, name, &value, sizeof value) == 0;
}

bool OpenBroadcastHearing(const sockaddr_in& bound, int* hearing, std::string* error)
{
    sockaddr_in everyone = bound;
    // Port and family stay those of `bound`; only the address is replaced.
    everyone.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    *hearing = OpenSocket(SOCK_DGRAM);
    if (*hearing >= 0 && SetSocketOption(*hearing, SOL_SOCKET, SO_REUSEADDR, 1) &&
        bind(*hearing, reinterpret_cast<const sockaddr*>(&everyone), sizeof everyone) == 0)
        return true;
    // The text is taken before the close, which may change errno.
    if (error)
        *error = "broadcast address: " + LastSocketErrorText();
    CloseSocket(*hearing);
    *hearing = -1;
    return false;
}

void AllowQuickRebind(int listener)
{
    // Takes effect only when set before the listener is bound.
    SetSocketOption(listener, SOL_SOCKET, SO_REUSEADDR, 1);
}

namespace {

ConnectFailure ConnectFailureOf(int error)
{
    switch (error) {
    case ECONNREFUSED: return ConnectFailure::Refused;
    case ETIMEDOUT:
    case EHOSTUNREACH:
    case EHOSTDOWN: return ConnectFailure::NoAnswer;
    case ENETUNREACH:
    case ENETDOWN: return ConnectFailure::NoRoute;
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
    int rc = connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // EINPROGRESS means the attempt goes on in the background. A connect that succeeds at once
    // skips the wait altogether.
    if (rc < 0 && errno != EINPROGRESS)
        return Failed(ConnectFailureOf(errno), why);
    if (rc < 0) {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::milliseconds(limitMs);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            // Never negative, since poll would take that as no time limit. With a limit of 100 ms
            // and `keepWaiting`, the waits are about 30, 30, 30 and 10 ms.
            int wait = left.count() > 0 ? int(left.count()) : 0;
            if (keepWaiting)
                wait = std::min(wait, ConnectSliceMs);
            pollfd p{socket, POLLOUT, 0};
            const int ready = poll(&p, 1, wait);
            // The time left is worked out again from the fixed deadline, so signals do not
            // lengthen the limit.
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0)
                return Failed(ConnectFailure::Other, why);
            if (ready > 0)
                break;
            // Checked before `keepWaiting` is asked, so an attempt that ran out of time reports
            // NoAnswer, not GivenUp.
            if (Clock::now() >= deadline)
                return Failed(ConnectFailure::NoAnswer, why);
            if (keepWaiting && !keepWaiting())
                return Failed(ConnectFailure::GivenUp, why);
        }
        // Readiness says only that the attempt has ended; SO_ERROR tells whether it succeeded.
        int error = 0;
        socklen_t size = sizeof error;
        if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) < 0)
            return Failed(ConnectFailure::Other, why);
        if (error != 0)
            return Failed(ConnectFailureOf(error), why);
    }
    return SetBlocking(socket, true) || Failed(ConnectFailure::Other, why);
}

int AcceptConnection(int listener)
{
    return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

int WaitOnSockets(SocketWait* waits, std::size_t count, int timeoutMs)
{
    // poll skips negative descriptors, so unused entries can stay and both arrays keep the same
    // indexes.
    std::vector<pollfd> fds(count);
    for (std::size_t i = 0; i < count; ++i)
        fds[i] = {waits[i].socket, waits[i].events, 0};
    const int rc = poll(fds.data(), nfds_t(count), timeoutMs);
    // On time-out or failure the events are cleared, so none from an earlier wait remain.
    for (std::size_t i = 0; i < count; ++i)
        waits[i].revents = rc > 0 ? fds[i].revents : 0;
    return rc;
}

long SendOnSocket(int socket, const void* bytes, std::size_t length)
{
    // Only an interrupted send is repeated. A partial send returns its count, and the rest is left
    // to the caller.
    ssize_t sent;
    do
        sent = ::send(socket, bytes, length, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    return long(sent);
}

long ReceiveFromSocket(int socket, void* bytes, std::size_t capacity, bool wait)
{
    return long(::recv(socket, bytes, capacity, wait ? 0 : MSG_DONTWAIT));
}

DatagramTaken ReceiveDatagram(int socket, void* bytes, std::size_t capacity)
{
    DatagramTaken taken;
    socklen_t size = sizeof taken.sender;
    // MSG_TRUNC makes the receive tell the datagram's real size.
    const ssize_t n = ::recvfrom(socket, bytes, capacity, MSG_DONTWAIT | MSG_TRUNC,
                                 reinterpret_cast<sockaddr*>(&taken.sender), &size);
    taken.size = long(n);
    // With room for 1500 bytes, a datagram of 2000 gives n = 2000 and is too big. The signed cast
    // keeps a failure's -1 from comparing as a huge number.
    taken.tooBig = n > ssize_t(capacity);
    return taken;
}

bool SendDatagram(int socket, const void* bytes, std::size_t length, const sockaddr_in& to)
{
    return ::sendto(socket, bytes, length, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) == ssize_t(length);
}

void ShutdownSocket(int socket, ShutdownSide side)
{
    ::shutdown(socket, side == ShutdownSide::Send ? SHUT_WR : SHUT_RDWR);
}

void AcknowledgeAtOnce(int socket)
{
    // The system may drop this mode again by itself, so it has to be asked for anew after each
    // such receive.
    SetSocketOption(socket, IPPROTO_TCP, TCP_QUICKACK, 1);
}

void SetImmediateAcks(int) {}  // TCP_QUICKACK is asked for where needed

int LocalPort(int socket)
{
    sockaddr_in local{};
    socklen_t size = sizeof local;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&local), &size) < 0)
        return 0;
    return ntohs(local.sin_port);
}

bool OpenWakeSignal(WakeSignal& wake)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) < 0)
        return false;
    wake.readEnd = fds[0];
    wake.writeEnd = fds[1];
    return true;
}

void Wake(const WakeSignal& wake)
{
    // The value does not matter. The byte stays in the pipe until read, so a wake sent before the
    // wait begins is not lost.
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = ::write(wake.writeEnd, &byte, 1);
}

void CloseWakeSignal(WakeSignal& wake)
{
    // The ends are two separate descriptors here, and setting each to -1 makes a second call
    // harmless.
    for (int* fd : {&wake.readEnd, &wake.writeEnd}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}
