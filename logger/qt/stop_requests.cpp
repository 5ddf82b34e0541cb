#include "logger/qt/stop_requests.h"

#include <QSocketNotifier>
#include <fcntl.h>
#include <unistd.h>

#include "common/platform/console.h"
#include "logger/qt/logger_window.h"

namespace {

// The write end of the pipe the signal handler writes the signal's number
// into: the one thing a handler may safely do. The process's only global
// state, set once before any signal is caught.
int signalPipeWriteEnd = -1;

void OnStopRequest(int signal)
{
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(signalPipeWriteEnd, &number, 1);
}

}  // namespace

bool PassStopRequestsTo(LoggerWindow& window)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    signalPipeWriteEnd = ends[1];
    auto* notifier = new QSocketNotifier(ends[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window, readEnd = ends[0], notifier] {
        unsigned char number = 0;
        if (::read(readEnd, &number, 1) != 1)
            return;
        notifier->setEnabled(false);  // the first request decides
        const int signal = number;
        window.StopRequested([signal] { EndByStopRequest(signal); });
    });
    CatchStopRequests(OnStopRequest);
    return true;
}
