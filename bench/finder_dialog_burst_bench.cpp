// The finder's dialog as the owner of a burst of replies: N simulated units
// answer the dialog's first search at once on a private LAN; how many are
// listed, whether the list is sorted with the first reply selected, and the
// time from the search to the last entry.
//   scripts/private-net build/bench/finder_dialog_burst_bench

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <arpa/inet.h>
#include <sys/socket.h>

#include "finder/qt/finder_dialog.h"
#include "tests/support/private_lan.h"

namespace {

struct Result {
    int listed;
    qint64 lastMs;
    bool sorted;
    bool oneSelected;
};

Result Burst(int units, int forcedBuffer)
{
    PrivateLan lan;
    lan.AddUnit("10.77.0.2", {"--units", std::to_string(units), "--unit-ip", "10.77.1.1"});
    FinderDialog dialog;
    auto* list = dialog.findChild<QListWidget*>("unitList");
    if (forcedBuffer > 0) {
        // Not reachable from the dialog: find the bound socket by its port.
        for (int fd = 3; fd < 1024; ++fd) {
            sockaddr_in local{};
            socklen_t size = sizeof local;
            int type = 0;
            socklen_t typeSize = sizeof type;
            if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) == 0 && local.sin_family == AF_INET &&
                ntohs(local.sin_port) == 20034 && getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeSize) == 0 &&
                type == SOCK_DGRAM)
                setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &forcedBuffer, sizeof forcedBuffer);
        }
    }
    QElapsedTimer clock;
    clock.start();
    dialog.show();  // the first search goes out as the dialog opens
    QElapsedTimer quiet;
    quiet.start();
    int seen = 0;
    qint64 lastMs = 0;
    while (list->count() < units && quiet.elapsed() < 1000 && clock.elapsed() < 30'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (list->count() != seen) {
            seen = list->count();
            lastMs = clock.elapsed();
            quiet.restart();
        }
    }
    bool sorted = true;
    for (int i = 1; i < list->count(); ++i)
        sorted = sorted && QString::compare(list->item(i - 1)->text(), list->item(i)->text(), Qt::CaseInsensitive) <= 0;
    return {list->count(), lastMs, sorted, list->selectedItems().size() == 1};
}

}  // namespace

int main(int argc, char** argv)
{
    PrivateLan::EnterOwnNamespaceOrExit();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("%-8s %-20s %8s %10s %8s %10s\n", "units", "receive buffer", "listed", "last (ms)", "sorted",
                "selected");
    std::vector<int> sizes = {100, 500, 1000, 2000, 5000};
    if (argc > 1) {  // or the unit counts given
        sizes.clear();
        for (int i = 1; i < argc; ++i)
            sizes.push_back(std::atoi(argv[i]));
    }
    for (int units : sizes) {
        for (int forced : {0, 212'992}) {
            const Result r = Burst(units, forced);
            std::printf("%-8d %-20s %8d %10lld %8s %10s\n", units, forced ? "stock cap" : "own", r.listed,
                        (long long)r.lastMs, r.sorted ? "yes" : "NO", r.oneSelected ? "first" : "NO");
            std::fflush(stdout);
        }
    }
    return 0;
}
