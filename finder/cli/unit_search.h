#pragma once
// A search as cavrel-cli makes it: out of every network that can broadcast,
// as the finder's window searches, then every reply that comes within a
// wait is listed (one row per unit and network, as the window lists them).

#include <map>
#include <string>

#include "finder/core/discovery_endpoint.h"
#include "finder/core/unit_list.h"

// What a search that found no network to go out on says.
constexpr const char* NoNetworkText =
    "no network to search: no interface is up with an IPv4 address and able to broadcast";

class UnitSearch {
public:
    explicit UnitSearch(DiscoveryEndpoint& endpoint) : endpoint_(endpoint) {}

    // Empties the list, searches, and lists the replies that come within
    // `waitMs`. False when no interface could send the search.
    bool Run(int waitMs);
    const UnitList& Units() const { return list_; }
    // Whether replies were left out: the list holds UnitList::MaxUnits.
    bool Full() const { return full_; }

    // The interface a row's network is ("lan1"), "" when not known.
    std::string InterfaceName(unsigned network) const;
    // The network as the window names it ("lan1 10.78.0.1/16").
    std::string NetworkText(unsigned network) const;

private:
    void TakeReplies();

    struct Network {
        std::string name;
        std::string text;
    };
    DiscoveryEndpoint& endpoint_;
    UnitList list_;
    std::map<unsigned, Network> networks_;  // by interface index, as of the search
    bool full_ = false;
};
