#include "unitsim/tunnel_server.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <random>
#include <thread>
#include <utility>

#include "common/byte_order.h"
#include "common/platform/sockets.h"

namespace {

// The tunnel: the command set rides in Read/Write Multiple registers frames.
constexpr std::uint8_t ReadWriteMultiple = 23;
constexpr std::uint8_t ExceptionFlag = 0x80;
constexpr std::uint8_t IllegalFunction = 1;
constexpr std::uint8_t IllegalDataValue = 3;
constexpr std::uint8_t ServerDeviceFailure = 4;
constexpr std::size_t MbapLength = 7;
constexpr std::size_t MaxFrame = 6 + 260;  // MBAP length field counts at most 260 bytes

// The command set, as the unit understands it.
constexpr std::uint8_t IdentifyUnitId = 0;
constexpr std::uint8_t IdentifyCommand = 128;
constexpr std::uint8_t LogUnitId = 32;
constexpr std::uint8_t LogQueryCommand = 199;
constexpr std::uint8_t QueryStatus = 0;
constexpr std::uint8_t QueryLastCommand = 1;
constexpr std::uint8_t QueryNextRecord = 3;
constexpr std::uint8_t QuerySetReadPointer = 4;
constexpr std::uint8_t QueryFindTime = 5;
constexpr std::uint8_t LogControlCommand = 99;
constexpr std::uint8_t ControlResetCounters = 0;
constexpr std::uint8_t ControlSetSources = 1;

constexpr int AcceptPauseMs = 100;  // after a failed accept, before the next try
constexpr std::size_t MaxPendingRequests = 1024;  // served in parallel: requests waiting to run, per client
constexpr int IdleWaitMs = 1000;

std::uint64_t MonotonicNs()
{
    return std::uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count());
}

}  // namespace

// Bytes to send once sendAtMs has come, or the connection's end.
struct TunnelServer::Outgoing {
    enum class Then { Send, Close, Reset };
    std::vector<std::uint8_t> bytes;
    std::uint64_t sendAtMs = 0;
    Then then = Then::Send;
};

struct TunnelServer::Client {
    int fd = -1;
    std::vector<std::uint8_t> bytes;  // received, not yet a whole request
    std::deque<Outgoing> queue;       // oldest first
    std::size_t sentOfFront = 0;      // bytes of queue.front() already sent
    std::size_t queuedBytes = 0;
    std::uint64_t lastDueMs = 0;      // when the newest queued bytes may go
    bool ending = false;              // a close or reset is queued: read no more
    bool peerDone = false;            // the client sent its end; requests may still wait to run
    int requestNumber = 0;  // of the request being answered, counted over all connections
    // Served in parallel: requests received and not yet run, oldest first.
    std::deque<std::vector<std::uint8_t>> pending;
    std::optional<std::vector<std::uint8_t>> heldBack;  // a reply to send after the next one

    // Queues bytes `afterMs` after the newest queued ones may go, so a delay
    // delays everything behind it and nothing overtakes.
    void Queue(std::vector<std::uint8_t> out, std::uint64_t nowMs, int afterMs = 0,
               Outgoing::Then then = Outgoing::Then::Send)
    {
        lastDueMs = std::max(lastDueMs, nowMs) + std::uint64_t(afterMs);
        queuedBytes += out.size();
        queue.push_back({std::move(out), lastDueMs, then});
        if (then != Outgoing::Then::Send)
            ending = true;
    }
    bool Due(std::uint64_t nowMs) const { return !queue.empty() && queue.front().sendAtMs <= nowMs; }
};

TunnelServer::TunnelServer(const UnitLogSettings& settings, std::string name, FaultPlan faults)
    : log_(settings), name_(std::move(name)), faults_(faults), startNs_(MonotonicNs())
{
    // Garbage differs from run to run, so no one run's bytes stand for all.
    std::random_device entropy;
    randomState_ = (std::uint64_t(entropy()) << 32 | entropy()) | 1;
}

TunnelServer::~TunnelServer()
{
    Stop();
}

std::uint64_t TunnelServer::NowMs() const
{
    return (MonotonicNs() - startNs_) / 1'000'000;
}

