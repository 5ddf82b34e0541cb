// A burst of replies from many simulated units answering one search at once,
// on a private LAN: how many reach the finder socket's owner, and the time
// from the search to the last reply handled. Once with the socket's own
// receive buffer, once with the buffer capped at what stock kernel settings
// allow (net.core.rmem_max 212,992, so 425,984 bytes in effect).
//   scripts/private-net build/bench/discovery_burst_bench   (as root or in a user namespace)

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

#include "finder/core/discovery_format.h"
#include "finder/qt/discovery_socket.h"
#include "tests/support/private_lan.h"

namespace {

void MustBind(const std::string& why)
{
    std::fprintf(stderr, "the finder's socket could not be set up: %s\n", why.c_str());
    std::exit(1);
}

class CountingOwner : public DiscoveryOwner {
public:
    void OnUnitReply(const std::uint8_t* bytes, int count, const sockaddr_in&) override
    {
        if (count >= 4 && std::memcmp(bytes, ReplyMagic, 4) == 0) {
            if (replies++ == 0 && busyMs > 0)
                usleep(useconds_t(busyMs) * 1000);  // the GUI thread held up by other work
            lastMs = clock.elapsed();
        }
    }
    void ReleaseRecordCopies() override {}
    QElapsedTimer clock;
    int replies = 0;
    qint64 lastMs = 0;
    int busyMs = 0;
};

struct Result {
    int received;
    qint64 lastMs;
    int bufferBytes;
};

Result Burst(int units, int forcedBuffer, int busyMs)
{
    PrivateLan lan;
    lan.AddUnit("10.77.0.2", {"--units", std::to_string(units), "--unit-ip", "10.77.1.1"});
    CountingOwner owner;
    owner.busyMs = busyMs;
    CDiscoverySocket finder(&owner, MustBind);
    if (forcedBuffer > 0)
        setsockopt(finder.Handle(), SOL_SOCKET, SO_RCVBUFFORCE, &forcedBuffer, sizeof forcedBuffer);
    int buffer = 0;
    socklen_t size = sizeof buffer;
    getsockopt(finder.Handle(), SOL_SOCKET, SO_RCVBUF, &buffer, &size);

    owner.clock.start();
    finder.SendSearch();
    // Until every unit is heard, or nothing new came for a second.
    QElapsedTimer quiet;
    quiet.start();
    int seen = 0;
    while (owner.replies < units && quiet.elapsed() < 1000 && owner.clock.elapsed() < 20'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (owner.replies != seen) {
            seen = owner.replies;
            quiet.restart();
        }
    }
    return {owner.replies, owner.lastMs, buffer};
}

}  // namespace

int main(int argc, char** argv)
{
    PrivateLan::EnterOwnNamespaceOrExit();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("%-8s %-26s %-14s %10s %12s\n", "units", "receive buffer (bytes)", "owner", "heard", "last (ms)");
    for (int units : {100, 500, 1000, 2000, 5000}) {
        for (int forced : {0, 212'992}) {
            for (int busy : {0, 50}) {
                const Result r = Burst(units, forced, busy);
                std::printf("%-8d %-26s %-14s %10d %12lld\n", units,
                            (std::to_string(r.bufferBytes) + (forced ? " (stock cap)" : " (own)")).c_str(),
                            busy ? "busy 50 ms" : "at once", r.received, (long long)r.lastMs);
                std::fflush(stdout);
            }
        }
    }
    return 0;
}
