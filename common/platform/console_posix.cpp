#include "common/platform/console.h"

#include <csignal>
#include <initializer_list>
#include <unistd.h>

bool IsTerminal(std::FILE* stream)
{
    return isatty(fileno(stream)) == 1;
}

void WriteStandardOutputAsIs() {}  // it always does here

void CatchStopRequests(void (*handler)(int))
{
    // No SA_RESTART: a wait the signal cuts short returns at once.
    struct sigaction action {};
    action.sa_handler = handler;
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

void EndByStopRequest(int signal)
{
    // Inside the handler the signal is blocked: unblocked, it ends the
    // process with its default action.
    std::signal(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
    _exit(128 + signal);
}

void StopRequestDone() {}
