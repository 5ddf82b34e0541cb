/*
 * Plays a set of simulated units on UDP: a search is answered with one datagram per unit, and a
 * set request, which gets no answer, replaces the record of the unit whose MAC it carries. Start()
 * opens the sockets and a thread running Serve(), which hands each datagram to Respond() and sends
 * back what it returns. Respond() needs no socket, so it can also be called directly. Its mutex
 * guards the units, the silent period and the history that Sets() copies out.
 */
#include "unitsim/discovery_responder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/byte_order.h"
#include "common/platform/sockets.h"
#include "finder/core/discovery_format.h"

namespace {

// Where the fields lie in the record.
constexpr std::size_t LengthOffset = 0;
constexpr std::size_t IpOffset = 4;
constexpr std::size_t MaskOffset = 8;
constexpr std::size_t GatewayOffset = 12;
constexpr std::size_t TftpServerOffset = 16;
constexpr std::size_t BaudrateOffset = 20;
constexpr std::size_t BootDelayOffset = 24;
constexpr std::size_t BootToAppOffset = 25;
constexpr std::size_t TrapModeOffset = 26;
constexpr std::size_t MacOffset = 107;
constexpr std::size_t MonitorPortOffset = 113;
constexpr std::size_t DnsOffset = 114;
constexpr std::size_t TypeOffset = 4;  // in a datagram: after the magic
constexpr std::uint8_t UnreadReplyType = 'r';

// The length is tested first, so a datagram too short for the magic and type is refused before
// either is read.
bool IsRequest(const std::uint8_t* bytes, std::size_t count, std::uint8_t type)
{
    return count >= RecordOffset && std::memcmp(bytes, RequestMagic, sizeof RequestMagic) == 0 && bytes[TypeOffset] == type;
}

// What a unit with rules of its own makes of a set: the IP's last byte one
// higher, the mask 255.255.0.0.
void TakeOtherValues(std::vector<std::uint8_t>& record)
{
    // A last byte of 255 becomes 0, with no carry into the byte before it.
    ++record[IpOffset + 3];
    const std::uint8_t mask[4] = {255, 255, 0, 0};
    std::copy_n(mask, 4, record.begin() + MaskOffset);
}

}  // namespace

namespace {
// Parsing and listing both use this table, so a fault added here is accepted and listed alike.
// Names must match exactly, case included.
const std::pair<const char*, ReplyFault> ReplyFaultNamed[] = {
    {"none", ReplyFault::None},         {"short", ReplyFault::Short},       {"length-below", ReplyFault::LengthBelow},
    {"length-past", ReplyFault::LengthPast}, {"oversize", ReplyFault::Oversize}, {"empty", ReplyFault::Empty},
    {"request", ReplyFault::Request},
};
}  // namespace

std::optional<ReplyFault> ParseReplyFault(const std::string& name)
{
    for (const auto& [text, fault] : ReplyFaultNamed)
        if (name == text)
            return fault;
    return std::nullopt;
}

std::vector<std::string> ReplyFaultNames()
{
    std::vector<std::string> names;
    for (const auto& named : ReplyFaultNamed)
        names.push_back(named.first);
    return names;
}

std::vector<std::uint8_t> BuildUnitRecord(const UnitRecordSettings& s)
{
    std::vector<std::uint8_t> r(MinConfigLength + s.tailLength, 0);
    // Length counts the whole record, itself and the tail included: a tail of 30 gives 118 + 30 =
    // 148.
    PutBe32(r.data() + LengthOffset, std::uint32_t(r.size()));
    std::copy_n(s.ip, 4, r.begin() + IpOffset);
    std::copy_n(s.mask, 4, r.begin() + MaskOffset);
    std::copy_n(s.gateway, 4, r.begin() + GatewayOffset);
    std::copy_n(s.tftpServer, 4, r.begin() + TftpServerOffset);
    PutBe32(r.data() + BaudrateOffset, std::uint32_t(s.baudrate));
    r[BootDelayOffset] = s.bootDelay;
    r[BootToAppOffset] = s.bootToApplication;
    r[TrapModeOffset] = s.trapMode;
    // A longer name is cut to the field, leaving no terminating zero in it; a shorter one is
    // followed by the zeros the record was filled with.
    std::copy_n(s.tftpFile.begin(), std::min(s.tftpFile.size(), TftpFileSize), r.begin() + TftpFileOffset);
    std::copy_n(s.mac, 6, r.begin() + long(MacOffset));
    r[MonitorPortOffset] = s.monitorPort;
    std::copy_n(s.dns, 4, r.begin() + DnsOffset);
    // The tail counts up from 0xA0 and wraps to 0 at its 97th byte.
    for (std::size_t i = 0; i < s.tailLength; ++i)
        r[MinConfigLength + i] = std::uint8_t(0xA0 + i);
    return r;
}

