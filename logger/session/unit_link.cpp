#include "logger/session/unit_link.h"

#include <chrono>
#include <cstring>
#include <vector>

#include "common/byte_order.h"
#include "common/platform/sockets.h"
#include "logger/session/reply_frame.h"
#include "logger/session/sockets_library.h"

namespace {

enum class Pipelining { Unknown, Yes, No };

}  // namespace

// What the link remembers of a connection between commands. A command's
// frame carries transaction identifier 0, which units need not echo, and
// the unit answers in order, so a reply that comes after its command gave up
// would pass for the next command's, however late it comes. So a command
// that gives up ends the connection there and then, and the next command
// first opens a new one to the same unit: a late reply
// dies with the old connection. Pipelined requests are numbered,
// on units that proved they echo the numbers, and from then on every command
// is: a reply that carries another number answers no request of ours.
struct UnitLink::State {
    LinkPeer asked;  // the unit Connect was last asked for, kept after a disconnect
    sockaddr_in peer{};
    int live = -1;           // the socket the connection runs on now
    bool reconnect = false;  // the connection was ended after a command gave up
    std::vector<std::uint8_t> received;  // bytes after the last reply taken: replies to come
    int owed = 0;  // requests sent on this connection whose replies have not been taken off it
    int ended = 0;  // connections given up on this link so far
    std::uint16_t lastSentId = 0;  // of the newest request sent
    // Pipelined requests: in flight, and replies lost with a connection that
    // ended (each fails with lostResult).
    int inFlight = 0;
    int lost = 0;
    int lostResult = 0;
    std::uint8_t lostDetail = 0;
    bool sequenceBroken = false;  // the connection of the requests in flight ended
    // Pipelined requests were lost with the connection given up: before a
    // new one, the old one is finished (RenewConnection), so none of
    // them still runs on the unit behind the next command's back.
    bool finishFirst = false;
    std::uint16_t nextId = 1;      // for the next pipelined request
    std::uint16_t expectedId = 1;  // in the next pipelined reply
    Pipelining pipelining = Pipelining::Unknown;
    bool echoesIds = false;  // the unit proved it echoes transaction identifiers
    bool started = false;    // the sockets library was started for this link
    std::uint8_t detail = 0; // what the last failed command leaves to tell (LastFailureDetail)

    int Failed(int result, std::uint8_t failureDetail)
    {
        detail = failureDetail;
        return result;
    }

    // Identifiers run 1..65535: 0 is what units that echo nothing answer.
    static std::uint16_t After(std::uint16_t id) { return id == 0xFFFF ? 1 : std::uint16_t(id + 1); }
    std::uint16_t FreshId()
    {
        const std::uint16_t id = nextId;
        nextId = After(nextId);
        return id;
    }

    bool InSequence() const { return inFlight > 0 || lost > 0; }
    // The requests in flight fail with `result`: their connection has ended.
    void LoseInFlight(int result)
    {
        lost += inFlight;
        lostResult = result;
        lostDetail = detail;
        inFlight = 0;
        sequenceBroken = true;
        finishFirst = true;
    }
};

namespace {

using LinkState = UnitLink::State;

using Clock = std::chrono::steady_clock;

std::uint8_t DetailOf(ConnectFailure failure)
{
    switch (failure) {
    case ConnectFailure::Refused: return ConnectRefused;
    case ConnectFailure::NoAnswer: return ConnectNoAnswer;
    case ConnectFailure::NoRoute: return ConnectNoRoute;
    case ConnectFailure::GivenUp: return ConnectGivenUp;
    case ConnectFailure::None:
    case ConnectFailure::Other: break;
    }
    return ConnectNoDetail;
}

// A send or receive that failed with `error`: ResetByUnit when the unit
// reset the connection.
std::uint8_t BrokenDetail(SocketError error)
{
    return error == SocketError::Reset ? ResetByUnit : 0;
}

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

enum class Discarded { All, PeerClosed, Broken, Reset, StillComing };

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
            if (error == SocketError::Reset)
                return Discarded::Reset;
            if (error != SocketError::Interrupted)
                return Discarded::Broken;
        }
        if (Clock::now() >= deadline)
            return Discarded::StillComing;
    }
}

