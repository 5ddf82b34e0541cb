#pragma once
// The simulated unit's TCP side: the command set over the Modbus/TCP tunnel,
// served on its own thread for as many connections as come. The thread never
// blocks on one client: replies wait in a queue per client and go out as the
// client takes them, so a client that stops reading delays no one else, and
// is dropped once ClientBacklog bytes of replies wait for it.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/platform/sockets.h"
#include "unitsim/fault_plan.h"
#include "unitsim/unit_log.h"

struct ReceivedRequest {
    std::uint8_t unitId = 0;
    std::uint8_t command = 0;
    std::vector<std::uint8_t> payload;
};

enum class RequestStream {
    NeedMore,   // no whole frame yet
    Frame,      // a frame was taken off the front
    NotModbus,  // the bytes cannot be a Modbus/TCP stream
};

// Takes the first whole Modbus/TCP frame off the front of the bytes a client sent.
RequestStream TakeRequestFrame(std::vector<std::uint8_t>& bytes, std::vector<std::uint8_t>& frame);

class TunnelServer {
public:
    TunnelServer(const UnitLogSettings& settings, std::string name, FaultPlan faults = {});
    ~TunnelServer();
    TunnelServer(const TunnelServer&) = delete;
    TunnelServer& operator=(const TunnelServer&) = delete;

    // Listens on address:port (port 0 = any free port) and serves until Stop.
    bool Start(const std::string& address, int port, std::string* error = nullptr);
    void Stop();
    int Port() const { return port_; }

    // Runs `change` on the log under the server's lock (time in ms since start).
    void WithLog(const std::function<void(UnitLog&, std::uint64_t nowMs)>& change);
    // The newest requests served, oldest first: at most RequestHistory of
    // them, so a unit polled for hours keeps a bounded memory.
    std::vector<ReceivedRequest> Requests() const;
    static constexpr std::size_t RequestHistory = 4096;
    // The reply to one whole request frame, as the unit sends it when no
    // fault applies; the request takes effect on the log.
    std::vector<std::uint8_t> ReplyTo(const std::uint8_t* frame, std::size_t length);
    // Connections accepted since the start.
    int ConnectionsAccepted() const { return accepted_; }
    // Most bytes of replies that may wait for one client.
    static constexpr std::size_t ClientBacklog = 256 * 1024;
    // Clients dropped because they left ClientBacklog bytes unread.
    int ClientsDropped() const { return dropped_; }
    // Most whole requests that came in one receive: more than one means a
    // client sent requests without waiting for the replies (pipelining).
    int MostRequestsInOneReceive() const { return mostPerReceive_; }
    // Every request also printed on stdout, one line each.
    void SetTrace(bool on) { trace_ = on; }

private:
    struct Client;
    struct Outgoing;
    void Serve();
    void AcceptWaiting(std::vector<Client>& clients);
    bool HandleReadable(Client& client);
    bool Flush(Client& client);
    void RunPending(Client& client);
    void EndClient(Client& client);
    bool Drop(Client& client);
    void Answer(Client& client, std::vector<std::uint8_t> reply);
    std::optional<std::vector<std::uint8_t>> ReplyPayload(std::uint8_t unitId, std::uint8_t command,
                                           const std::vector<std::uint8_t>& payload);
    std::uint64_t NowMs() const;

    UnitLog log_;
    std::string name_;
    const FaultPlan faults_;  // chosen per run
    mutable std::mutex mutex_;
    std::deque<ReceivedRequest> requests_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> trace_{false};
    int listener_ = -1;
    WakeSignal wake_;
    bool libraryStarted_ = false;  // the sockets library was started for the listener
    int port_ = 0;
    std::uint64_t startNs_ = 0;
    std::uint64_t randomState_ = 1;  // the garbage fault's generator, seeded per run
    int served_ = 0;  // requests served so far, on the serving thread only
    std::atomic<int> accepted_{0};
    std::atomic<int> dropped_{0};
    std::atomic<int> mostPerReceive_{0};
    std::uint64_t acceptPausedUntilMs_ = 0;  // after a failed accept, such as at the descriptor limit
};
