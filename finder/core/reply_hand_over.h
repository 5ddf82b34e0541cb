#pragma once
// How a window hands the endpoint's datagrams to its owner, whichever event
// loop says they wait: the socket is emptied into memory before every
// hand-over, so the kernel's buffer never fills while the owner is busy with
// a burst of replies; the owner still gets one call per datagram, in the
// order they came, each relayed before it is handed over; and a hand-over
// lasts at most a slice of time, so a flood cannot keep the window from
// drawing and answering the user: the rest follow on the loop's next turn.

#include <functional>

#include "finder/core/discovery_endpoint.h"

class ReplyHandOver {
public:
    static constexpr int SliceMs = 50;
    using Owner = std::function<void(const DiscoveryEndpoint::Received&)>;

    explicit ReplyHandOver(DiscoveryEndpoint& endpoint) : endpoint_(endpoint) {}

    // Hands over what waits, for one slice; true when datagrams still wait
    // and the face is to call again on the loop's next turn. A call made by
    // the owner while it is being handed a datagram only takes in.
    bool HandOver(const Owner& owner);

private:
    DiscoveryEndpoint& endpoint_;
    bool delivering_ = false;
};
