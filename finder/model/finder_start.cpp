/*
 * Starts the library, then opens and closes a datagram socket as a probe.
 */
#include "finder/model/finder_start.h"

#include "common/platform/sockets.h"

bool SocketsAvailable()
{
    if (!SocketsLibraryStart())
        return false;
    const int probe = OpenSocket(SOCK_DGRAM);
    if (probe < 0)
        return false;
    CloseSocket(probe);
    return true;
}
