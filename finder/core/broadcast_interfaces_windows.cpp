/*
 * Lists the host's broadcast networks with GetAdaptersAddresses and moves datagrams with
 * WSASendMsg and WSARecvMsg, whose IP_PKTINFO control data names the interface. Receive looks up
 * WSARecvMsg on its first call, then alternates between asking whether something waits and taking
 * one datagram, until the queue is empty, the batch is full or its limit of calls is reached. The
 * arrival interface is known only if ReportArrivalInterface was applied to the socket first. The
 * slots are reused by the next Receive.
 */
#include "finder/core/broadcast_interfaces.h"

#include <iphlpapi.h>
#include <mswsock.h>

#include <cstring>

namespace {

// The name Windows shows for the adapter ("Ethernet 2"), as UTF-8; its
// identifier (a GUID) when it has none.
std::string ShownName(const IP_ADAPTER_ADDRESSES& adapter)
{
    // Given -1 as the length, the call counts the terminating zero too: "Ethernet 2" gives 11. So
    // 1 is an empty name and 0 a missing one or a failed conversion, and both fall back to the
    // identifier.
    const int size = adapter.FriendlyName != nullptr
                         ? WideCharToMultiByte(CP_UTF8, 0, adapter.FriendlyName, -1, nullptr, 0, nullptr, nullptr)
                         : 0;
    if (size <= 1)
        return adapter.AdapterName;
    std::string name(std::size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, adapter.FriendlyName, -1, name.data(), size, nullptr, nullptr);
    name.resize(std::size_t(size) - 1);  // the terminating zero
    return name;
}

}  // namespace

std::vector<BroadcastInterface> BroadcastInterfaces()
{
    std::vector<BroadcastInterface> found;
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    ULONG rc = ERROR_BUFFER_OVERFLOW;
    // Starting from ERROR_BUFFER_OVERFLOW makes the loop run at least once. Adapters can appear
    // between two calls and make the size just reported too small again, hence several attempts,
    // with a limit. Any other error ends the loop and yields an empty list.
    for (int attempt = 0; attempt < 4 && rc == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);  // the call says how much it needs when this is short
        rc = GetAdaptersAddresses(AF_INET, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
                                  nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    if (rc != NO_ERROR)
        return found;
    for (auto* a = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data()); a != nullptr; a = a->Next) {
        // Loopback, tunnels and point-to-point links carry no broadcast.
        if (a->OperStatus != IfOperStatusUp || a->IfType == IF_TYPE_SOFTWARE_LOOPBACK ||
            a->IfType == IF_TYPE_TUNNEL || a->IfType == IF_TYPE_PPP || a->IfIndex == 0)
            continue;
        // An adapter without a usable IPv4 address falls through this loop and adds no entry.
        for (auto* u = a->FirstUnicastAddress; u != nullptr; u = u->Next) {
            if (u->Address.lpSockaddr == nullptr || u->Address.lpSockaddr->sa_family != AF_INET)
                continue;
            const in_addr address = reinterpret_cast<const sockaddr_in*>(u->Address.lpSockaddr)->sin_addr;
            if (address.s_addr == htonl(INADDR_ANY))
                continue;
            found.push_back({unsigned(a->IfIndex), address, ShownName(*a), int(u->OnLinkPrefixLength)});
            break;  // the first address stands for the interface
        }
    }
    return found;
}

bool SendOutOf(int socket, const std::uint8_t* bytes, std::size_t count, const sockaddr_in& to, unsigned index,
               in_addr source)
{
    WSABUF part{ULONG(count), reinterpret_cast<char*>(const_cast<std::uint8_t*>(bytes))};
    // Aligned because the bytes are accessed as a WSACMSGHDR; zeroed so that no padding goes out
    // undefined.
    alignas(WSACMSGHDR) char control[WSA_CMSG_SPACE(sizeof(IN_PKTINFO))] = {};
    WSAMSG message{};
    message.name = reinterpret_cast<sockaddr*>(const_cast<sockaddr_in*>(&to));
    message.namelen = sizeof to;
    message.lpBuffers = &part;
    message.dwBufferCount = 1;
    message.Control = {sizeof control, control};
    WSACMSGHDR* header = reinterpret_cast<WSACMSGHDR*>(control);
    header->cmsg_level = IPPROTO_IP;
    header->cmsg_type = IP_PKTINFO;
    header->cmsg_len = WSA_CMSG_LEN(sizeof(IN_PKTINFO));
    IN_PKTINFO info{};
    // On a send, ipi_addr is the source address of the datagram, not its destination.
    info.ipi_addr = source;
    info.ipi_ifindex = index;
    std::memcpy(WSA_CMSG_DATA(header), &info, sizeof info);
    DWORD sent = 0;
    return WSASendMsg(SOCKET(unsigned(socket)), &message, 0, &sent, nullptr, nullptr) == 0 && sent == count;
}

