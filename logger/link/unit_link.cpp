#include "logger/link/unit_link.h"

#include <chrono>
#include <cstring>
#include <map>

#include "common/platform/sockets.h"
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
    int live = -1;           // the socket the connection runs on now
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
        SocketWait wait{socket, events, 0};
        const int rc = WaitOnSockets(&wait, 1, MsLeft(deadline));
        if (rc < 0 && LastSocketError() == SocketError::Interrupted)
            continue;
        if (rc > 0 && (wait.revents & POLLNVAL))
            return -1;
        if (seen)
            *seen = wait.revents;
        return rc;
    }
}

enum class Discarded { All, PeerClosed, Broken, StillComing };

// Throws away whatever already waits on the socket: no request asked for it.
// A peer that keeps sending is given up on at `deadline`; a closed or reset
// connection is told apart, as nothing can be sent on it.
Discarded DiscardWaitingBytes(int socket, Clock::time_point deadline)
{
    std::uint8_t chunk[4096];
    for (;;) {
        const long n = ReceiveFromSocket(socket, chunk, sizeof chunk, false);
        if (n == 0)
            return Discarded::PeerClosed;
        if (n < 0) {
            const SocketError error = LastSocketError();
            if (error == SocketError::WouldBlock)
                return Discarded::All;
            if (error != SocketError::Interrupted)
                return Discarded::Broken;  // reset, as a receive would fail
        }
        if (Clock::now() >= deadline)
            return Discarded::StillComing;
    }
}

std::uint8_t lastFailureDetail = 0;

// Ends a connection that cannot carry the next command: a reply may still
// come on it, or the unit closed it, or a send failed. The socket number
// stays taken until the next command connects it anew.
void GiveUp(int socket, LinkState& state)
{
    ShutdownSocket(socket, ShutdownSide::Both);
    state.reconnect = true;
}

// A unit that writes a reply in pieces with Nagle's algorithm on holds the
// later pieces until this side acknowledges the first: the connection sends
// its requests at once and acknowledges without delay.
void TuneConnection(int socket)
{
    SetSocketOption(socket, IPPROTO_TCP, TCP_NODELAY, 1);
    SetImmediateAcks(socket);
}

// Connects a new socket to the unit within `limitMs` and puts it in place of
// the old connection, under the same number.
bool Reconnect(int socket, LinkState& state, int limitMs)
{
    const int fresh = OpenSocket(SOCK_STREAM);
    if (fresh < 0)
        return false;
    if (!ConnectWithin(fresh, state.peer, limitMs)) {
        CloseSocket(fresh);
        return false;
    }
    const int previous = state.live;
    const int live = PutConnectionInPlace(socket, fresh);
    if (previous != socket && previous != live)
        CloseSocket(previous);  // an earlier replacement, itself replaced now
    if (live < 0)
        return false;
    state.live = live;
    TuneConnection(live);
    state.reconnect = false;
    return true;
}

}  // namespace

int UnitConnect(const char* address, int port, const std::function<bool()>& keepWaiting)
{
    if (port <= 0)
        port = DefaultUnitPort;
    if (!SocketsStart())
        return LinkErrConnect;
    const int s = OpenSocket(SOCK_STREAM);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(std::uint16_t(port));
    const bool parsed = address != nullptr && inet_pton(AF_INET, address, &target.sin_addr) == 1;
    if (s < 0 || !parsed || !ConnectWithin(s, target, ConnectLimitMs, keepWaiting)) {
        CloseSocket(s);
        SocketsRelease();
        return LinkErrConnect;
    }
    TuneConnection(s);
    states[s] = LinkState{target, s, false};
    return s;
}

void UnitDisconnect(int& socket)
{
    if (socket >= 0) {
        const auto known = states.find(socket);
        if (known != states.end() && known->second.live != socket)
            CloseSocket(known->second.live);
        CloseSocket(socket);
        if (known != states.end())
            states.erase(known);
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
    if (state.live < 0)
        state.live = socket;  // a connection the link did not make itself
    const auto sendDeadline = Clock::now() + std::chrono::milliseconds(WaitLimitMs);
    // The new connection comes out of the wait to send.
    if (state.reconnect && !Reconnect(socket, state, MsLeft(sendDeadline)))
        return LinkErrSendWait;
    const int live = state.live;
    short seen = 0;
    int ready = WaitFor(live, POLLOUT | POLLIN, sendDeadline, &seen);
    while (ready > 0 && (seen & POLLIN)) {
        const Discarded discarded = DiscardWaitingBytes(live, sendDeadline);
        if (discarded != Discarded::All) {
            GiveUp(live, state);
            return discarded == Discarded::PeerClosed ? LinkErrClosed
                   : discarded == Discarded::Broken   ? LinkErrShortReply
                                                      : LinkErrSendWait;
        }
        if (seen & POLLOUT)
            break;
        ready = WaitFor(live, POLLOUT | POLLIN, sendDeadline, &seen);
    }
    if (ready <= 0) {
        GiveUp(live, state);  // a connection that takes nothing for a second is stuck
        return LinkErrSendWait;
    }

    std::uint8_t frame[RequestFrameSize];
    const int frameLength = BuildRequestFrame(unitId, command, length, buffer, frame);
    const long sent = SendOnSocket(live, frame, std::size_t(frameLength));
    if (sent < frameLength) {
        GiveUp(live, state);  // half a request would join the next one; a failed send, a broken connection
        return LinkErrSend;
    }

    // One receive may hold only part of the reply: the rest is awaited within
    // the same wait, its extent told by the reply's payload length byte.
    const auto replyDeadline = Clock::now() + std::chrono::milliseconds(WaitLimitMs);
    std::uint8_t reply[2 * ReplyBufferSize];
    std::size_t received = 0;
    for (;;) {
        const ReplyFrame frameSeen = ExamineReply(reply, received);
        if (frameSeen.shape == ReplyShape::Foreign) {
            // Not the tunnel's frame: what follows on the stream cannot be
            // framed either.
            GiveUp(live, state);
            return UnitFailedWithDetail(LinkErrNotAReply, frameSeen.functionCode);
        }
        if (frameSeen.shape == ReplyShape::Exception) {
            lastFailureDetail = frameSeen.exceptionCode;
            return LinkErrException;
        }
        if (frameSeen.shape == ReplyShape::Payload) {
            std::memcpy(buffer, reply + ReplyPayloadOffset, frameSeen.payloadLength);
            return int(frameSeen.payloadLength);
        }
        const int readable = WaitFor(live, POLLIN, replyDeadline);
        if (readable < 0) {
            GiveUp(live, state);
            return LinkErrReplyWait;
        }
        if (readable == 0)
            break;
        const long n = ReceiveFromSocket(live, reply + received, sizeof reply - received, true);
        if (n == 0) {
            GiveUp(live, state);
            return LinkErrClosed;
        }
        if (n < 0) {
            const SocketError error = LastSocketError();
            if (error == SocketError::Interrupted || error == SocketError::WouldBlock)
                continue;
            GiveUp(live, state);
            return LinkErrShortReply;
        }
        received += std::size_t(n);
        if (ExamineReply(reply, received).shape == ReplyShape::Incomplete)
            AcknowledgeAtOnce(live);
    }
    // Nothing whole came in time. The rest may still come, and must not be
    // read as the next command's reply.
    GiveUp(live, state);
    return received > 0 ? LinkErrShortReply : LinkErrReplyWait;
}

std::uint8_t UnitLastFailureDetail()
{
    return lastFailureDetail;
}

int UnitFailedWithDetail(int result, std::uint8_t detail)
{
    lastFailureDetail = detail;
    return result;
}
