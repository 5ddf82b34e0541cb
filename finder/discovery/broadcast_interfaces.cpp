/*
 * Lists the interfaces a broadcast can leave by, and sends and receives datagrams tied to one
 * interface through IP_PKTINFO control messages. The index found by BroadcastInterfaces goes into
 * SendOutOf with its address, and ReceiveFrom reports the same kind of index for arrivals.
 * ReportArrivalInterface must have succeeded on a socket before ReceiveFrom can learn an index
 * there.
 */
#include "finder/discovery/broadcast_interfaces.h"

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
        bool known = false;
        for (const BroadcastInterface& f : found)
            known = known || f.index == index;
        if (!known)
            found.push_back({index, address, a->ifa_name});
    }
    freeifaddrs(list);
    return found;
}

bool SendOutOf(int socket, const std::uint8_t* bytes, std::size_t count, const sockaddr_in& to, unsigned index,
               in_addr source)
{
    iovec part{const_cast<std::uint8_t*>(bytes), count};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr message{};
    message.msg_name = const_cast<sockaddr_in*>(&to);
    message.msg_namelen = sizeof to;
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    // CMSG_FIRSTHDR reads msg_control and msg_controllen, so both must be set before it.
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = IPPROTO_IP;
    header->cmsg_type = IP_PKTINFO;
    header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    info.ipi_ifindex = int(index);
    // Sets the source address the receiver sees, while ipi_ifindex picks the way out.
    info.ipi_spec_dst = source;
    std::memcpy(CMSG_DATA(header), &info, sizeof info);
    return sendmsg(socket, &message, 0) == ssize_t(count);
}

bool ReportArrivalInterface(int socket)
{
    const int on = 1;
    return setsockopt(socket, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) == 0;
}

bool ReceiveFrom(int socket, std::uint8_t* buffer, std::size_t capacity, ReceivedDatagram& datagram)
{
    iovec part{buffer, capacity};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr message{};
    message.msg_name = &datagram.sender;
    message.msg_namelen = sizeof datagram.sender;
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    // MSG_TRUNC makes the receive tell the datagram's real size, so one over
    // the capacity can be dropped whole instead of being cut.
    const ssize_t n = recvmsg(socket, &message, MSG_TRUNC);
    // On a non-blocking socket this is also the outcome when nothing is waiting; errno tells the
    // cases apart.
    if (n < 0)
        return false;
    // May exceed capacity: 1500 bytes into a 1024-byte buffer gives 1500 here with 1024 stored, so
    // compare before reading.
    datagram.size = std::size_t(n);
    // Stays 0, which is no valid index, when no IP_PKTINFO message came along.
    datagram.interfaceIndex = 0;
    for (cmsghdr* h = CMSG_FIRSTHDR(&message); h != nullptr; h = CMSG_NXTHDR(&message, h)) {
        if (h->cmsg_level == IPPROTO_IP && h->cmsg_type == IP_PKTINFO) {
            in_pktinfo info;
            std::memcpy(&info, CMSG_DATA(h), sizeof info);
            datagram.interfaceIndex = unsigned(info.ipi_ifindex);
        }
    }
    return true;
}
