#include "common/platform/console.h"

#include <csignal>
#include <fcntl.h>
#include <io.h>

bool IsTerminal(std::FILE* stream)
{
    return _isatty(_fileno(stream)) != 0;
}

void WriteStandardOutputAsIs()
{
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}

void CatchInterrupt(void (*handler)(int))
{
    // The console runs the handler on a thread of its own; the waits of the
    // link end within their second.
    std::signal(SIGINT, handler);
}
