#pragma once
// What a command-line program needs of its console, alike on every platform.

#include <cstdio>
#include <string>

// Whether `stream` is a terminal (a console window on Windows).
bool IsTerminal(std::FILE* stream);

// Whether the terminal `stream` writes to acts on escape sequences (erase
// to the end of the line). A Windows console is asked to (virtual terminal
// processing); one that cannot, an older console, shows them as text.
bool TerminalTakesEscapes(std::FILE* stream);

// A unit's 8-bit (Latin-1) text as standard output shows it: as UTF-8 where
// the user's locale (a console's code page on Windows) is UTF-8, else as it is.
std::string TextForOutput(const std::string& latin1);

// A command-line argument as UTF-8: as it is on POSIX (a UTF-8 locale);
// from the ANSI code page main() receives it in on Windows.
std::string Utf8FromArgument(const std::string& argument);

// Standard output and standard error carry exactly the bytes written: on
// Windows a line ends in "\n" as it does elsewhere, instead of being widened
// to "\r\n", so a saved output or log is the same file on every platform.
void WriteStandardOutputAsIs();

// Requests to stop call `handler` with a signal number instead of ending
// the process: Ctrl-C (SIGINT); on POSIX also SIGTERM and SIGHUP, each
// unless the program was started with it ignored (nohup); on Windows
// also Ctrl-Break and closing the console, both as SIGINT. A wait in
// progress is cut short where the platform can, so the handler's flag is
// seen soon. On Windows the handler runs on a thread of its own.
void CatchStopRequests(void (*handler)(int));

// Ends the process as the stop request `signal` would have by default: on
// POSIX by that signal, so the parent sees it; on Windows with exit status
// 128 + signal. Safe to call inside the handler.
[[noreturn]] void EndByStopRequest(int signal);

// The program has done what a stop request asked of it. A console being
// closed ends the process as soon as its handler returns, so there the
// handler waits for this, for a few seconds at most.
void StopRequestDone();
