#pragma once
// The few words a window program answers on its command line before it opens
// any window: --help and --version are printed and end it, so they work on a
// machine without a display and start nothing (no search, no connection).
// Everything else is left to the toolkit, which takes its own options.

#include <optional>
#include <string>

// The exit status when the command line asked only for help or the version
// (`usage` or "NAME VERSION" printed on standard output); nullopt when the
// window is to open.
std::optional<int> AnswerWindowCommandLine(int argc, const char* const* argv, const std::string& usage,
                                           const std::string& nameAndVersion);

// What such a command line asks to be printed (the usage or "NAME VERSION"
// and a line end); nullopt when the window is to open.
std::optional<std::string> WindowCommandLineText(int argc, const char* const* argv, const std::string& usage,
                                                 const std::string& nameAndVersion);