bool TunnelServer::Start(const std::string& address, int port, std::string* error)
{
    auto fail = [&](const std::string& what) {
        if (error)
            *error = what;
        CloseSocket(listener_);
        listener_ = -1;
        if (libraryStarted_)
            SocketsLibraryStop();
        libraryStarted_ = false;
        return false;
    };
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(std::uint16_t(port));
    if (inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1)
        return fail("address: not a dotted IPv4 address");
    libraryStarted_ = SocketsLibraryStart();
    if (!libraryStarted_)
        return fail("the sockets library did not start");
    listener_ = OpenSocket(SOCK_STREAM);
    if (listener_ < 0)
        return fail("socket: " + LastSocketErrorText());
    AllowQuickRebind(listener_);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
        return fail("bind: " + LastSocketErrorText());
    // The system's longest queue of connections waiting to be accepted: a
    // burst of clients connecting at once is not turned away.
    if (listen(listener_, SOMAXCONN) != 0)
        return fail("listen: " + LastSocketErrorText());
    // A connection reset between the poll and the accept must not block the
    // one serving thread.
    if (!SetBlocking(listener_, false))
        return fail("listener: " + LastSocketErrorText());
    port_ = LocalPort(listener_);
    if (!OpenWakeSignal(wake_))
        return fail("wake signal: " + LastSocketErrorText());
    stopping_ = false;
    thread_ = std::thread([this] { Serve(); });
    return true;
}

void TunnelServer::Stop()
{
    if (!thread_.joinable())
        return;
    stopping_ = true;
    Wake(wake_);
    thread_.join();
    CloseWakeSignal(wake_);
    CloseSocket(listener_);
    listener_ = -1;
    if (libraryStarted_)
        SocketsLibraryStop();
    libraryStarted_ = false;
}

void TunnelServer::WithLog(const std::function<void(UnitLog&, std::uint64_t)>& change)
{
    std::lock_guard lock(mutex_);
    change(log_, NowMs());
}

std::vector<ReceivedRequest> TunnelServer::Requests() const
{
    std::lock_guard lock(mutex_);
    return {requests_.begin(), requests_.end()};
}

void TunnelServer::Serve()
{
    std::vector<Client> clients;
    while (!stopping_) {
        const std::uint64_t now = NowMs();
        for (Client& client : clients) {
            RunPending(client);
            if (client.fd >= 0 && !Flush(client))
                EndClient(client);
            RunPending(client);
        }
        std::erase_if(clients, [](const Client& c) { return c.fd < 0; });

        std::vector<SocketWait> fds{{wake_.readEnd, POLLIN, 0}};
        const bool accepting = now >= acceptPausedUntilMs_;
        fds.push_back({accepting ? listener_ : -1, POLLIN, 0});
        std::uint64_t wakeAt = now + IdleWaitMs;
        if (!accepting)
            wakeAt = std::min(wakeAt, acceptPausedUntilMs_);
        for (const Client& c : clients) {
            const bool due = c.Due(now);
            if (!due && !c.queue.empty())
                wakeAt = std::min(wakeAt, c.queue.front().sendAtMs);
            // A client that has said all it will (its end read, or a close
            // queued) is only waited on to send to: its end stays readable.
            const bool done = c.ending || c.peerDone;
            fds.push_back({done && !due ? -1 : c.fd, short((done ? 0 : POLLIN) | (due ? POLLOUT : 0)), 0});
        }
        if (WaitOnSockets(fds.data(), fds.size(), int(wakeAt - now)) < 0 &&
            LastSocketError() != SocketError::Interrupted)
            break;
        if (fds[1].revents & POLLIN)
            AcceptWaiting(clients);
        for (std::size_t i = 2; i < fds.size(); ++i) {
            Client& client = clients[i - 2];
            const short ready = fds[i].revents;
            // Windows reports the client's end of sending as POLLHUP, with
            // no POLLIN: it is read as the end there too, and what is queued
            // still goes out while the client takes it.
            const bool broken = (ready & (POLLERR | POLLNVAL)) ||
                                (client.ending && (ready & POLLHUP) && !(ready & POLLOUT));
            if (broken)
                EndClient(client);
            else if ((ready & (POLLIN | POLLHUP)) && !client.ending && !client.peerDone && !HandleReadable(client))
                EndClient(client);
        }
    }
    for (const Client& c : clients)
        CloseSocket(c.fd);
}