bool ReportArrivalInterface(int socket)
{
    return SetSocketOption(socket, IPPROTO_IP, IP_PKTINFO, 1);
}

// One control buffer is enough, since datagrams are taken one at a time and its content is read
// before the next receive.
struct ReceiveBatch::Messages {
    LPFN_WSARECVMSG receive = nullptr;  // reached through the socket, once
    std::vector<char> control = std::vector<char>(WSA_CMSG_SPACE(sizeof(IN_PKTINFO)));
};

ReceiveBatch::ReceiveBatch()
    : buffers_(BatchSize, std::vector<std::uint8_t>(Capacity + 4)), datagrams_(BatchSize), messages_(new Messages)
{
}

ReceiveBatch::~ReceiveBatch() = default;

int ReceiveBatch::Receive(int socket)
{
    Messages& messages = *messages_;
    const SOCKET s = SOCKET(unsigned(socket));
    // WSARecvMsg is not exported as an ordinary function but asked of the socket's provider. When
    // that fails the pointer stays null, so the next Receive asks again.
    if (messages.receive == nullptr) {
        GUID id = WSAID_WSARECVMSG;
        DWORD returned = 0;
        if (WSAIoctl(s, SIO_GET_EXTENSION_FUNCTION_POINTER, &id, sizeof id, &messages.receive,
                     sizeof messages.receive, &returned, nullptr, nullptr) != 0)
            return -1;
    }
    // Windows takes one datagram per call, each only when one is waiting.
    int taken = 0;
    // A connection reset uses up a call without filling a slot, so taken alone could not bound the
    // loop; 128 calls for 64 slots end even a long run of resets.
    for (int call = 0; taken < int(BatchSize) && call < 2 * int(BatchSize); ++call) {
        SocketWait ready{socket, POLLIN, 0};
        const int waiting = WaitOnSockets(&ready, 1, 0);
        if (waiting == 0)
            break;
        // Datagrams already taken are handed over first; an error that lasts shows up again on the
        // next Receive.
        if (waiting < 0)
            return taken > 0 ? taken : -1;
        ReceivedDatagram& datagram = datagrams_[std::size_t(taken)];
        // Clears what an earlier batch left in the slot, or a reset earlier in this one, which
        // does not advance taken.
        datagram = ReceivedDatagram{};
        WSABUF part{ULONG(Capacity), reinterpret_cast<char*>(buffers_[std::size_t(taken)].data())};
        WSAMSG message{};
        message.name = reinterpret_cast<sockaddr*>(&datagram.sender);
        message.namelen = sizeof datagram.sender;
        message.lpBuffers = &part;
        message.dwBufferCount = 1;
        message.Control = {ULONG(messages.control.size()), messages.control.data()};
        DWORD received = 0;
        if (messages.receive(s, &message, &received, nullptr, nullptr) != 0) {
            const int error = WSAGetLastError();
            if (error == WSAEMSGSIZE) {
                // Winsock does not tell the real size here, so 1025 marks any datagram over the
                // capacity; a caller can compare it with the limit but not use it as a length.
                datagram.size = Capacity + 1;  // taken whole, over the capacity
                ++taken;
                continue;
            }
            // A relay copy that found no listener, where the system still
            // reports it: it says nothing about the datagrams waiting.
            if (error == WSAECONNRESET)
                continue;
            if (error == WSAEWOULDBLOCK)
                break;
            return taken > 0 ? taken : -1;
        }
        // Truncation can also be reported by a flag on a successful call; it is marked in the same
        // way as the error above.
        datagram.size = (message.dwFlags & MSG_TRUNC) ? Capacity + 1 : std::size_t(received);
        for (WSACMSGHDR* h = WSA_CMSG_FIRSTHDR(&message); h != nullptr; h = WSA_CMSG_NXTHDR(&message, h)) {
            if (h->cmsg_level == IPPROTO_IP && h->cmsg_type == IP_PKTINFO) {
                IN_PKTINFO info;
                std::memcpy(&info, WSA_CMSG_DATA(h), sizeof info);
                datagram.interfaceIndex = unsigned(info.ipi_ifindex);
            }
        }
        ++taken;
    }
    return taken;
}

std::size_t SendEach(int socket, const std::vector<std::pair<const std::uint8_t*, std::size_t>>& datagrams,
                     const sockaddr_in& to)
{
    std::size_t sent = 0;
    for (const auto& [bytes, count] : datagrams)
        sent += SendDatagram(socket, bytes, count, to) ? 1 : 0;  // one that cannot go skips only itself
    return sent;
}
