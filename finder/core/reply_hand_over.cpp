/*
 * Drains the endpoint's queue into the owner's callback in bounded turns, with a flag that keeps a
 * nested call from delivering out of order.
 */
#include "finder/core/reply_hand_over.h"

#include <chrono>

bool ReplyHandOver::HandOver(const Owner& owner)
{
    endpoint_.TakeWaiting();
    if (delivering_)
        return false;  // an outer call, further up the stack, hands these over
    delivering_ = true;
    // Clears the flag even when the owner throws; otherwise later calls would return without
    // delivering.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{delivering_};
    const auto start = std::chrono::steady_clock::now();
    const auto slice = std::chrono::milliseconds(SliceMs);
    auto& waiting = endpoint_.Waiting();
    while (!waiting.empty() && std::chrono::steady_clock::now() - start < slice) {
        // Moved out before the pop, since a nested call may change the queue while the owner still
        // reads this datagram.
        const DiscoveryEndpoint::Received next = std::move(waiting.front());
        waiting.pop_front();
        owner(next);
        endpoint_.TakeWaiting();
    }
    endpoint_.RelayTaken();
    return !waiting.empty();
}
