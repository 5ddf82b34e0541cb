#include "common/window_command_line.h"

#include <cstdio>

std::optional<int> AnswerWindowCommandLine(int argc, const char* const* argv, const std::string& usage,
                                           const std::string& nameAndVersion)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage.c_str(), stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        if (arg == "--version") {
            std::printf("%s\n", nameAndVersion.c_str());
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
    }
    return std::nullopt;
}
