#include "common/platform/console.h"

#include <windows.h>

#include <csignal>
#include <fcntl.h>
#include <io.h>

namespace {

void (*interruptHandler)(int) = nullptr;

BOOL WINAPI OnConsoleControl(DWORD event)
{
    if (event != CTRL_C_EVENT || interruptHandler == nullptr)
        return FALSE;  // the default: the process ends
    interruptHandler(SIGINT);
    return TRUE;
}

}  // namespace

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
    // The console calls its handler on a thread of its own, every time (the
    // C library's signal() would be reset after the first); the link's waits
    // end within their second.
    interruptHandler = handler;
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}