std::vector<std::uint8_t> DiscoveryResponder::ReplyDatagram(const SimulatedUnit& unit, ReplyFault fault)
{
    // A record shorter than its area is padded with zeros, which keeps the description at the same
    // place for any length.
    std::vector<std::uint8_t> d(RecordOffset + std::max(unit.record.size(), RecordAreaLength), 0);
    std::memcpy(d.data(), ReplyMagic, sizeof ReplyMagic);
    d[TypeOffset] = UnreadReplyType;  // the byte the finder does not read
    std::copy(unit.record.begin(), unit.record.end(), d.begin() + long(RecordOffset));
    // The description starts right after the record area, where the finder
    // reads it; a record longer than that area holds the description's first
    // bytes, as the two overlap on the wire.
    std::string text = unit.description;
    text.push_back('\0');
    // Text overwrites bytes already there and extends the datagram only past its end. With a
    // record of 149 bytes and an area of 148, the record's last byte becomes the description's
    // first, and the rest is appended.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (ReplyHeadLength + i < d.size())
            d[ReplyHeadLength + i] = std::uint8_t(text[i]);
        else
            d.push_back(std::uint8_t(text[i]));
    }
    // Faults are applied last, to the finished datagram, so they replace or damage what was built
    // above.
    switch (fault) {
    case ReplyFault::None: break;
    case ReplyFault::Short: d.resize(100); break;
    case ReplyFault::LengthBelow: PutBe32(d.data() + RecordOffset, 100); break;
    // The record starts RecordOffset bytes in, so a Length equal to the whole datagram's size runs
    // that many bytes past its end.
    case ReplyFault::LengthPast: PutBe32(d.data() + RecordOffset, std::uint32_t(d.size())); break;
    case ReplyFault::Oversize: d.resize(1100, 'x'); break;
    case ReplyFault::Empty: d.clear(); break;
    case ReplyFault::Request: d = SearchRequest(); break;
    }
    return d;
}

DiscoveryResponder::DiscoveryResponder(std::vector<SimulatedUnit> units, ReplyFault fault)
    : units_(std::move(units)), fault_(fault)
{
}

DiscoveryResponder::~DiscoveryResponder()
{
    // The thread uses this object's members, and destroying a std::thread that is still joinable
    // would end the program.
    Stop();
}

