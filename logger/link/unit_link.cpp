#include "logger/link/unit_link.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "logger/link/reply_frame.h"
#include "logger/link/sockets_library.h"

namespace {

// What the link remembers of a connection between commands. The frames carry
// no usable transaction identifier and the unit answers in order, so a reply
// that comes after its command gave up would pass for the next command's,
// however late it comes. So a command that gives up ends the connection
// there and then, and the next command first opens a new one to the same
// unit under the same socket number: a late reply dies with the old
// connection.
struct LinkState {
    sockaddr_in peer{};
    bool reconnect = false;  // the connection was ended after a command gave up
};

std::map<int, LinkState> states;

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

// Waits for `events` on `socket` until `deadline`. Returns >0 when ready,
// 0 on time-out, <0 when the wait failed; `seen` receives what was reported.
int WaitFor(int socket, short events, Clock::time_point deadline, short* seen = nullptr)
{
    for (;;) {
        pollfd p{socket, events, 0};
        const int rc = poll(&p, 1, MsLeft(deadline));
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc > 0 && (p.revents & POLLNVAL))
            return -1;
        if (seen)
            *seen = p.revents;
        return rc;
    }
}

bool ConnectWithin(int socket, const sockaddr_in& address, int limitMs)
{
    const int flags = fcntl(socket, F_GETFL);
    if (flags < 0 || fcntl(socket, F_SETFL, flags | O_NONBLOCK) < 0)
        return false;
    int rc = connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    if (rc < 0 && errno == EINPROGRESS) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(limitMs);
        if (WaitFor(socket, POLLOUT, deadline) <= 0)
            return false;
        int error = 0;
        socklen_t size = sizeof error;
        if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) < 0 || error != 0)
            return false;
        rc = 0;
    }
    return rc == 0 && fcntl(socket, F_SETFL, flags) == 0;
}

// Throws away whatever already waits on the socket: no request asked for it.
void DiscardWaitingBytes(int socket)
{
    std::uint8_t chunk[ReplyBufferSize];
    for (int reads = 0; reads < 64; ++reads)
        if (recv(socket, chunk, sizeof chunk, MSG_DONTWAIT) <= 0)
            return;
}

// Ends the connection a command gave up on after its request went out (in
// whole or in part); the socket number stays taken until the next command
// connects it anew.
void GiveUp(int socket, LinkState& state)
{
    shutdown(socket, SHUT_RDWR);
    state.reconnect = true;
}

// Connects a new socket to the unit within `limitMs` and puts it in place of
// the old connection, under the same number.
bool Reconnect(int socket, LinkState& state, int limitMs)
{
    const int fresh = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (fresh < 0)
        return false;
    const bool connected = ConnectWithin(fresh, state.peer, limitMs) && dup2(fresh, socket) == socket;
    close(fresh);
    if (!connected)
        return false;
    const int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    state.reconnect = false;
    return true;
}

void AskForQuickAck(int socket)
{
    // A unit that writes a reply in pieces with Nagle's algorithm on holds the
    // later pieces until this side acknowledges the first; acknowledge at once
    // instead of after the delayed-acknowledgement timer.
    const int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
}

}  // namespace

int UnitConnect(const char* address, int port)
{
    if (port <= 0)
        port = DefaultUnitPort;
    if (!SocketsStart())
        return LinkErrConnect;
    const int s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(std::uint16_t(port));
    const bool parsed = address != nullptr && inet_pton(AF_INET, address, &target.sin_addr) == 1;
    if (s < 0 || !parsed || !ConnectWithin(s, target, ConnectLimitMs)) {
        if (s >= 0)
            close(s);
        SocketsRelease();
        return LinkErrConnect;
    }
    const int on = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    states[s] = LinkState{target, false};
    return s;
}

void UnitDisconnect(int& socket)
{
    if (socket >= 0) {
        close(socket);
        states.erase(socket);
        SocketsRelease();
    }
    socket = -1;
}

int UnitCommand(int socket, std::uint8_t unitId, std::uint8_t command, int length,
                std::uint8_t* buffer)
{
    if (socket < 0)
        return LinkErrSendWait;
    if (length < 0 || length > MaxRequestPayload)
        return LinkErrSend;

    LinkState& state = states[socket];
    const auto sendDeadline = Clock::now() + std::chrono::milliseconds(WaitLimitMs);
    // The new connection comes out of the wait to send.
    if (state.reconnect && !Reconnect(socket, state, MsLeft(sendDeadline)))
        return LinkErrSendWait;
    short seen = 0;
    int ready = WaitFor(socket, POLLOUT | POLLIN, sendDeadline, &seen);
    while (ready > 0 && !(seen & POLLOUT)) {
        DiscardWaitingBytes(socket);  // readable, not yet writable
        ready = WaitFor(socket, POLLOUT, sendDeadline, &seen);
    }
    if (ready <= 0)
        return LinkErrSendWait;
    if (seen & POLLIN)
        DiscardWaitingBytes(socket);

    std::uint8_t frame[RequestFrameSize];
    const int frameLength = BuildRequestFrame(unitId, command, length, buffer, frame);
    ssize_t sent;
    do
        sent = send(socket, frame, std::size_t(frameLength), MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);  // interrupted before anything went out
    if (sent < frameLength) {
        if (sent > 0)
            GiveUp(socket, state);  // half a request would join the next one
        return LinkErrSend;
    }

    // One receive may hold only part of the reply: the rest is awaited within
    // the same wait, its extent told by the reply's payload length byte.
    const auto replyDeadline = Clock::now() + std::chrono::milliseconds(WaitLimitMs);
    std::uint8_t reply[2 * ReplyBufferSize];
    std::size_t received = 0;
    for (;;) {
        const ReplyFrame frameSeen = ExamineReply(reply, received);
        if (frameSeen.shape == ReplyShape::Exception)
            return LinkErrException;
        if (frameSeen.shape == ReplyShape::Payload) {
            std::memcpy(buffer, reply + ReplyPayloadOffset, frameSeen.payloadLength);
            return int(frameSeen.payloadLength);
        }
        const int readable = WaitFor(socket, POLLIN, replyDeadline);
        if (readable < 0) {
            GiveUp(socket, state);
            return LinkErrReplyWait;
        }
        if (readable == 0)
            break;
        const ssize_t n = recv(socket, reply + received, sizeof reply - received, 0);
        if (n == 0)
            return LinkErrClosed;
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            GiveUp(socket, state);
            return LinkErrShortReply;
        }
        received += std::size_t(n);
        if (ExamineReply(reply, received).shape == ReplyShape::Incomplete)
            AskForQuickAck(socket);
    }
    // Nothing whole came in time. The rest may still come, and must not be
    // read as the next command's reply.
    GiveUp(socket, state);
    return received > 0 ? LinkErrShortReply : LinkErrReplyWait;
}