void TunnelServer::AcceptWaiting(std::vector<Client>& clients)
{
    const int fd = AcceptConnection(listener_);
    if (fd < 0) {
        // Out of descriptors (or memory), the listener stays readable: try
        // again a little later instead of spinning on it. Connections wait in
        // the backlog meanwhile.
        const SocketError error = LastSocketError();
        if (error != SocketError::WouldBlock && error != SocketError::Interrupted)
            acceptPausedUntilMs_ = NowMs() + AcceptPauseMs;
        return;
    }
    if (!SetBlocking(fd, false)) {
        CloseSocket(fd);
        return;
    }
    Client client;
    client.fd = fd;
    clients.push_back(std::move(client));
    ++accepted_;
}

// Sends what is due of the client's queue, as far as the client takes it.
// False when the connection is to end: a queued close or reset came, the
// client went, or it left more than ClientBacklog bytes unread.
bool TunnelServer::Flush(Client& client)
{
    const std::uint64_t now = NowMs();
    while (client.Due(now)) {
        Outgoing& front = client.queue.front();
        if (front.then == Outgoing::Then::Reset) {
            ResetConnection(client.fd);
            client.fd = -1;
            return false;
        }
        if (front.then == Outgoing::Then::Close) {
            // Requests that came and will not be answered are taken off
            // first: a close with unread bytes would be a reset.
            std::uint8_t unread[1024];
            for (int reads = 0; reads < 64 && ReceiveFromSocket(client.fd, unread, sizeof unread, false) > 0; ++reads) {
            }
            return false;
        }
        while (client.sentOfFront < front.bytes.size()) {
            const long n = SendOnSocket(client.fd, front.bytes.data() + client.sentOfFront,
                                        front.bytes.size() - client.sentOfFront);
            if (n < 0 && LastSocketError() == SocketError::WouldBlock)
                return client.queuedBytes <= ClientBacklog || Drop(client);
            if (n <= 0)
                return false;
            client.sentOfFront += std::size_t(n);
            client.queuedBytes -= std::size_t(n);
        }
        client.queue.pop_front();
        client.sentOfFront = 0;
    }
    return client.queuedBytes <= ClientBacklog || Drop(client);
}

// Reads what the client sent and queues the answer to every whole request in
// it. False when the connection is to be closed.
bool TunnelServer::HandleReadable(Client& client)
{
    std::uint8_t chunk[1024];
    const long n = ReceiveFromSocket(client.fd, chunk, sizeof chunk, true);
    if (n < 0)
        return LastSocketError() == SocketError::Interrupted || LastSocketError() == SocketError::WouldBlock;
    if (n == 0) {
        // The client sent all it will: what is queued for it still goes out,
        // and requests waiting to run still run (RunPending closes after).
        if (client.queue.empty() && client.pending.empty())
            return false;
        client.peerDone = true;
        if (client.pending.empty())
            client.Queue({}, NowMs(), 0, Outgoing::Then::Close);
        return true;
    }
    if (client.ending)
        return true;  // what comes after a planned close goes unanswered
    client.bytes.insert(client.bytes.end(), chunk, chunk + n);
    int frames = 0;
    while (!client.ending) {
        std::vector<std::uint8_t> frame;
        const RequestStream state = TakeRequestFrame(client.bytes, frame);
        if (state == RequestStream::NotModbus)
            return false;
        if (state == RequestStream::NeedMore)
            break;
        if (++frames > mostPerReceive_)
            mostPerReceive_ = frames;
        if (faults_.serveParallel) {
            // A client that sends without reading is dropped as one that
            // leaves its replies unread would be.
            if (client.pending.size() >= MaxPendingRequests)
                return Drop(client);
            client.pending.push_back(std::move(frame));
            continue;
        }
        // Requests are counted over the unit's whole life, so a fault planned
        // for the fifth request comes once, whichever connection brings it.
        client.requestNumber = ++served_;
        Answer(client, ReplyTo(frame.data(), frame.size()));
        if (faults_.mode == FaultMode::OnePerReceive && faults_.Applies(client.requestNumber)) {
            client.bytes.clear();  // a unit that reads one request per receive loses the rest
            break;
        }
    }
    return client.queuedBytes <= ClientBacklog || Drop(client);
}

// Served in parallel: runs the client's oldest waiting request once the
// reply before it has gone out, and closes after the last one when the
// client has sent its end.
void TunnelServer::RunPending(Client& client)
{
    while (client.fd >= 0 && !client.ending && client.queue.empty() && !client.pending.empty()) {
        const std::vector<std::uint8_t> frame = std::move(client.pending.front());
        client.pending.pop_front();
        client.requestNumber = ++served_;
        Answer(client, ReplyTo(frame.data(), frame.size()));
    }
    if (client.fd >= 0 && client.peerDone && client.pending.empty() && !client.ending)
        client.Queue({}, NowMs(), 0, Outgoing::Then::Close);
}