bool DiscoveryResponder::Start(const std::string& address, int port, std::string* error)
{
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(std::uint16_t(port));
    if (inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1) {
        if (error)
            *error = "not a dotted IPv4 address";
        return false;
    }
    if (!SocketsLibraryStart()) {
        if (error)
            *error = "the sockets library did not start";
        return false;
    }
    // Noted at once, so that a failure further down also gives the library start back through
    // CloseSockets().
    libraryStarted_ = true;
    socket_ = OpenSocket(SOCK_DGRAM);
    if (socket_ < 0 || !SetSocketOption(socket_, SOL_SOCKET, SO_BROADCAST, 1) ||
        bind(socket_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        // The error text is taken before CloseSockets(), whose own calls could replace the last
        // error.
        if (error)
            *error = LastSocketErrorText();
        CloseSockets();
        return false;
    }
    // Searches come as broadcasts, and the unit answers from its own address.
    if (local.sin_addr.s_addr != htonl(INADDR_ANY) && !OpenBroadcastHearing(local, &broadcastSocket_, error)) {
        CloseSockets();
        return false;
    }
    // Cleared before the thread exists; after an earlier Stop() it is still true, and Serve()
    // would return immediately.
    stopping_ = false;
    thread_ = std::thread([this] { Serve(); });
    return true;
}

void DiscoveryResponder::CloseSockets()
{
    for (int* fd : {&socket_, &broadcastSocket_}) {
        CloseSocket(*fd);
        *fd = -1;
    }
    // The flag pairs each stop with a start: a repeated call does not stop the library twice.
    if (libraryStarted_)
        SocketsLibraryStop();
    libraryStarted_ = false;
}

void DiscoveryResponder::Stop()
{
    // No joinable thread means never started, failed to start or already stopped; in each case
    // there is nothing left to close.
    if (!thread_.joinable())
        return;
    stopping_ = true;
    // Serve() uses the sockets without a lock, so they may be closed only once it has returned.
    thread_.join();
    CloseSockets();
}

std::vector<ReceivedSet> DiscoveryResponder::Sets() const
{
    std::lock_guard lock(mutex_);
    return {sets_.begin(), sets_.end()};
}

void DiscoveryResponder::Serve()
{
    while (!stopping_) {
        SocketWait p[2] = {{socket_, POLLIN, 0}, {broadcastSocket_, POLLIN, 0}};
        // The 100 ms limit lets the loop notice stopping_ when no datagrams come.
        if (WaitOnSockets(p, 2, 100) <= 0)
            continue;
        for (const SocketWait& ready : p) {
            // The broadcast socket is -1 when the main one is bound to every address.
            if (ready.socket < 0 || !(ready.revents & POLLIN))
                continue;
            std::uint8_t buffer[2048];
            const DatagramTaken taken = ReceiveDatagram(ready.socket, buffer, sizeof buffer);
            if (taken.size <= 0 || taken.tooBig)
                continue;
            // Replies leave through socket_ even when the search came in on the broadcast socket,
            // so they carry the unit's own address and port.
            for (const auto& reply : Respond(buffer, std::size_t(taken.size)))
                SendDatagram(socket_, reply.data(), reply.size(), taken.sender);
        }
    }
}

std::vector<std::vector<std::uint8_t>> DiscoveryResponder::Respond(const std::uint8_t* bytes, std::size_t count)
{
    std::lock_guard lock(mutex_);
    std::vector<std::vector<std::uint8_t>> replies;
    if (IsRequest(bytes, count, SearchType)) {
        // The silence covers all the units, not just the one that took the set.
        if (std::chrono::steady_clock::now() < silentUntil_)
            return replies;  // rebooting after a set
        for (const SimulatedUnit& unit : units_)
            replies.push_back(ReplyDatagram(unit, fault_));
        return replies;
    }
    // This minimum keeps the reads of Length and MAC below inside the datagram. Anything shorter
    // is not recorded in the history either.
    if (!IsRequest(bytes, count, SetType) || count < RecordOffset + MinConfigLength)
        return replies;
    ReceivedSet set{{bytes, bytes + count}, false};
    // Only a record that lies inside the datagram, with every field in it, is
    // taken: a unit that took more would answer with a record no finder reads.
    const std::uint32_t length = GetBe32(bytes + RecordOffset + LengthOffset);
    // With 148 record bytes in the datagram, a Length of 118 to 148 passes, while 100 and 0xA0000
    // do not.
    const bool whole = length >= MinConfigLength && length <= count - RecordOffset;
    for (SimulatedUnit& unit : units_) {
        if (whole && !ignoreSets_ && std::equal(unit.record.begin() + long(MacOffset), unit.record.begin() + long(MacOffset) + 6,
                       bytes + RecordOffset + MacOffset)) {
            // The record takes the new Length as its size, so a set can shorten or lengthen it.
            // The history keeps the bytes as received, even when TakeOtherValues() then alters the
            // unit's copy.
            unit.record.assign(bytes + RecordOffset, bytes + RecordOffset + length);
            if (otherValues_)
                TakeOtherValues(unit.record);
            set.applied = true;
            silentUntil_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(silentAfterSetMs_);
        }
    }
    if (trace_) {
        std::printf("set request of %zu bytes, %s:", count, set.applied ? "applied" : ignoreSets_ ? "ignored" : "for another unit");
        for (std::size_t i = 0; i < count; ++i)
            std::printf(" %02X", bytes[i]);
        std::printf("\n");
        // Flushed so that a program reading this output through a pipe sees the request right
        // away.
        std::fflush(stdout);
    }
    // Sets that were not applied are kept too; dropping the oldest holds the history at SetHistory
    // entries.
    sets_.push_back(std::move(set));
    if (sets_.size() > SetHistory)
        sets_.pop_front();
    return replies;
}
