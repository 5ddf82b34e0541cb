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

// Bytes received on a connection that no command has taken yet, and how many
// earlier commands gave up waiting for a reply that may still come. The unit
// answers in order and the frames carry no usable transaction identifier, so
// the next `owed` whole replies on the stream belong to those commands and
// are thrown away instead of being taken for a later command's reply.
struct ReplyStream {
    std::vector<std::uint8_t> bytes;
    int owed = 0;
};

std::map<int, ReplyStream> streams;

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

// Waits for `events` on `socket` until `deadline`. Returns >0 when ready,
// 0 on time-out, <0 when the wait failed. `seen` receives the events that
// were reported, readable data included.
int WaitFor(int socket, short events, Clock::time_point deadline, short* seen = nullptr)
{
    for (;;) {
        pollfd p{socket, short(events | (seen ? POLLIN : 0)), 0};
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

// Drops the replies owed to earlier commands from the front of the stream.
void DropOwedReplies(ReplyStream& stream)
{
    while (stream.owed > 0) {
        const ReplyFrame frame = ExamineReply(stream.bytes.data(), stream.bytes.size());
        if (frame.shape == ReplyShape::Incomplete)
            return;
        stream.bytes.erase(stream.bytes.begin(), stream.bytes.begin() + long(frame.frameLength));
        --stream.owed;
    }
}

// Takes in whatever already waits on the socket, before a new request goes
// out. What is not part of a reply still owed can belong to no command.
void DiscardStaleBytes(int socket, ReplyStream& stream)
{
    std::uint8_t chunk[ReplyBufferSize];
    for (int reads = 0; reads < 64; ++reads) {
        const ssize_t n = recv(socket, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n <= 0)
            break;
        stream.bytes.insert(stream.bytes.end(), chunk, chunk + n);
        DropOwedReplies(stream);
    }
    DropOwedReplies(stream);
    if (stream.owed == 0)
        stream.bytes.clear();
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
    streams.erase(s);
    return s;
}

void UnitDisconnect(int& socket)
{
    if (socket >= 0) {
        close(socket);
        streams.erase(socket);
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

    const auto sendDeadline = Clock::now() + std::chrono::milliseconds(WaitLimitMs);
    // One wait tells both: writable, and whether bytes no request asked for are waiting.
    short ready = 0;
    if (WaitFor(socket, POLLOUT, sendDeadline, &ready) <= 0 || !(ready & POLLOUT))
        return LinkErrSendWait;

    ReplyStream& stream = streams[socket];
    if (ready & POLLIN)
        DiscardStaleBytes(socket, stream);
    else if (stream.owed == 0)
        stream.bytes.clear();

    std::uint8_t frame[RequestFrameSize];
    const int frameLength = BuildRequestFrame(unitId, command, length, buffer, frame);
    const ssize_t sent = send(socket, frame, std::size_t(frameLength), MSG_NOSIGNAL);
    if (sent < frameLength)
        return LinkErrSend;

    const auto replyDeadline = Clock::now() + std::chrono::milliseconds(WaitLimitMs);
    bool anyBytes = false;
    for (;;) {
        DropOwedReplies(stream);
        if (stream.owed == 0) {
            const ReplyFrame reply = ExamineReply(stream.bytes.data(), stream.bytes.size());
            if (reply.shape != ReplyShape::Incomplete) {
                if (reply.shape == ReplyShape::Payload)
                    std::memcpy(buffer, stream.bytes.data() + ReplyPayloadOffset, reply.payloadLength);
                stream.bytes.erase(stream.bytes.begin(), stream.bytes.begin() + long(reply.frameLength));
                return reply.shape == ReplyShape::Payload ? int(reply.payloadLength) : LinkErrException;
            }
        }
        const int readable = WaitFor(socket, POLLIN, replyDeadline);
        if (readable < 0)
            return LinkErrReplyWait;
        if (readable == 0)
            break;
        std::uint8_t chunk[ReplyBufferSize];
        const ssize_t n = recv(socket, chunk, sizeof chunk, 0);
        if (n == 0)
            return LinkErrClosed;
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return LinkErrShortReply;
        }
        stream.bytes.insert(stream.bytes.end(), chunk, chunk + n);
        anyBytes = true;
        if (ExamineReply(stream.bytes.data(), stream.bytes.size()).shape == ReplyShape::Incomplete)
            AskForQuickAck(socket);
    }
    if (stream.owed == 0 && !stream.bytes.empty()) {
        // Part of this command's reply came and the rest did not within the
        // wait: a short reply, or one whose length byte claims more than the
        // unit sent. Nothing of it is taken.
        stream.bytes.clear();
        return LinkErrShortReply;
    }
    // Nothing of this command's reply came in time. If it comes later, it is
    // dropped before it can pass for another command's reply. A whole second
    // of silence also means the replies owed before it are not coming.
    stream.owed = anyBytes ? stream.owed + 1 : 1;
    if (!anyBytes)
        stream.bytes.clear();
    return LinkErrReplyWait;
}
