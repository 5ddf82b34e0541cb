/*
 * Counts successful starts of the sockets library, so that a release stops it only while a start
 * is outstanding; a switch makes starts fail on demand.
 */
#include "logger/link/sockets_library.h"

#include "common/platform/sockets.h"

namespace {
int startedCount = 0;
bool startFails = false;
}  // namespace

bool SocketsStart()
{
    if (startFails || !SocketsLibraryStart())
        return false;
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
