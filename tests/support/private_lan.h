#pragma once
// A private LAN for the finder's tests: this process moves into a network
// namespace of its own holding a bridge, and each simulated unit runs in a
// namespace of its own joined to the bridge by a veth pair. Broadcasts go out
// on the bridge only; nothing can leave the machine.
//
//   finder side: 10.77.0.1/16 on bridge "lan0", default route on it; with
//                more LANs, 10.78.0.1/16 on "lan1", 10.79.0.1/16 on "lan2"...
//   unit k:      the address given, on "eth0" in the unit's namespace, its
//                veth joined to the bridge of the LAN named

#include <memory>
#include <string>
#include <vector>

#include "tests/support/process.h"

class PrivateLan {
public:
    // Moves the calling process (before it starts threads) into a new network
    // namespace with loopback up. Returns false with a reason when it cannot.
    static bool EnterOwnNamespace(std::string* error);
    // The same for a program: when it cannot, says why and ends with status 1.
    static void EnterOwnNamespaceOrExit();

    // Builds `lans` bridges in the current namespace.
    explicit PrivateLan(int lans = 1);
    ~PrivateLan();

    // Starts `unitsim --discovery --no-log-server ARGS` in a new namespace at
    // `address` (e.g. "10.77.0.2") on LAN `lan`; waits until it answers.
    // With `alsoOnLan`, the unit is also on that LAN, under the same address.
    BackgroundProgram& AddUnit(const std::string& address, const std::vector<std::string>& args, int lan = 0,
                               int alsoOnLan = -1);

    // Takes a LAN's bridge down or up again.
    void SetUp(int lan, bool up);
    // The kernel's index of a LAN's bridge, as the finder sees it.
    static unsigned InterfaceIndex(int lan);
    static std::string BridgeName(int lan);

    static constexpr const char* FinderAddress = "10.77.0.1";

private:
    std::vector<std::unique_ptr<BackgroundProgram>> units_;
    int lans_ = 0;
    int nextLink_ = 0;
};
