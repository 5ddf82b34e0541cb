/*
 * Sends a search, then collects replies until a deadline, keeping a list of units and a map from
 * interface index to network name. Run resets both, so rows and names belong to the latest search,
 * and references into the list do not outlast it.
 */
#include "finder/cli/unit_search.h"

#include <chrono>
#include <cstring>

#include "finder/core/settings_conversions.h"
#include "finder/core/broadcast_interfaces.h"
#include "finder/core/discovery_format.h"

bool UnitSearch::Run(int waitMs)
{
    using Clock = std::chrono::steady_clock;
    // Fixed before the interfaces are read and the search is sent, so that time counts towards the
    // wait.
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(waitMs);
    list_.Clear();
    full_ = false;
    networks_.clear();
    for (const BroadcastInterface& network : BroadcastInterfaces())
        networks_[network.index] = {network.name, ::NetworkText(network)};
    if (!endpoint_.SendSearch())
        return false;
    // The whole wait, whatever came: a slow unit may answer late.
    for (;;) {
        // Taken before the clock is checked, so a wait of 0 still makes one pass and replies from
        // the last wait are listed.
        TakeReplies();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0)
            return true;
        endpoint_.WaitForDatagram(int(left));
    }
}

void UnitSearch::TakeReplies()
{
    endpoint_.TakeWaiting();
    auto& waiting = endpoint_.Waiting();
    while (!waiting.empty()) {
        const DiscoveryEndpoint::Received next = std::move(waiting.front());
        waiting.pop_front();
        Ipv4Octets from;
        // The address is in network byte order, so its bytes copy straight into octets, first
        // octet first.
        std::memcpy(from.data(), &next.sender.sin_addr.s_addr, from.size());
        auto reply = ReadUnitReply(next.bytes.data(), next.bytes.size() - 4, from);
        if (!reply)
            continue;  // not a reply, or one whose record does not fit in it: the window skips it too
        // Formatted before the record is moved into the list below.
        const std::string text = FormatUnitEntry(reply->record, from, reply->description);
        const UnitList::Added added =
            list_.Add({text, std::move(reply->record), from, next.interfaceIndex, reply->description});
        // Stays true once set, whatever later replies bring.
        full_ = full_ || added.outcome == UnitList::Outcome::Full;
    }
}

std::string UnitSearch::InterfaceName(unsigned network) const
{
    const auto known = networks_.find(network);
    return known != networks_.end() ? known->second.name : "";
}

std::string UnitSearch::NetworkText(unsigned network) const
{
    const auto known = networks_.find(network);
    // An index not in the map, say 7, reads "interface 7".
    return known != networks_.end() ? known->second.text : "interface " + std::to_string(network);
}
