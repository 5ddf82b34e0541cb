// The finder's dialog under a flood: 100,000 valid replies from distinct
// units sent at it as fast as the loopback takes them. How long the event
// loop kept a click waiting (a queued call posted every 20 ms stands for the
// click), the longest gap between repaints of the unit list, how many units
// were listed, and the memory the process grew by.
//   scripts/private-net build/bench/finder_dialog_flood_bench [REPLIES]

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTimer>
#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "finder/qt/finder_dialog.h"
#include "finder/core/discovery_format.h"
#include "tests/support/private_lan.h"
#include "unitsim/discovery_responder.h"

namespace {

long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            return value;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

// The paint events of one widget, and the longest gap between two.
class PaintWatch : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            if (clock.isValid())
                longestGapMs = std::max(longestGapMs, clock.elapsed());
            clock.start();
        }
        return false;
    }
    QElapsedTimer clock;
    qint64 longestGapMs = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    PrivateLan::EnterOwnNamespaceOrExit();
    const int replies = argc > 1 ? std::atoi(argv[1]) : 100'000;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PrivateLan lan;  // a network for the first search to leave by
    const long startKiB = ResidentKiB();
    FinderDialog dialog;
    dialog.show();
    auto* list = dialog.findChild<QListWidget*>("unitList");
    PaintWatch paints;
    list->viewport()->installEventFilter(&paints);
    // The list is kept drawing, as a window on a screen would be.
    QTimer redraw;
    QObject::connect(&redraw, &QTimer::timeout, list->viewport(), qOverload<>(&QWidget::update));
    redraw.start(20);
    QCoreApplication::processEvents();

    std::atomic<bool> flooding{true};
    std::atomic<qint64> longestWaitMs{0};
    QElapsedTimer clock;
    clock.start();
    std::thread sender([&] {
        const int s = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(DiscoveryPort);
        inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        UnitRecordSettings unit;
        for (int i = 0; i < replies; ++i) {
            unit.mac[3] = std::uint8_t(i >> 16);
            unit.mac[4] = std::uint8_t(i >> 8);
            unit.mac[5] = std::uint8_t(i);
            const auto datagram =
                DiscoveryResponder::ReplyDatagram({BuildUnitRecord(unit), "flood"}, ReplyFault::None);
            sendto(s, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        }
        close(s);
        flooding = false;
    });
    std::thread clicker([&] {
        while (flooding) {
            const qint64 posted = clock.elapsed();
            QMetaObject::invokeMethod(
                &dialog, [&, posted] { longestWaitMs = std::max<qint64>(longestWaitMs, clock.elapsed() - posted); },
                Qt::QueuedConnection);
            usleep(20'000);
        }
    });
    QElapsedTimer quiet;
    quiet.start();
    int seen = 0;
    while ((flooding || quiet.elapsed() < 1000) && clock.elapsed() < 120'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (list->count() != seen) {
            seen = list->count();
            quiet.restart();
        }
    }
    sender.join();
    clicker.join();
    const qint64 totalMs = clock.elapsed();
    std::printf("replies sent            %d\n", replies);
    std::printf("units listed            %d\n", list->count());
    std::printf("longest click wait      %lld ms (goal <= 250)\n", (long long)longestWaitMs.load());
    std::printf("longest repaint gap     %lld ms (goal <= 250)\n", (long long)paints.longestGapMs);
    std::printf("resident memory grew by %ld KiB\n", ResidentKiB() - startKiB);
    std::printf("flood handled in        %lld ms\n", (long long)totalMs);
    return 0;
}
