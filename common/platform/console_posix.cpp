#include "common/platform/console.h"

#include <csignal>
#include <unistd.h>

bool IsTerminal(std::FILE* stream)
{
    return isatty(fileno(stream)) == 1;
}

void WriteStandardOutputAsIs() {}  // it always does here

void CatchInterrupt(void (*handler)(int))
{
    // No SA_RESTART: a wait the signal cuts short returns at once.
    struct sigaction action {};
    action.sa_handler = handler;
    sigaction(SIGINT, &action, nullptr);
}
