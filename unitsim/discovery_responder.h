#pragma once
// The simulated units' UDP side: one or many units answering searches on port
// 20034 with their configuration record and a description, and applying set
// requests addressed to their MAC address. Served on its own thread.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/platform/sockets.h"

// Ways a unit's reply can be malformed on purpose.
enum class ReplyFault {
    None,
    Short,        // a 100-byte reply
    LengthBelow,  // Length 100, under the 118 the fields need
    LengthPast,   // Length runs past the end of the datagram
    Oversize,     // a reply of 1100 bytes
    Empty,        // a datagram of zero bytes
    Request,      // a search request instead of a reply
};

std::optional<ReplyFault> ParseReplyFault(const std::string& name);
// The names ParseReplyFault takes, in the order help lists them.
std::vector<std::string> ReplyFaultNames();

struct SimulatedUnit {
    std::vector<std::uint8_t> record;  // the UnitConfig bytes, Length of them
    std::string description;
};

// A unit's record: Length 118 + tailLength, with the tail bytes 0xA0, 0xA1, ...
struct UnitRecordSettings {
    std::uint8_t ip[4] = {0, 0, 0, 0};
    std::uint8_t mask[4] = {255, 255, 255, 0};
    std::uint8_t gateway[4] = {0, 0, 0, 0};
    std::uint8_t tftpServer[4] = {0, 0, 0, 0};
    std::uint8_t dns[4] = {0, 0, 0, 0};
    std::int32_t baudrate = 115200;
    std::uint8_t bootDelay = 3;
    std::uint8_t bootToApplication = 1;
    std::uint8_t trapMode = 0;
    std::string tftpFile = "kv19.bin";
    std::uint8_t mac[6] = {0x02, 0x00, 0x5E, 0x00, 0x00, 0x01};
    std::uint8_t monitorPort = 0;
    std::size_t tailLength = 30;
};

std::vector<std::uint8_t> BuildUnitRecord(const UnitRecordSettings& s);

struct ReceivedSet {
    std::vector<std::uint8_t> datagram;  // the whole set request as it arrived
    bool applied = false;                // its MAC matched one of the units
};

class DiscoveryResponder {
public:
    DiscoveryResponder(std::vector<SimulatedUnit> units, ReplyFault fault = ReplyFault::None);
    ~DiscoveryResponder();
    DiscoveryResponder(const DiscoveryResponder&) = delete;
    DiscoveryResponder& operator=(const DiscoveryResponder&) = delete;

    bool Start(const std::string& address, int port, std::string* error = nullptr);
    void Stop();
    void SetTrace(bool on) { trace_ = on; }
    // Hears set requests but applies none: a unit that does not take them.
    void SetIgnoreSets(bool on) { ignoreSets_ = on; }
    // Takes a set with other values than asked: the IP's last byte one
    // higher and the mask 255.255.0.0, as a unit with rules of its own.
    void SetTakeOtherValues(bool on) { otherValues_ = on; }
    // Answers no search for `ms` after it took a set: a unit that reboots.
    void SetSilentAfterSet(int ms) { silentAfterSetMs_ = ms; }

    // The newest set requests received, oldest first: at most SetHistory of
    // them, so a flood of set datagrams keeps a bounded memory.
    std::vector<ReceivedSet> Sets() const;
    static constexpr std::size_t SetHistory = 1024;
    // The reply datagram a unit sends.
    static std::vector<std::uint8_t> ReplyDatagram(const SimulatedUnit& unit, ReplyFault fault);
    // What the units do with one datagram received: a search gets every
    // unit's reply (returned, to go back to the sender), a set request
    // addressed to a unit's MAC changes its record, anything else is ignored.
    std::vector<std::vector<std::uint8_t>> Respond(const std::uint8_t* bytes, std::size_t count);

private:
    void Serve();
    void CloseSockets();

    std::vector<SimulatedUnit> units_;
    ReplyFault fault_;
    mutable std::mutex mutex_;
    std::deque<ReceivedSet> sets_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> trace_{false};
    std::atomic<bool> ignoreSets_{false};
    std::atomic<bool> otherValues_{false};
    std::atomic<int> silentAfterSetMs_{0};
    std::chrono::steady_clock::time_point silentUntil_{};  // under mutex_
    int socket_ = -1;           // bound to the unit's address (or any); replies go out here
    int broadcastSocket_ = -1;  // with a bound address, where needed: hears the broadcast searches
    bool libraryStarted_ = false;
};
