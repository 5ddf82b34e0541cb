#pragma once
// Ways the simulated unit misbehaves on purpose, chosen per run.

#include <optional>
#include <string>
#include <vector>

enum class FaultMode {
    None,
    Delay,      // reply after delayMs (later than the logger's 1 s wait by default)
    Close,      // close the connection instead of replying
    Reset,      // reset the connection instead of replying
    Silent,     // never reply to the request
    Exception,  // a 9-byte Modbus exception reply
    Short,      // only the first 8 bytes of the reply
    Split,      // the reply in splitParts sends, splitPauseMs apart
    Overlong,   // a payload length byte claiming 10 bytes more than are sent
    Garbage,    // 16 random bytes instead of the reply
    OnePerReceive,  // only the first request of what one receive returned is taken, the rest dropped
    ShortConsistent,     // the reply short by its last 3 bytes, its header still claiming them
    OverlongConsistent,  // payload length, byte count and MBAP length all 10 more than the bytes sent
    OutOfOrder,          // the reply held back and sent after the next request's
    Duplicate,           // the reply sent twice
    WrongId,             // the reply with another transaction identifier
    Trailing,            // the reply followed by 5 bytes that are no reply
};

struct FaultPlan {
    FaultMode mode = FaultMode::None;
    int firstRequest = 1;  // the first request that gets the fault (1 = the unit's first, over all connections)
    int count = 0;         // how many requests get it; 0 = all from firstRequest on
    int every = 1;         // of those, every n-th gets it (for faults at several places)
    int delayMs = 1500;
    int splitParts = 3;
    int splitPauseMs = 100;
    // Each connection's requests run one at a time, the next once the reply
    // before has gone out, on the one log; requests received before the
    // connection ended still run after it, as a unit with a multi-connection
    // stack serving each connection on its own does.
    bool serveParallel = false;

    bool Applies(int requestNumber) const
    {
        return mode != FaultMode::None && requestNumber >= firstRequest &&
               (count == 0 || requestNumber < firstRequest + count) &&
               (every <= 1 || (requestNumber - firstRequest) % every == 0);
    }
};

std::optional<FaultMode> ParseFaultMode(const std::string& name);
// The names ParseFaultMode takes, in the order help lists them.
std::vector<std::string> FaultModeNames();
