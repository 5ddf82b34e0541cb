#pragma once
// What a command-line program needs of its console, alike on every platform.

#include <cstdio>

// Whether `stream` is a terminal (a console window on Windows).
bool IsTerminal(std::FILE* stream);

// Standard output carries exactly the bytes written: on Windows a line ends
// in "\n" as it does elsewhere, instead of being widened to "\r\n", so a
// saved output is the same file on every platform.
void WriteStandardOutputAsIs();

// Ctrl-C calls `handler` instead of ending the process; a wait in progress
// is cut short where the platform can, so the handler's flag is seen soon.
void CatchInterrupt(void (*handler)(int));
