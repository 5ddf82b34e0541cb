#pragma once
// The few words a window program answers on its command line before it opens
// any window: --help and --version are printed and end it, so they work on a
// machine without a display and start nothing (no search, no connection).
// Anything else is refused before any window, as the command-line programs
// refuse it, except the toolkit's own options where it has them.

#include <optional>
#include <string>

// Whether the window's toolkit reads options of its own from the command
// line (Qt's -platform, -style, -display ...), which then stay allowed.
enum class ToolkitOptions { None, Qt };

struct WindowCommandLine {
    std::optional<std::string> output;  // what --help or --version prints, with its line end
    std::optional<std::string> error;   // a usage error: "tessard: unknown option --bogus (see tessard --help)"
};

// Reads the command line of the program named `name` ("tessard").
WindowCommandLine ReadWindowCommandLine(int argc, const char* const* argv, const std::string& name,
                                        const std::string& usage, const std::string& version,
                                        ToolkitOptions toolkit);

// Prints what ReadWindowCommandLine found, on standard output or standard
// error: the exit status (0 after help or the version, 2 after a usage
// error), or nullopt when the window is to open.
std::optional<int> AnswerWindowCommandLine(int argc, const char* const* argv, const std::string& name,
                                           const std::string& usage, const std::string& version,
                                           ToolkitOptions toolkit);