// Ends a connection that cannot carry the next command: a reply may still
// come on it, or the unit closed it, or a send failed. Nothing more is sent
// on it; what the unit still sends stays unread until the connection is
// made anew (RenewConnection takes it in first, so the unit has run what
// it owed). The socket stays open until then.
void GiveUp(int socket, LinkState& state)
{
    ShutdownSocket(socket, ShutdownSide::Send);
    state.reconnect = true;
    ++state.ended;
}

// A unit that writes a reply in pieces with Nagle's algorithm on holds the
// later pieces until this side acknowledges the first: the connection sends
// its requests at once and acknowledges without delay.
void TuneConnection(int socket)
{
    SetSocketOption(socket, IPPROTO_TCP, TCP_NODELAY, 1);
    SetImmediateAcks(socket);
}

// Connects a new socket to the unit within `limitMs` in place of the
// connection given up, which closes now: with a reset when it was finished
// (FinishConnection), so the unit drops what it has not read. On failure,
// the failure detail says why.
bool Reconnect(LinkState& state, int limitMs)
{
    state.detail = ConnectNoDetail;
    const int fresh = OpenSocket(SOCK_STREAM);
    if (fresh < 0)
        return false;
    ConnectFailure why = ConnectFailure::None;
    if (!ConnectWithin(fresh, state.peer, limitMs, {}, &why)) {
        CloseSocket(fresh);
        state.detail = DetailOf(why);
        return false;
    }
    CloseSocket(state.live);
    state.live = fresh;
    TuneConnection(fresh);
    state.reconnect = false;
    state.finishFirst = false;
    state.owed = 0;
    state.received.clear();
    return true;
}

}  // namespace