// The connection is over. Requests it brought that have not run yet still
// run on the log, their replies going nowhere: the unit took them in before
// the connection ended.
void TunnelServer::EndClient(Client& client)
{
    for (const std::vector<std::uint8_t>& frame : client.pending) {
        ++served_;
        (void)ReplyTo(frame.data(), frame.size());
    }
    client.pending.clear();
    CloseSocket(std::exchange(client.fd, -1));
}

RequestStream TakeRequestFrame(std::vector<std::uint8_t>& bytes, std::vector<std::uint8_t>& frame)
{
    if (bytes.size() < MbapLength)
        return RequestStream::NeedMore;
    const std::size_t length = GetBe16(bytes.data() + 4);
    if (length < 2 || 6 + length > MaxFrame)
        return RequestStream::NotModbus;
    if (bytes.size() < 6 + length)
        return RequestStream::NeedMore;
    frame.assign(bytes.begin(), bytes.begin() + long(6 + length));
    bytes.erase(bytes.begin(), bytes.begin() + long(6 + length));
    return RequestStream::Frame;
}

std::vector<std::uint8_t> TunnelServer::ReplyTo(const std::uint8_t* frame, std::size_t length)
{
    std::vector<std::uint8_t> reply(9);
    reply[0] = frame[0];  // transaction identifier echoed
    reply[1] = frame[1];
    reply[6] = frame[6];
    std::optional<std::vector<std::uint8_t>> payload;
    std::uint8_t exceptionCode = IllegalFunction;
    std::uint8_t command = 0;
    if (frame[7] == ReadWriteMultiple && length >= 19) {
        const std::size_t n = frame[16];
        command = frame[17];
        if (19 + n <= length) {
            const std::vector<std::uint8_t> request(frame + 19, frame + 19 + n);
            payload = ReplyPayload(frame[6], command, request);
        } else {
            exceptionCode = IllegalDataValue;
        }
    }
    if (payload) {
        const auto m = std::uint8_t(std::min<std::size_t>(payload->size(), 255));
        PutBe16(reply.data() + 4, std::uint16_t(5 + m));
        reply[7] = ReadWriteMultiple;
        reply[8] = std::uint8_t(m + 2);
        reply.push_back(command);  // first register data byte
        reply.push_back(m);
        reply.insert(reply.end(), payload->begin(), payload->begin() + m);
    } else {
        PutBe16(reply.data() + 4, 3);
        reply[7] = ReadWriteMultiple | ExceptionFlag;
        reply[8] = exceptionCode;
    }
    return reply;
}

