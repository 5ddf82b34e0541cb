#include "common/platform/console.h"

#include <windows.h>

#include <csignal>
#include <fcntl.h>
#include <io.h>

#include "common/latin1_text.h"

namespace {

void (*stopHandler)(int) = nullptr;
HANDLE stopDone = nullptr;  // set by StopRequestDone

// A closed console gives the process about 5 s once the handler returns.
constexpr DWORD CloseWaitMs = 4500;

BOOL WINAPI OnConsoleControl(DWORD event)
{
    const bool closing = event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
    if ((event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && !closing) || stopHandler == nullptr)
        return FALSE;  // the default: the process ends
    stopHandler(SIGINT);
    if (closing) {
        // The process ends when this returns: the program finishes first.
        WaitForSingleObject(stopDone, CloseWaitMs);
        ExitProcess(128 + SIGINT);
    }
    return TRUE;
}

}  // namespace

bool IsTerminal(std::FILE* stream)
{
    return _isatty(_fileno(stream)) != 0;
}

bool TerminalTakesEscapes(std::FILE* stream)
{
    const HANDLE console = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode))
        return false;
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) ||
           SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

std::string TextForOutput(const std::string& latin1)
{
    return IsTerminal(stdout) && GetConsoleOutputCP() == CP_UTF8 ? Utf8FromLatin1(latin1) : latin1;
}

void WriteStandardOutputAsIs()
{
    std::fflush(stdout);
    std::fflush(stderr);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

void CatchStopRequests(void (*handler)(int))
{
    // The console calls its handler on a thread of its own, every time (the
    // C library's signal() would be reset after the first); the link's waits
    // end within their second.
    stopHandler = handler;
    if (stopDone == nullptr)
        stopDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

void EndByStopRequest(int signal)
{
    ExitProcess(UINT(128 + signal));
}

void StopRequestDone()
{
    if (stopDone != nullptr)
        SetEvent(stopDone);
}

std::string Utf8FromArgument(const std::string& argument)
{
    const int wide = MultiByteToWideChar(CP_ACP, 0, argument.data(), int(argument.size()), nullptr, 0);
    if (wide <= 0)
        return argument;
    std::wstring text(std::size_t(wide), L'\0');
    MultiByteToWideChar(CP_ACP, 0, argument.data(), int(argument.size()), text.data(), wide);
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, nullptr, 0, nullptr, nullptr);
    std::string utf8(std::size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, utf8.data(), size, nullptr, nullptr);
    return utf8;
}
