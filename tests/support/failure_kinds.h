#pragma once
// The kinds of failure the logger tells apart, and the words it must give
// for each: the window and tessard-cli are both held to this table.

#include <cstdlib>
#include <string>

// A connection to 192.0.2.1 meets a route of type unreachable: the error a
// host that does not answer on its own network gives. 10.254.0.1 has no
// route at all. Both only in a private network namespace.
constexpr const char* UnansweringAddress = "192.0.2.1";
constexpr const char* UnroutedAddress = "10.254.0.1";

inline bool MakeUnansweringRoute()
{
    const char* privateNet = std::getenv("ORVEK_PRIVATE_NET");
    if (privateNet == nullptr || std::string(privateNet) != "1")
        return false;
    return std::system("ip route replace unreachable 192.0.2.0/24") == 0;
}

enum class FailureMade {
    Refused,          // nothing listens on the port
    NoAnswer,         // the host does not answer
    NoRoute,          // no route to the host's network
    Silent,           // connected, then no reply
    Exceptions,       // every command answered with exception 4
    ResetMidCommand,  // the unit resets the connection instead of replying
};

struct FailureRow {
    const char* what;
    FailureMade made;
};

inline constexpr FailureRow FailureRows[] = {
    {"refused at once", FailureMade::Refused},
    {"no answer to connect", FailureMade::NoAnswer},
    {"no route", FailureMade::NoRoute},
    {"connected but silent", FailureMade::Silent},
    {"answering with exceptions", FailureMade::Exceptions},
    {"reset mid-command", FailureMade::ResetMidCommand},
};

inline bool FailsToConnect(FailureMade made)
{
    return made == FailureMade::Refused || made == FailureMade::NoAnswer || made == FailureMade::NoRoute;
}

// Why, in the words both must give, for a unit at address:port.
inline std::string FailureReason(FailureMade made, const std::string& address, int port)
{
    switch (made) {
    case FailureMade::Refused:
        return "the unit refused the connection on port " + std::to_string(port) +
               ": is the log server running, is the port right?";
    case FailureMade::NoAnswer: return "no answer from " + address + ": check the address, cable and route";
    case FailureMade::NoRoute:
        return "no route from this PC to " + address + ": check the address and the PC's network settings";
    case FailureMade::Silent: return "the unit did not answer within 1 s";
    case FailureMade::Exceptions: return "the unit answers but refuses: exception 4 (server device failure)";
    case FailureMade::ResetMidCommand: return "the unit reset the connection mid-command";
    }
    return {};
}

// The window's status line for a unit named SIM-UNIT whose status requests
// fail so, or whose connect fails so.
inline std::string WindowFailureLine(FailureMade made, const std::string& address, int port)
{
    const std::string reason = FailureReason(made, address, port);
    switch (made) {
    case FailureMade::Silent: return "SIM-UNIT is not responding: status failed: " + reason;
    case FailureMade::Exceptions: return "SIM-UNIT refuses the status request: " + reason;
    case FailureMade::ResetMidCommand: return "SIM-UNIT dropped the connection: status failed: " + reason;
    default: return "Can't connect: " + reason;
    }
}
