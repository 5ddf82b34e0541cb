#include "common/platform/console.h"

#include <csignal>
#include <initializer_list>
#include <langinfo.h>
#include <unistd.h>

#include "common/latin1_text.h"

bool IsTerminal(std::FILE* stream)
{
    return isatty(fileno(stream)) == 1;
}

bool TerminalTakesEscapes(std::FILE* stream)
{
    return IsTerminal(stream);
}

std::string TextForOutput(const std::string& latin1)
{
    const std::string codeset = nl_langinfo(CODESET);
    return codeset == "UTF-8" ? Utf8FromLatin1(latin1) : latin1;
}

void WriteStandardOutputAsIs() {}  // it always does here

void CatchStopRequests(void (*handler)(int))
{
    // No SA_RESTART: a wait the signal cuts short returns at once.
    struct sigaction action {};
    action.sa_handler = handler;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // A signal the program was started with ignored (nohup, a shell's
        // background job) stays ignored.
        struct sigaction before {};
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        sigaction(signal, &action, nullptr);
    }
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

std::string Utf8FromArgument(const std::string& argument)
{
    return argument;
}
