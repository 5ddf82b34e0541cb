// Holds UDP port 20034, then makes a finder socket through the windowed
// finder's real failure path: the message box's caption and text are printed when it shows, the box
// is dismissed, and the process is expected to end with status -1.

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>

#include "finder/qt/bind_error_box.h"
#include "finder/qt/discovery_socket.h"

namespace {
class NoOwner : public DiscoveryOwner {
    void OnUnitReply(const std::uint8_t*, int, const sockaddr_in&) override {}
    void ReleaseRecordCopies() override {}
};
}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int holder = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(20034);
    if (bind(holder, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        std::printf("could not hold the port\n");
        return 3;
    }
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            std::printf("box: %s | %s | %s\n", qPrintable(box->windowTitle()), qPrintable(box->text()),
                        box->icon() == QMessageBox::Warning ? "exclamation" : "other icon");
            std::fflush(stdout);
            box->accept();
        }
    });
    poll.start(20);
    NoOwner owner;
    CDiscoverySocket socket(&owner, ShowBindErrorAndExit);
    std::printf("the program went on\n");
    return 0;
}
