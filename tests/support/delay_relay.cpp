/*
 * Passes TCP connections on to a target and holds each chunk back for a fixed time, in both
 * directions. The constructor opens the listener and starts one thread; from then on Run alone
 * handles the connections, so they need no lock. Each round sends what is due, drops finished
 * pairs, waits in poll, accepts a new client and queues what arrived with the moment it may go.
 * The destructor stops the thread before it closes the listener.
 */
#include "tests/support/delay_relay.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
#include <deque>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Takes numeric IPv4 addresses only; a host name is not looked up but throws.
sockaddr_in AddressOf(const std::string& address, int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(std::uint16_t(port));
    if (inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1)
        throw std::runtime_error("not an address: " + address);
    return a;
}

// Bytes on their way from one end to the other, each chunk with the moment
// it may go.
struct Direction {
    int from = -1;
    int to = -1;
    std::deque<std::pair<Clock::time_point, std::vector<std::uint8_t>>> held;
    bool ended = false;  // `from` closed; `to` is shut once all held bytes went
};

// Each socket is the `from` of one direction and the `to` of the other, so closing both `from`
// ends closes each socket once.
struct Pair {
    Direction up;    // client to target
    Direction down;  // target to client
};

}  // namespace

DelayRelay::DelayRelay(const std::string& address, int port, const std::string& targetAddress, int targetPort,
                       int delayMs)
    : targetAddress_(targetAddress), targetPort_(targetPort), delayMs_(delayMs)
{
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in at = AddressOf(address, port);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || listen(listener_, 8) != 0)
        throw std::runtime_error("the relay cannot listen on " + address);
    socklen_t size = sizeof at;
    // With port 0 the system picks the port, and port_ takes the number it chose.
    getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size);
    port_ = ntohs(at.sin_port);
    // Started last, since Run uses the listener. Clients can connect as soon as the constructor
    // returns.
    thread_ = std::thread([this] { Run(); });
}

DelayRelay::~DelayRelay()
{
    // Run looks at stop_ once a round and its poll waits 20 ms at most, so an idle relay ends soon
    // after this.
    stop_ = true;
    thread_.join();
    close(listener_);
}

void DelayRelay::Run()
{
    std::vector<Pair> pairs;
    while (!stop_) {
        const auto now = Clock::now();
        // What is due goes on, in order.
        for (Pair& p : pairs)
            for (Direction* d : {&p.up, &p.down}) {
                // All chunks get the same delay, so the front one is due first: with 100 ms,
                // chunks that came at 0 and 30 go at 100 and 130.
                while (!d->held.empty() && d->held.front().first <= now) {
                    const auto& bytes = d->held.front().second;
                    std::size_t sent = 0;
                    while (sent < bytes.size()) {
                        // send may take only part of a chunk, hence the loop. MSG_NOSIGNAL turns a
                        // closed far end into an error instead of a signal that would end the
                        // process.
                        const ssize_t n = send(d->to, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
                        if (n <= 0)
                            break;
                        sent += std::size_t(n);
                    }
                    // Removed even when sending failed, so the queue still empties and the pair
                    // can finish.
                    d->held.pop_front();
                }
                if (d->ended && d->held.empty() && d->to >= 0)
                    shutdown(d->to, SHUT_WR);
            }
        // One end closing is not enough: the other direction may still carry a reply, so the pair
        // stays until both have ended and sent everything.
        std::erase_if(pairs, [](const Pair& p) {
            const bool done = p.up.ended && p.down.ended && p.up.held.empty() && p.down.held.empty();
            if (done) {
                close(p.up.from);
                close(p.down.from);
            }
            return done;
        });

        std::vector<pollfd> fds{{listener_, POLLIN, 0}};
        int waitMs = 20;
        for (const Pair& p : pairs)
            for (const Direction* d : {&p.up, &p.down}) {
                // poll ignores a descriptor of -1, but the entry keeps its place: the loop after
                // poll finds each direction by position, the listener at 0 and then up and down of
                // each pair.
                fds.push_back({d->ended ? -1 : d->from, POLLIN, 0});
                if (!d->held.empty()) {
                    const auto due = std::chrono::duration_cast<std::chrono::milliseconds>(d->held.front().first - now);
                    // A chunk due in 7 ms shortens the wait from 20 to 7; one already overdue
                    // makes it 0, not negative, which poll would take as waiting forever.
                    waitMs = std::max(0, std::min(waitMs, int(due.count())));
                }
            }
        if (poll(fds.data(), fds.size(), waitMs) <= 0)
            continue;
        if (fds[0].revents & POLLIN) {
            const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            const int target = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_in to = AddressOf(targetAddress_, targetPort_);
            if (client >= 0 && connect(target, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
                const int on = 1;
                // Without TCP_NODELAY small chunks could wait for earlier ones to be acknowledged,
                // on top of the delay asked for.
                setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                setsockopt(target, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                Pair p;
                p.up.from = p.down.to = client;
                p.down.from = p.up.to = target;
                pairs.push_back(std::move(p));
            } else {
                close(client);
                close(target);
            }
        }
        const auto came = Clock::now() + std::chrono::milliseconds(delayMs_);
        std::size_t at = 1;
        for (Pair& p : pairs)
            for (Direction* d : {&p.up, &p.down}) {
                // A pair accepted in this round has no entry in fds yet; it is at the end of the
                // list and gets its turn in the next round.
                if (at >= fds.size())
                    break;
                if (fds[at++].revents == 0)
                    continue;
                std::uint8_t chunk[16384];
                const ssize_t n = recv(d->from, chunk, sizeof chunk, 0);
                // A closed connection (0) and an error (-1) both end this direction; bytes already
                // held still go out.
                if (n <= 0) {
                    d->ended = true;
                } else {
                    d->held.emplace_back(came, std::vector<std::uint8_t>(chunk, chunk + n));
                    // Acknowledged at once, as the far end would: the relay
                    // adds no delay of its own.
                    const int on = 1;
                    // Set after each read because Linux does not keep this option on.
                    setsockopt(d->from, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
                }
            }
    }
    // Stopping drops the bytes still held.
    for (const Pair& p : pairs) {
        close(p.up.from);
        close(p.down.from);
    }
}
