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
#include <vector>

#include "logger/link/reply_frame.h"
#include "logger/link/sockets_library.h"

namespace {

// What the link remembers of a connection between commands. The frames carry
// no usable transaction identifier and the unit answers in order, so a reply
// that comes after its command gave up would pass for the next command's.
// When a command gave up, the next one first waits a while for that reply
// and throws it away. A wait that sees nothing means the reply is lost, not
// late: then the next time-out is not waited for again until the unit has
// answered a command, so a silent unit does not slow every command twice.
struct LinkState {
    bool replyOwed = false;      // the last command gave up waiting for its reply
    bool owedReplyLost = false;  // the last such wait saw nothing arrive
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

// Waits up to `limitMs` for the reply an earlier command gave up on, and
// throws it away. Returns whether anything of it arrived.
bool AbsorbLateReply(int socket, int limitMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    std::vector<std::uint8_t> bytes;
    while (WaitFor(socket, POLLIN, deadline) > 0) {
        std::uint8_t chunk[ReplyBufferSize];
        const ssize_t n = recv(socket, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;  // closed or failed: the command that follows will tell
        bytes.insert(bytes.end(), chunk, chunk + n);
        if (ExamineReply(bytes.data(), bytes.size()).shape != ReplyShape::Incomplete)
            break;
    }
    return !bytes.empty();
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
    states.erase(s);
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
    if (state.replyOwed) {
        state.owedReplyLost = !AbsorbLateReply(socket, LateReplyLimitMs);
        state.replyOwed = false;
    }

    const auto sendDeadline = Clock::now() + std::chrono::milliseconds(WaitLimitMs);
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
    if (sent < frameLength)
        return LinkErrSend;

    // One receive may hold only part of the reply: the rest is awaited within
    // the same wait, its extent told by the reply's payload length byte.
    const auto replyDeadline = Clock::now() + std::chrono::milliseconds(WaitLimitMs);
    std::uint8_t reply[2 * ReplyBufferSize];
    std::size_t received = 0;
    for (;;) {
        const ReplyFrame frameSeen = ExamineReply(reply, received);
        if (frameSeen.shape == ReplyShape::Exception) {
            state.owedReplyLost = false;
            return LinkErrException;
        }
        if (frameSeen.shape == ReplyShape::Payload) {
            std::memcpy(buffer, reply + ReplyPayloadOffset, frameSeen.payloadLength);
            state.owedReplyLost = false;
            return int(frameSeen.payloadLength);
        }
        const int readable = WaitFor(socket, POLLIN, replyDeadline);
        if (readable < 0)
            return LinkErrReplyWait;
        if (readable == 0)
            break;
        const ssize_t n = recv(socket, reply + received, sizeof reply - received, 0);
        if (n == 0)
            return LinkErrClosed;
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return LinkErrShortReply;
        }
        received += std::size_t(n);
        if (ExamineReply(reply, received).shape == ReplyShape::Incomplete)
            AskForQuickAck(socket);
    }
    // Nothing whole came in time. The rest may still come: the next command
    // waits for it first, unless the last such wait found the unit silent.
    state.replyOwed = !state.owedReplyLost;
    return received > 0 ? LinkErrShortReply : LinkErrReplyWait;
}
