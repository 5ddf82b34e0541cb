/*
 * Lists the host's broadcast networks and moves datagrams through a UDP socket, in batches with
 * recvmmsg and sendmmsg. The index and address found in a listing are what SendOutOf puts into an
 * IP_PKTINFO control message to choose the way out. In the other direction, ReportArrivalInterface
 * must have succeeded on the socket before Receive can fill in interfaceIndex, which otherwise
 * stays 0. Receive reuses the same buffers, so a caller copies what it wants to keep before the
 * next call.
 */
#include "finder/core/broadcast_interfaces.h"

#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

std::vector<BroadcastInterface> BroadcastInterfaces()
{
    std::vector<BroadcastInterface> found;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return found;
    for (const ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
        if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET)
            continue;
        const unsigned flags = a->ifa_flags;
        if (!(flags & IFF_UP) || !(flags & IFF_BROADCAST) || (flags & IFF_LOOPBACK))
            continue;
        const in_addr address = reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr;
        const unsigned index = if_nametoindex(a->ifa_name);
        if (address.s_addr == htonl(INADDR_ANY) || index == 0)
            continue;
        // getifaddrs gives one entry per address, so an interface with two addresses comes by
        // twice; the first one listed is kept.
        bool known = false;
        for (const BroadcastInterface& f : found)
            known = known || f.index == index;
        int prefix = 0;
        if (a->ifa_netmask != nullptr)
            for (std::uint32_t mask = ntohl(reinterpret_cast<const sockaddr_in*>(a->ifa_netmask)->sin_addr.s_addr);
                 mask & 0x80000000u; mask <<= 1)
                ++prefix;
        if (!known)
            found.push_back({index, address, a->ifa_name, prefix});
    }
    freeifaddrs(list);
    return found;
}

bool SendOutOf(int socket, const std::uint8_t* bytes, std::size_t count, const sockaddr_in& to, unsigned index,
               in_addr source)
{
    iovec part{const_cast<std::uint8_t*>(bytes), count};
    // Aligned because the bytes are accessed as a cmsghdr, which a plain char array need not be
    // fit for.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr message{};
    message.msg_name = const_cast<sockaddr_in*>(&to);
    message.msg_namelen = sizeof to;
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = IPPROTO_IP;
    header->cmsg_type = IP_PKTINFO;
    header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    info.ipi_ifindex = int(index);
    info.ipi_spec_dst = source;
    std::memcpy(CMSG_DATA(header), &info, sizeof info);
    // A failed send returns -1, which differs from the count like a short one, so both give false.
    return sendmsg(socket, &message, 0) == ssize_t(count);
}

bool ReportArrivalInterface(int socket)
{
    const int on = 1;
    return setsockopt(socket, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) == 0;
}

// The headers hold pointers into controls and parts, so these must stay in place while a receive
// runs.
struct ReceiveBatch::Messages {
    std::vector<std::vector<char>> controls;
    std::vector<mmsghdr> headers;
    std::vector<iovec> parts;
};

ReceiveBatch::ReceiveBatch()
    : buffers_(BatchSize, std::vector<std::uint8_t>(Capacity + 4)), datagrams_(BatchSize),
      messages_(new Messages{std::vector<std::vector<char>>(BatchSize, std::vector<char>(CMSG_SPACE(sizeof(in_pktinfo)))),
                             std::vector<mmsghdr>(BatchSize), std::vector<iovec>(BatchSize)})
{
}

ReceiveBatch::~ReceiveBatch() = default;

int ReceiveBatch::Receive(int socket)
{
    Messages& messages = *messages_;
    // The kernel overwrites the name and control lengths with what it delivered, so the headers
    // are rebuilt before each receive; a leftover length would shrink the room for the next
    // datagram.
    for (std::size_t i = 0; i < BatchSize; ++i) {
        datagrams_[i] = ReceivedDatagram{};
        // Offers Capacity bytes, not the buffer's full size, which keeps the four bytes behind the
        // datagram free.
        messages.parts[i] = {buffers_[i].data(), Capacity};
        messages.headers[i] = mmsghdr{};
        msghdr& m = messages.headers[i].msg_hdr;
        m.msg_name = &datagrams_[i].sender;
        m.msg_namelen = sizeof datagrams_[i].sender;
        m.msg_iov = &messages.parts[i];
        m.msg_iovlen = 1;
        m.msg_control = messages.controls[i].data();
        m.msg_controllen = messages.controls[i].size();
    }
    // MSG_TRUNC makes each receive tell its datagram's real size, so one over
    // the capacity can be dropped whole instead of being cut.
    const int n = recvmmsg(socket, messages.headers.data(), unsigned(BatchSize), MSG_DONTWAIT | MSG_TRUNC, nullptr);
    // An empty queue is no failure here. An interrupted call does return -1, with errno left for
    // the caller to tell it apart and try again.
    if (n < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    for (std::size_t i = 0; i < std::size_t(n); ++i) {
        datagrams_[i].size = messages.headers[i].msg_len;
        msghdr& m = messages.headers[i].msg_hdr;
        for (cmsghdr* h = CMSG_FIRSTHDR(&m); h != nullptr; h = CMSG_NXTHDR(&m, h)) {
            if (h->cmsg_level == IPPROTO_IP && h->cmsg_type == IP_PKTINFO) {
                in_pktinfo info;
                std::memcpy(&info, CMSG_DATA(h), sizeof info);
                datagrams_[i].interfaceIndex = unsigned(info.ipi_ifindex);
            }
        }
    }
    return n;
}

std::size_t SendEach(int socket, const std::vector<std::pair<const std::uint8_t*, std::size_t>>& datagrams,
                     const sockaddr_in& to)
{
    // The elements start zeroed, so the control fields left unset below mean no control data.
    std::vector<mmsghdr> messages(datagrams.size());
    std::vector<iovec> parts(datagrams.size());
    for (std::size_t i = 0; i < datagrams.size(); ++i) {
        parts[i] = {const_cast<std::uint8_t*>(datagrams[i].first), datagrams[i].second};
        msghdr& m = messages[i].msg_hdr;
        m.msg_name = const_cast<sockaddr_in*>(&to);
        m.msg_namelen = sizeof to;
        m.msg_iov = &parts[i];
        m.msg_iovlen = 1;
    }
    // sendmmsg stops at the first datagram it cannot send and returns the count before it. With
    // five datagrams and the third refused, the first call returns 2, the second fails and moves
    // at to 3, and the third sends the last two: at is 5, sent is 4.
    std::size_t at = 0, sent = 0;
    while (at < messages.size()) {
        const int n = sendmmsg(socket, messages.data() + at, unsigned(messages.size() - at), 0);
        // An interruption before anything went out says nothing about the datagram, so the same
        // one is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ++at;  // this one cannot go; the others still may
            continue;
        }
        at += std::size_t(n);
        sent += std::size_t(n);
    }
    return sent;
}