void TunnelServer::Answer(Client& client, std::vector<std::uint8_t> reply)
{
    const FaultPlan& faults = faults_;
    const std::uint64_t now = NowMs();
    if (!faults.Applies(client.requestNumber)) {
        client.Queue(std::move(reply), now);
        if (client.heldBack)
            client.Queue(*std::exchange(client.heldBack, std::nullopt), now);
        return;
    }
    switch (faults.mode) {
    case FaultMode::Silent:
        break;
    case FaultMode::Close:
        client.Queue({}, now, 0, Outgoing::Then::Close);
        break;
    case FaultMode::Reset:
        client.Queue({}, now, 0, Outgoing::Then::Reset);
        break;
    case FaultMode::Delay:
        client.Queue(std::move(reply), now, faults.delayMs);
        break;
    case FaultMode::Exception:
        client.Queue({reply[0], reply[1], 0, 0, 0, 3, reply[6], ReadWriteMultiple | ExceptionFlag, ServerDeviceFailure},
                     now);
        break;
    case FaultMode::Short:
        reply.resize(std::min<std::size_t>(8, reply.size()));
        client.Queue(std::move(reply), now);
        break;
    case FaultMode::Split: {
        const int parts = std::max(2, faults.splitParts);
        const std::size_t step = (reply.size() + std::size_t(parts) - 1) / std::size_t(parts);
        for (std::size_t at = 0; at < reply.size(); at += step) {
            const auto end = reply.begin() + long(std::min(at + step, reply.size()));
            client.Queue({reply.begin() + long(at), end}, now, at > 0 ? faults.splitPauseMs : 0);
        }
        break;
    }
    case FaultMode::Overlong:
        if (reply.size() > 10 && reply[7] == ReadWriteMultiple)
            reply[10] = std::uint8_t(std::min(255, reply[10] + 10));
        client.Queue(std::move(reply), now);
        break;
    case FaultMode::Garbage: {
        std::vector<std::uint8_t> garbage(16);
        for (auto& b : garbage) {
            randomState_ ^= randomState_ << 13;
            randomState_ ^= randomState_ >> 7;
            randomState_ ^= randomState_ << 17;
            b = std::uint8_t(randomState_);
        }
        client.Queue(std::move(garbage), now);
        break;
    }
    case FaultMode::ShortConsistent:
        reply.resize(std::max<std::size_t>(8, reply.size() - 3));
        client.Queue(std::move(reply), now);
        break;
    case FaultMode::OverlongConsistent:
        if (reply.size() > 10 && reply[7] == ReadWriteMultiple) {
            const auto extra = std::uint8_t(std::min(10, 255 - reply[10]));
            reply[10] = std::uint8_t(reply[10] + extra);
            reply[8] = std::uint8_t(reply[8] + extra);
            PutBe16(reply.data() + 4, std::uint16_t(GetBe16(reply.data() + 4) + extra));
        }
        client.Queue(std::move(reply), now);
        break;
    case FaultMode::OutOfOrder:
        if (client.heldBack) {
            client.Queue(std::move(reply), now);
            client.Queue(*std::exchange(client.heldBack, std::nullopt), now);
        } else {
            client.heldBack = std::move(reply);
        }
        break;
    case FaultMode::Duplicate:
        client.Queue(reply, now);
        client.Queue(std::move(reply), now);
        break;
    case FaultMode::WrongId:
        reply[0] ^= 0x5A;
        reply[1] ^= 0xA5;
        client.Queue(std::move(reply), now);
        break;
    case FaultMode::Trailing:
        reply.insert(reply.end(), 5, 0xEE);
        client.Queue(std::move(reply), now);
        break;
    case FaultMode::None:
    case FaultMode::OnePerReceive:
        client.Queue(std::move(reply), now);
        break;
    }
}

bool TunnelServer::Drop(Client& client)
{
    ++dropped_;
    std::fprintf(stderr, "unitsim: dropped a client that left %zu bytes of replies unread\n", client.queuedBytes);
    return false;
}

std::optional<std::vector<std::uint8_t>> TunnelServer::ReplyPayload(std::uint8_t unitId, std::uint8_t command,
                                                                    const std::vector<std::uint8_t>& payload)
{
    std::lock_guard lock(mutex_);
    requests_.push_back({unitId, command, payload});
    if (requests_.size() > RequestHistory)
        requests_.pop_front();
    if (trace_) {
        std::printf("request unit=%u command=%u payload=", unitId, command);
        for (std::uint8_t b : payload)
            std::printf("%02X", b);
        std::printf("\n");
        std::fflush(stdout);
    }
    const std::uint64_t now = NowMs();
    log_.Advance(now);
    const std::uint8_t sub = payload.empty() ? 0xFF : payload[0];
    std::uint8_t operandBytes[4] = {};
    for (std::size_t i = 1; i < payload.size() && i <= 4; ++i)
        operandBytes[i - 1] = payload[i];
    const std::uint32_t operand = GetLe32(operandBytes);

    if (command == IdentifyCommand && unitId == IdentifyUnitId)
        return std::vector<std::uint8_t>(name_.begin(), name_.end());
    if (unitId != LogUnitId)
        return std::nullopt;
    if (command == LogQueryCommand) {
        switch (sub) {
        case QueryStatus: return log_.Status(now);
        case QueryLastCommand: return log_.LastCommand();
        case QueryNextRecord: return log_.NextRecord();
        case QuerySetReadPointer: log_.SetReadPointer(operand); return std::vector<std::uint8_t>{};
        case QueryFindTime: {
            std::vector<std::uint8_t> index(4);
            PutLe32(index.data(), log_.FindTime(operand, now));
            return index;
        }
        default: return std::nullopt;
        }
    }
    if (command == LogControlCommand) {
        if (sub == ControlResetCounters)
            log_.ResetCounters(now);
        else if (sub == ControlSetSources && payload.size() >= 2)
            log_.SetSources(payload[1]);
        else
            return std::nullopt;
        return std::vector<std::uint8_t>{};
    }
    return std::nullopt;
}
