#pragma once
// A relay that holds every byte for a fixed time in each direction, as a
// link with a long round trip does (this kernel has no netem): accepts
// connections on one address and port, opens one to the target for each,
// and passes the bytes on in order, delayMs after they came, with no other
// limit. Runs on a thread of its own until destroyed.

#include <atomic>
#include <string>
#include <thread>

class DelayRelay {
public:
    // Listens on `address`:`port` (0: any free port).
    DelayRelay(const std::string& address, int port, const std::string& targetAddress, int targetPort, int delayMs);
    ~DelayRelay();
    DelayRelay(const DelayRelay&) = delete;
    DelayRelay& operator=(const DelayRelay&) = delete;

    int Port() const { return port_; }

private:
    void Run();

    int listener_ = -1;
    int port_ = 0;
    std::string targetAddress_;
    int targetPort_;
    int delayMs_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
