#pragma once
// What the finder's window needs of its discovery socket, whichever event
// loop reads it: the searches and set requests it sends. Replies come back
// through the window's own calls.

#include <vector>

class UnitConfig;

class DiscoverySender {
public:
    virtual ~DiscoverySender() = default;
    virtual bool IsOpen() const = 0;
    // Out of every interface that can broadcast, read afresh for each search.
    virtual void SendSearch() = 0;
    // Out of the interfaces listed (kernel indexes), and false when none of
    // them is up; with none listed, out of the one the routing table picks
    // for a broadcast.
    virtual bool SendConfig(const UnitConfig& record, const std::vector<unsigned>& interfaces) = 0;
};
