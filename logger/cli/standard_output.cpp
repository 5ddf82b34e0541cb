/*
 * Prints lines to stdout and flushes each one, so a failed write shows at that line; the first
 * error is kept, stops later lines and turns the final status into 1.
 */
#include "logger/cli/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

void StandardOutput::Line(const std::string& line)
{
    if (error_ != 0)
        return;
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        error_ = errno != 0 ? errno : EIO;
}

int StandardOutput::Status(int status)
{
    if (error_ == 0 && std::fflush(stdout) != 0)
        error_ = errno != 0 ? errno : EIO;
    if (error_ == 0)
        return status;
    // A closed pipe still gives 1, only without the message.
    if (error_ != EPIPE)
        std::fprintf(stderr, "tessard-cli: writing the output failed: %s\n", std::strerror(error_));
    return 1;
}
