#include "logger/session/sockets_library.h"

#include "common/platform/sockets.h"

namespace {
int startedCount = 0;
bool startFails = false;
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
    if (startedCount > 0) {
        --startedCount;
        SocketsLibraryStop();
    }
}

int SocketsStartedCount()
{
    return startedCount;
}

void SetSocketsStartFails(bool fails)
{
    startFails = fails;
}
