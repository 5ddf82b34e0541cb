#include "unitsim/tunnel_server.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <random>
#include <thread>

#include "common/byte_order.h"
#include "common/platform/sockets.h"

namespace {

constexpr std::uint8_t ReadWriteMultiple = 23;
constexpr std::uint8_t IllegalFunction = 1;
constexpr std::uint8_t IllegalDataValue = 3;
constexpr std::size_t MbapLength = 7;
constexpr std::size_t MaxFrame = 6 + 260;  // MBAP length field counts at most 260 bytes

std::uint64_t MonotonicNs()
{
    return std::uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count());
}

void PauseMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void SendAll(int fd, const std::uint8_t* bytes, std::size_t length)
{
    while (length > 0) {
        const long n = SendOnSocket(fd, bytes, length);
        if (n <= 0)
            return;
        bytes += n;
        length -= std::size_t(n);
    }
}

}  // namespace

struct TunnelServer::Client {
    int fd = -1;
    std::vector<std::uint8_t> bytes;
    int requestNumber = 0;  // of the request being answered, counted over all connections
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
    if (listen(listener_, 16) != 0)
        return fail("listen: " + LastSocketErrorText());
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
        std::vector<SocketWait> fds{{wake_.readEnd, POLLIN, 0}, {listener_, POLLIN, 0}};
        for (const Client& c : clients)
            fds.push_back({c.fd, POLLIN, 0});
        if (WaitOnSockets(fds.data(), fds.size(), 1000) < 0 && LastSocketError() != SocketError::Interrupted)
            break;
        if (fds[1].revents & POLLIN) {
            const int fd = AcceptConnection(listener_);
            if (fd >= 0) {
                clients.push_back({fd, {}, 0});
                ++accepted_;
            }
        }
        for (std::size_t i = 2; i < fds.size(); ++i) {
            if (fds[i].revents == 0)
                continue;
            Client& client = clients[i - 2];
            if (!HandleReadable(client)) {
                CloseSocket(client.fd);
                client.fd = -1;
            }
        }
        std::erase_if(clients, [](const Client& c) { return c.fd < 0; });
    }
    for (const Client& c : clients)
        CloseSocket(c.fd);
}

// Reads what the client sent and answers every whole request in it. False
// when the connection is to be closed.
bool TunnelServer::HandleReadable(Client& client)
{
    std::uint8_t chunk[1024];
    const long n = ReceiveFromSocket(client.fd, chunk, sizeof chunk, true);
    if (n <= 0)
        return n < 0 && LastSocketError() == SocketError::Interrupted;
    client.bytes.insert(client.bytes.end(), chunk, chunk + n);
    for (;;) {
        std::vector<std::uint8_t> frame;
        const RequestStream state = TakeRequestFrame(client.bytes, frame);
        if (state == RequestStream::NotModbus)
            return false;
        if (state == RequestStream::NeedMore)
            return true;
        // Requests are counted over the unit's whole life, so a fault planned
        // for the fifth request comes once, whichever connection brings it.
        client.requestNumber = ++served_;
        if (faults_.Applies(client.requestNumber) && faults_.mode == FaultMode::Close)
            return false;
        if (faults_.Applies(client.requestNumber) && faults_.mode == FaultMode::Reset) {
            ResetConnection(client.fd);
            client.fd = -1;
            return false;
        }
        Answer(client, ReplyTo(frame.data(), frame.size()));
    }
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
        reply[7] = ReadWriteMultiple | 0x80;
        reply[8] = exceptionCode;
    }
    return reply;
}

void TunnelServer::Answer(Client& client, std::vector<std::uint8_t> reply)
{
    const FaultPlan& faults = faults_;
    if (!faults.Applies(client.requestNumber)) {
        SendAll(client.fd, reply.data(), reply.size());
        return;
    }
    switch (faults.mode) {
    case FaultMode::Silent:
        break;
    case FaultMode::Delay:
        for (int waited = 0; waited < faults.delayMs && !stopping_; waited += 10)
            PauseMs(10);
        SendAll(client.fd, reply.data(), reply.size());
        break;
    case FaultMode::Exception: {
        const std::uint8_t exception[9] = {reply[0], reply[1], 0, 0, 0, 3, reply[6], 0x97, 4};
        SendAll(client.fd, exception, sizeof exception);
        break;
    }
    case FaultMode::Short:
        SendAll(client.fd, reply.data(), std::min<std::size_t>(8, reply.size()));
        break;
    case FaultMode::Split: {
        const int parts = std::max(2, faults.splitParts);
        const std::size_t step = (reply.size() + std::size_t(parts) - 1) / std::size_t(parts);
        for (std::size_t at = 0; at < reply.size(); at += step) {
            if (at > 0 && faults.splitPauseMs > 0)
                PauseMs(faults.splitPauseMs);
            SendAll(client.fd, reply.data() + at, std::min(step, reply.size() - at));
        }
        break;
    }
    case FaultMode::Overlong:
        if (reply.size() > 10 && reply[7] == ReadWriteMultiple)
            reply[10] = std::uint8_t(std::min(255, reply[10] + 10));
        SendAll(client.fd, reply.data(), reply.size());
        break;
    case FaultMode::Garbage: {
        std::uint8_t garbage[16];
        for (auto& b : garbage) {
            randomState_ ^= randomState_ << 13;
            randomState_ ^= randomState_ >> 7;
            randomState_ ^= randomState_ << 17;
            b = std::uint8_t(randomState_);
        }
        SendAll(client.fd, garbage, sizeof garbage);
        break;
    }
    case FaultMode::None:
    case FaultMode::Close:
    case FaultMode::Reset:
        SendAll(client.fd, reply.data(), reply.size());
        break;
    }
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

    if (command == 128 && unitId == 0)
        return std::vector<std::uint8_t>(name_.begin(), name_.end());
    if (unitId != 32)
        return std::nullopt;
    if (command == 199) {
        switch (sub) {
        case 0: return log_.Status(now);
        case 1: return log_.LastCommand();
        case 3: return log_.NextRecord();
        case 4: log_.SetReadPointer(operand); return std::vector<std::uint8_t>{};
        case 5: {
            std::vector<std::uint8_t> index(4);
            PutLe32(index.data(), log_.FindTime(operand, now));
            return index;
        }
        default: return std::nullopt;
        }
    }
    if (command == 99) {
        if (sub == 0)
            log_.ResetCounters(now);
        else if (sub == 1 && payload.size() >= 2)
            log_.SetSources(payload[1]);
        else
            return std::nullopt;
        return std::vector<std::uint8_t>{};
    }
    return std::nullopt;
}