namespace {

// Before a request that starts a sequence: the connection made anew if a
// command gave it up, and whatever waits on it thrown away. 0 or a failure.
int ReadyToSend(LinkState& state, Clock::time_point sendDeadline)
{
    // The new connection comes out of the wait to send.
    if (state.reconnect && !Reconnect(state, MsLeft(sendDeadline)))
        return LinkErrSendWait;
    state.received.clear();
    const int live = state.live;
    short seen = 0;
    int ready = WaitFor(live, POLLOUT | POLLIN, sendDeadline, &seen);
    while (ready > 0 && (seen & POLLIN)) {
        const Discarded discarded = DiscardWaitingBytes(live, sendDeadline);
        if (discarded != Discarded::All) {
            GiveUp(live, state);
            switch (discarded) {
            case Discarded::PeerClosed: return LinkErrClosed;
            case Discarded::Reset: return state.Failed(LinkErrShortReply, ResetByUnit);
            case Discarded::Broken: return LinkErrShortReply;
            default: return LinkErrSendWait;
            }
        }
        if (seen & POLLOUT)
            break;
        ready = WaitFor(live, POLLOUT | POLLIN, sendDeadline, &seen);
    }
    if (ready <= 0) {
        GiveUp(live, state);  // a connection that takes nothing for a second is stuck
        return LinkErrSendWait;
    }
    state.owed = 0;  // whatever was owed came and was thrown away, or never will
    return 0;
}

// Sends the `frames` requests in `frame` whole; a failure ends the
// connection: half a request would join the next one.
int SendFrame(LinkState& state, const std::uint8_t* frame, std::size_t length, int frames = 1)
{
    const long sent = SendOnSocket(state.live, frame, length);
    if (sent < long(length)) {
        const std::uint8_t detail = sent < 0 ? BrokenDetail(LastSocketError()) : 0;
        GiveUp(state.live, state);
        return state.Failed(LinkErrSend, detail);
    }
    state.owed += frames;
    return 0;
}

// Takes the next whole reply off the connection within `deadline`: its
// payload into `buffer` and its transaction identifier into `id`. One
// receive may hold part of a reply, or more than one: the extent of each
// is told by its payload length byte, and what follows stays for the next.
// Whether a whole reply's header agrees with its extent, as it must for a
// reply in a pipelined sequence, where the next reply follows right behind
// it: protocol identifier 0, the MBAP length and (for a payload) the byte
// count matching the payload length byte. A reply cut short or claiming
// more than it holds would otherwise take bytes of the next one.
bool HeaderAgrees(const std::uint8_t* bytes, const ReplyFrame& frame)
{
    if (GetBe16(bytes + 2) != 0 || GetBe16(bytes + 4) != frame.frameLength - 6)
        return false;
    return frame.shape != ReplyShape::Payload || bytes[8] == std::uint8_t(frame.payloadLength + 2);
}

// With `nextId`, further replies are owed behind this one: it counts only
// once the bytes after it begin the next reply, `nextId` with protocol
// identifier 0. A reply cut short or overlong whose header agrees with
// itself would otherwise end inside its neighbour.
bool BeginsNextReply(const std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t nextId)
{
    return GetBe16(bytes.data() + at) == nextId && GetBe16(bytes.data() + at + 2) == 0;
}

constexpr std::size_t NextReplyStart = 4;  // transaction and protocol identifiers

int TakeReply(LinkState& state, std::uint8_t* buffer, Clock::time_point deadline, std::uint16_t* id,
              bool strict = false, const std::uint16_t* nextId = nullptr)
{
    const int live = state.live;
    std::vector<std::uint8_t>& bytes = state.received;
    bool whole = false;  // a whole reply waits for the start of the next
    for (;;) {
        const ReplyFrame seen = ExamineReply(bytes.data(), bytes.size());
        if (seen.shape == ReplyShape::Foreign) {
            // Not the tunnel's frame: what follows on the stream cannot be
            // framed either.
            GiveUp(live, state);
            return state.Failed(LinkErrNotAReply, seen.functionCode);
        }
        whole = seen.shape != ReplyShape::Incomplete;
        if (whole && (nextId == nullptr || bytes.size() >= seen.frameLength + NextReplyStart)) {
            if (strict && !HeaderAgrees(bytes.data(), seen)) {
                GiveUp(live, state);
                return LinkErrShortReply;
            }
            if (nextId != nullptr && !BeginsNextReply(bytes, seen.frameLength, *nextId)) {
                GiveUp(live, state);
                return LinkErrMisframed;
            }
            if (state.owed > 0)
                --state.owed;
            *id = GetBe16(bytes.data());
            if (seen.shape == ReplyShape::Payload)
                std::memcpy(buffer, bytes.data() + ReplyPayloadOffset, seen.payloadLength);
            bytes.erase(bytes.begin(), bytes.begin() + long(seen.frameLength));
            if (seen.shape == ReplyShape::Exception)
                return state.Failed(LinkErrException, seen.exceptionCode);
            return int(seen.payloadLength);
        }
        const int readable = WaitFor(live, POLLIN, deadline);
        if (readable < 0) {
            GiveUp(live, state);
            return LinkErrReplyWait;
        }
        if (readable == 0)
            break;
        std::uint8_t chunk[2 * ReplyBufferSize];
        const long n = ReceiveFromSocket(live, chunk, sizeof chunk, true);
        if (n == 0) {
            GiveUp(live, state);
            return LinkErrClosed;
        }
        if (n < 0) {
            const SocketError error = LastSocketError();
            if (error == SocketError::Interrupted || error == SocketError::WouldBlock)
                continue;
            GiveUp(live, state);
            return state.Failed(LinkErrShortReply, BrokenDetail(error));
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
        // A unit with Nagle's algorithm on holds what follows until this
        // side acknowledges: the rest of a reply, or the next replies of a
        // pipelined read.
        if (state.inFlight > 1 || ExamineReply(bytes.data(), bytes.size()).shape == ReplyShape::Incomplete)
            AcknowledgeAtOnce(live);
    }
    // Nothing whole came in time, or the next reply did not begin. The rest
    // may still come, and must not be read as the next command's reply.
    const bool partial = !bytes.empty() && !whole;
    GiveUp(live, state);
    return partial ? LinkErrShortReply : LinkErrReplyWait;
}

// Takes the reply to the oldest pipelined request off the connection; one
// that fails the connection fails those still in flight with it.
int TakeInFlight(LinkState& state, std::uint8_t* buffer)
{
    std::uint16_t id = 0;
    const std::uint16_t nextId = UnitLink::State::After(state.expectedId);
    int r = TakeReply(state, buffer, Clock::now() + std::chrono::milliseconds(WaitLimitMs), &id, true,
                      state.inFlight > 1 ? &nextId : nullptr);
    if (!state.reconnect && id != state.expectedId) {
        ++state.owed;  // the reply taken was not the one owed
        GiveUp(state.live, state);
        r = LinkErrOutOfOrder;
    }
    --state.inFlight;
    state.expectedId = nextId;
    if (state.reconnect)
        state.LoseInFlight(r);
    return r;
}

}  // namespace

namespace {

// A request that cannot go out at all: no connection, or a payload out of range.
int RequestRefused(const LinkState& state, int length)
{
    if (state.live < 0)
        return LinkErrSendWait;
    if (length < 0 || length > MaxRequestPayload)
        return LinkErrSend;
    return 0;
}

}  // namespace

namespace {
void FinishConnection(LinkState& state);
}  // namespace

UnitLink::UnitLink() : state_(std::make_unique<State>()) {}

UnitLink::~UnitLink()
{
    if (state_)
        Disconnect();
}

UnitLink::UnitLink(UnitLink&& other) noexcept : state_(std::make_unique<State>())
{
    std::swap(state_, other.state_);
}

UnitLink& UnitLink::operator=(UnitLink&& other) noexcept
{
    if (this != &other) {
        Disconnect();
        std::swap(state_, other.state_);
    }
    return *this;
}

int UnitLink::Connect(const char* address, int port, const std::function<bool()>& keepWaiting)
{
    Disconnect();
    if (port <= 0)
        port = DefaultUnitPort;
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(std::uint16_t(port));
    const bool parsed = address != nullptr && inet_pton(AF_INET, address, &target.sin_addr) == 1;
    LinkPeer asked;
    asked.port = port;
    std::memcpy(asked.address.data(), &target.sin_addr, 4);
    state_->asked = asked;
    if (!SocketsStart())
        return LinkErrConnect;
    const int s = OpenSocket(SOCK_STREAM);
    ConnectFailure why = ConnectFailure::Other;
    if (s < 0 || !parsed || !ConnectWithin(s, target, ConnectLimitMs, keepWaiting, &why)) {
        CloseSocket(s);
        SocketsRelease();
        return state_->Failed(LinkErrConnect, parsed ? DetailOf(why) : std::uint8_t(ConnectNoDetail));
    }
    TuneConnection(s);
    LinkState& state = *state_;
    state = State{};
    state.asked = asked;
    state.peer = target;
    state.live = s;
    state.started = true;
    return 0;
}

void UnitLink::Disconnect()
{
    LinkState& state = *state_;
    if (state.live >= 0)
        CloseSocket(state.live);
    if (state.started)
        SocketsRelease();
    const LinkPeer asked = state.asked;
    state = State{};
    state.asked = asked;
}

bool UnitLink::Connected() const
{
    return state_->live >= 0;
}

int UnitLink::Socket() const
{
    return state_->live;
}

int UnitLink::Command(std::uint8_t unitId, std::uint8_t command, int length, std::uint8_t* buffer)
{
    LinkState& state = *state_;
    state.detail = 0;
    if (const int refused = RequestRefused(state, length); refused < 0)
        return refused;
    if (state.InSequence())
        return LinkErrBusy;  // the replies owed to the pipelined requests come first
    if (state.reconnect && state.finishFirst)
        FinishConnection(state);
    const int ready = ReadyToSend(state, Clock::now() + std::chrono::milliseconds(WaitLimitMs));
    if (ready < 0)
        return ready;
    const std::uint16_t sentId = state.echoesIds ? state.FreshId() : 0;
    std::uint8_t frame[RequestFrameSize];
    const int frameLength = BuildRequestFrame(unitId, command, length, buffer, frame, sentId);
    if (const int sent = SendFrame(state, frame, std::size_t(frameLength)); sent < 0)
        return sent;
    state.lastSentId = sentId;
    // The reply lands in a copy first: one with another number leaves the
    // caller's buffer as it was.
    std::uint8_t reply[CallerBufferSize];
    std::uint16_t id = 0;
    const int r = TakeReply(state, reply, Clock::now() + std::chrono::milliseconds(WaitLimitMs), &id);
    const bool answered = r >= 0 || r == LinkErrException;
    if (answered && state.echoesIds && id != sentId) {
        ++state.owed;  // the reply taken was not the one owed
        GiveUp(state.live, state);
        return LinkErrOutOfOrder;
    }
    if (r > 0)
        std::memcpy(buffer, reply, std::size_t(r));
    return r;
}

namespace {

// Whether the reply numbered `id` has come whole, somewhere in `bytes`.
// Bytes before it that cannot be framed (a reply cut short, junk) do not
// hide it.
bool NumberedReplyIn(const std::vector<std::uint8_t>& bytes, std::uint16_t id)
{
    for (std::size_t at = 0; at + NextReplyStart <= bytes.size(); ++at)
        if (BeginsNextReply(bytes, at, id)) {
            const ReplyShape shape = ExamineReply(bytes.data() + at, bytes.size() - at).shape;
            if (shape == ReplyShape::Payload || shape == ReplyShape::Exception)
                return true;
        }
    return false;
}

// Whether every reply owed on the connection is in `bytes`: on a unit that
// numbers its replies, the newest request's; else as many whole replies as
// are owed, framed from the start. Bytes that cannot be framed leave the
// count unknown: then the connection is taken in until the deadline.
bool OwedRepliesIn(LinkState& state)
{
    std::vector<std::uint8_t>& bytes = state.received;
    if (state.echoesIds)
        return NumberedReplyIn(bytes, state.lastSentId);
    for (;;) {
        if (state.owed <= 0)
            return true;
        const ReplyFrame seen = ExamineReply(bytes.data(), bytes.size());
        if (seen.shape == ReplyShape::Incomplete || seen.shape == ReplyShape::Foreign)
            return false;
        bytes.erase(bytes.begin(), bytes.begin() + long(seen.frameLength));
        --state.owed;
    }
}

// Takes the replies still owed on a connection given up, unread, until
// `deadline`: once they are in, the unit has run every request sent on it.
void TakeInOwed(LinkState& state, Clock::time_point deadline)
{
    std::vector<std::uint8_t>& bytes = state.received;
    constexpr std::size_t Kept = 4 * ReplyBufferSize;  // enough to hold the newest reply whole
    while (state.owed > 0 && !OwedRepliesIn(state)) {
        if (bytes.size() > 16 * Kept)
            bytes.erase(bytes.begin(), bytes.end() - long(Kept));  // a peer that floods
        if (WaitFor(state.live, POLLIN, deadline) <= 0)
            return;
        std::uint8_t chunk[2 * ReplyBufferSize];
        const long n = ReceiveFromSocket(state.live, chunk, sizeof chunk, true);
        if (n == 0 || (n < 0 && LastSocketError() != SocketError::Interrupted))
            return;  // closed or reset: nothing more will run for it
        if (n > 0)
            bytes.insert(bytes.end(), chunk, chunk + n);
    }
}

// Takes in what is owed on the connection for at most one wait, then makes
// its close a reset; the next connect replaces it.
void FinishConnection(LinkState& state)
{
    TakeInOwed(state, Clock::now() + std::chrono::milliseconds(WaitLimitMs));
    ResetOnClose(state.live);
    state.reconnect = true;
}

}  // namespace

int UnitLink::RenewConnection()
{
    LinkState& state = *state_;
    state.detail = 0;
    if (state.live < 0)
        return LinkErrSendWait;
    FinishConnection(state);
    state.inFlight = 0;
    state.lost = 0;
    state.sequenceBroken = false;
    return Reconnect(state, WaitLimitMs) ? 0 : LinkErrSendWait;
}

bool UnitLink::ProbePipelining(std::uint8_t unitId, std::uint8_t command, int length, const std::uint8_t* payload,
                               int minimumReply)
{
    LinkState& state = *state_;
    if (RequestRefused(state, length) < 0)
        return false;
    if (state.pipelining != Pipelining::Unknown || state.InSequence())
        return state.pipelining == Pipelining::Yes;
    // A connection that could not be used leaves the question open.
    if (ReadyToSend(state, Clock::now() + std::chrono::milliseconds(WaitLimitMs)) < 0)
        return false;
    std::uint8_t frames[2 * RequestFrameSize];
    std::size_t size = 0;
    state.expectedId = state.nextId;
    for (int i = 0; i < 2; ++i) {
        state.lastSentId = state.FreshId();
        size += std::size_t(BuildRequestFrame(unitId, command, length, payload, frames + size, state.lastSentId));
    }
    if (SendFrame(state, frames, size, 2) < 0)
        return false;
    state.pipelining = Pipelining::No;
    state.inFlight = 2;
    for (int i = 0; i < 2; ++i) {
        std::uint8_t reply[CallerBufferSize];
        if (TakeInFlight(state, reply) < minimumReply) {
            if (!state.reconnect)
                GiveUp(state.live, state);  // the other reply may still come
            state.inFlight = 0;
            state.lost = 0;
            state.sequenceBroken = false;
            return false;
        }
    }
    state.pipelining = Pipelining::Yes;
    state.echoesIds = true;
    return true;
}

int UnitLink::SendPipelined(std::uint8_t unitId, std::uint8_t command, int length, const std::uint8_t* payload)
{
    LinkState& state = *state_;
    state.detail = 0;
    if (const int refused = RequestRefused(state, length); refused < 0)
        return refused;
    const auto sendDeadline = Clock::now() + std::chrono::milliseconds(WaitLimitMs);
    if (!state.InSequence()) {
        const int ready = ReadyToSend(state, sendDeadline);
        if (ready < 0)
            return ready;
        state.sequenceBroken = false;
    } else if (state.reconnect || state.sequenceBroken) {
        // The sequence's connection has ended; a new one would only move the
        // unit's read pointer for replies that can no longer be placed.
        return LinkErrClosed;
    } else if (WaitFor(state.live, POLLOUT, sendDeadline) <= 0) {
        GiveUp(state.live, state);
        state.LoseInFlight(LinkErrSendWait);
        return LinkErrSendWait;
    }
    // Commands sent between take every reply in flight first, numbered as
    // they go: the replies to come start with this request's number.
    const std::uint16_t id = state.nextId;
    std::uint8_t frame[RequestFrameSize];
    const int frameLength = BuildRequestFrame(unitId, command, length, payload, frame, id);
    if (const int sent = SendFrame(state, frame, std::size_t(frameLength)); sent < 0) {
        state.LoseInFlight(sent);
        return sent;
    }
    if (state.inFlight == 0)
        state.expectedId = id;
    state.lastSentId = state.FreshId();
    ++state.inFlight;
    return 0;
}

int UnitLink::TakePipelined(std::uint8_t* buffer)
{
    LinkState& state = *state_;
    state.detail = 0;
    if (state.live < 0)
        return LinkErrSendWait;
    if (state.lost > 0) {
        --state.lost;
        return state.Failed(state.lostResult, state.lostDetail);
    }
    if (state.inFlight == 0)
        return LinkErrReplyWait;  // nothing asked for
    return TakeInFlight(state, buffer);
}

int UnitLink::ConnectionsEnded() const
{
    return state_->ended;
}

int UnitLink::PipelinedInFlight() const
{
    const LinkState& state = *state_;
    return state.inFlight + state.lost;
}

void UnitLink::StopPipelining()
{
    state_->pipelining = Pipelining::No;
}

std::uint8_t UnitLink::LastFailureDetail() const
{
    return state_->detail;
}

LinkPeer UnitLink::Peer() const
{
    return state_->asked;
}

LinkResult UnitLink::Result(int code) const
{
    return {code, code < 0 ? state_->detail : std::uint8_t(0), state_->asked};
}

int UnitLink::FailedWithDetail(int result, std::uint8_t detail)
{
    return state_->Failed(result, detail);
}
