#pragma once
// A private LAN for the finder's tests: this process moves into a network
// namespace of its own holding a bridge, and each simulated unit runs in a
// namespace of its own joined to the bridge by a veth pair. Broadcasts go out
// on the bridge only; nothing can leave the machine.
//
//   finder side: 10.77.0.1/16 on bridge "lan0", default route on it
//   unit k:      the address given, on "eth0" in the unit's namespace

#include <memory>
#include <string>
#include <vector>

#include "tests/support/process.h"

class PrivateLan {
public:
    // Moves the calling process (before it starts threads) into a new network
    // namespace with loopback up. Returns false with a reason when it cannot.
    static bool EnterOwnNamespace(std::string* error);

    // Builds the bridge in the current namespace.
    PrivateLan();
    ~PrivateLan();

    // Starts `unitsim --discovery --no-log-server ARGS` in a new namespace at
    // `address` (e.g. "10.77.0.2"); waits until it answers.
    BackgroundProgram& AddUnit(const std::string& address, const std::vector<std::string>& args);

    static constexpr const char* FinderAddress = "10.77.0.1";

private:
    std::vector<std::unique_ptr<BackgroundProgram>> units_;
    int nextLink_ = 0;
};
