/*
 * Reads the address byte by byte as it lies in memory; s_addr is in network order, so a[0] is the
 * first octet on any host.
 */
#include "finder/core/broadcast_interfaces.h"

std::string NetworkText(const BroadcastInterface& network)
{
    const auto* a = reinterpret_cast<const std::uint8_t*>(&network.address.s_addr);
    return network.name + " " + std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) +
           "." + std::to_string(a[3]) + "/" + std::to_string(network.prefixLength);
}
