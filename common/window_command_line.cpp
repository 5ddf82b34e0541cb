#include "common/window_command_line.h"

#include <cstdio>

std::optional<std::string> WindowCommandLineText(int argc, const char* const* argv, const std::string& usage,
                                                 const std::string& nameAndVersion)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h")
            return usage;
        if (arg == "--version")
            return nameAndVersion + "\n";
    }
    return std::nullopt;
}

std::optional<int> AnswerWindowCommandLine(int argc, const char* const* argv, const std::string& usage,
                                           const std::string& nameAndVersion)
{
    const std::optional<std::string> text = WindowCommandLineText(argc, argv, usage, nameAndVersion);
    if (!text)
        return std::nullopt;
    std::fputs(text->c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
