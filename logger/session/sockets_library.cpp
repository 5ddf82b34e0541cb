#include "logger/session/sockets_library.h"

#include <atomic>

#include "common/platform/sockets.h"

namespace {
// The sockets library is the process's, started and released by every
// session's link on its own thread: its count is the process's too.
std::atomic<int> startedCount{0};
std::atomic<bool> startFails{false};
}  // namespace

bool SocketsStart()
{
    if (startFails || !SocketsLibraryStart())
        return false;
    // A send on a connection the unit has closed must come back as an error,
    // not end the process.
    IgnoreBrokenPipes();
    ++startedCount;
    return true;
}

void SocketsRelease()
{
    int count = startedCount;
    while (count > 0 && !startedCount.compare_exchange_weak(count, count - 1)) {
    }
    if (count > 0)
        SocketsLibraryStop();
}

int SocketsStartedCount()
{
    return startedCount;
}

void SetSocketsStartFails(bool fails)
{
    startFails = fails;
}
