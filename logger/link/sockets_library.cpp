#include "logger/link/sockets_library.h"

#include <csignal>

namespace {
int startedCount = 0;
bool startFails = false;
}  // namespace

bool SocketsStart()
{
    if (startFails)
        return false;
    // A send on a connection the unit has closed must come back as an error,
    // not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    ++startedCount;
    return true;
}

void SocketsRelease()
{
    if (startedCount > 0)
        --startedCount;
}

int SocketsStartedCount()
{
    return startedCount;
}

void SetSocketsStartFails(bool fails)
{
    startFails = fails;
}
