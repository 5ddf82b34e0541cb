/*
 * Runs programs as child processes, with their output coming back through pipes. RunProgram drains
 * both pipes and reaps the child within one call, while BackgroundProgram keeps the child and its
 * stdout pipe across calls. There, output is taken in only through ReadAvailable, which
 * WaitForLine drives until its text turns up; Wait only reaps. UnitsimProcess and RunTessardCli
 * assemble an argv and hand it to these two.
 */
#include "tests/support/process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <arpa/inet.h>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll takes a negative timeout as no limit. Part milliseconds are dropped,
// so 0.9 ms left already counts as expired.
int MsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// execv does not search PATH, so a bare name such as "unitsim" is placed in PROJECT_BIN_DIR;
// "/usr/bin/unshare" has a slash and stays as it is.
std::vector<std::string> WithProgram(const std::vector<std::string>& argv)
{
    std::vector<std::string> full = argv;
    if (!full.empty() && full[0].find('/') == std::string::npos)
        full[0] = ProgramPath(full[0]);
    return full;
}

// argv must not be empty. The pointers in args borrow its strings, which the child still has in
// its copy of the memory.
pid_t Spawn(const std::vector<std::string>& argv, int outFd, int errFd)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(outFd, 1);
        dup2(errFd, 2);
        const int devNull = open("/dev/null", O_RDONLY);
        dup2(devNull, 0);
        execv(args[0], args.data());
        // Reached only when execv fails. _exit keeps the child from running the parent's exit
        // handlers or flushing its copied stdio buffers.
        _exit(127);
    }
    return pid;
}

// A child ended by SIGKILL (9) gives 137, as a shell would report it.
int ExitCodeOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    // A last line without a newline still counts: "a\nb" gives two lines, "a\n" one, and empty
    // text none.
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

std::string ProgramPath(const std::string& name)
{
    return std::string(PROJECT_BIN_DIR) + "/" + name;
}

ProcessResult RunProgram(const std::vector<std::string>& argv, int timeoutMs)
{
    int out[2], err[2];
    if (pipe(out) < 0 || pipe(err) < 0)
        throw std::runtime_error("pipe");
    const pid_t pid = Spawn(WithProgram(argv), out[1], err[1]);
    // While the parent holds a write end, the read below can never see end of file.
    close(out[1]);
    close(err[1]);
    ProcessResult result;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    bool outOpen = true, errOpen = true;
    while ((outOpen || errOpen) && MsLeft(deadline) > 0) {
        // poll skips a negative descriptor, so a stream that has ended no longer wakes the loop.
        pollfd fds[2] = {{outOpen ? out[0] : -1, POLLIN, 0}, {errOpen ? err[0] : -1, POLLIN, 0}};
        if (poll(fds, 2, MsLeft(deadline)) <= 0)
            continue;
        char chunk[4096];
        for (int i = 0; i < 2; ++i) {
            // A hang-up may come without POLLIN; the read then returns 0 and marks the stream
            // ended.
            if (!fds[i].revents)
                continue;
            const ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
            if (n <= 0)
                (i == 0 ? outOpen : errOpen) = false;
            else
                (i == 0 ? result.out : result.err).append(chunk, std::size_t(n));
        }
    }
    // A stream still open here means the deadline passed; the kill lets waitpid return.
    if (outOpen || errOpen)
        kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(out[0]);
    close(err[0]);
    result.exitCode = ExitCodeOf(status);
    return result;
}

BackgroundProgram::BackgroundProgram(const std::vector<std::string>& argv)
{
    int out[2];
    if (pipe(out) < 0)
        throw std::runtime_error("pipe");
    pid_ = Spawn(WithProgram(argv), out[1], 2);
    close(out[1]);
    outFd_ = out[0];
}

BackgroundProgram::~BackgroundProgram()
{
    // Asks with SIGTERM first, and forces the end only after 3 s. Wait also reaps the child, so no
    // zombie stays.
    if (!ended_) {
        Signal(SIGTERM);
        if (Wait(3000) < 0) {
            Signal(SIGKILL);
            Wait(3000);
        }
    }
    close(outFd_);
}

// Makes one read of at most 4096 bytes, which may end mid-line.
void BackgroundProgram::ReadAvailable(int timeoutMs)
{
    pollfd p{outFd_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0)
        return;
    char chunk[4096];
    const ssize_t n = read(outFd_, chunk, sizeof chunk);
    if (n > 0)
        output_.append(chunk, std::size_t(n));
}

// Searches all output from the start each time, so a line found before is found again. A line
// counts only once its newline has arrived.
std::string BackgroundProgram::WaitForLine(const std::string& text, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        std::size_t start = 0;
        for (std::size_t end; (end = output_.find('\n', start)) != std::string::npos; start = end + 1) {
            const std::string line = output_.substr(start, end - start);
            if (line.find(text) != std::string::npos)
                return line;
        }
        if (MsLeft(deadline) == 0)
            return "";
        ReadAvailable(MsLeft(deadline));
    }
}

// After reaping, the system may give the PID to another process, hence the check of ended_.
void BackgroundProgram::Signal(int signal)
{
    if (!ended_ && pid_ > 0)
        kill(pid_, signal);
}

// Polls every 10 ms. Once the child is reaped, later calls return the stored code.
int BackgroundProgram::Wait(int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!ended_) {
        int status = 0;
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            ended_ = true;
            exitCode_ = ExitCodeOf(status);
            break;
        }
        if (MsLeft(deadline) == 0)
            return -1;
        usleep(10'000);
    }
    return exitCode_;
}

UnitsimProcess::UnitsimProcess(const std::vector<std::string>& options, const std::string& address)
    : program_([&] {
          std::vector<std::string> argv{"unitsim", "--listen", address, "--port", "0", "--exit-after", "300"};
          argv.insert(argv.end(), options.begin(), options.end());
          return argv;
      }())
{
    const std::string line = program_.WaitForLine("listening on");
    const auto colon = line.rfind(':');
    if (colon == std::string::npos)
        throw std::runtime_error("unitsim did not start: " + program_.Output());
    port_ = std::stoi(line.substr(colon + 1));
}

ProcessResult RunTessardCli(int port, const std::vector<std::string>& args)
{
    std::vector<std::string> argv{"tessard-cli", "--port", std::to_string(port), "127.0.0.1"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv);
}

std::string WriteBuildFile(const std::string& name, const std::string& text)
{
    const std::string path = std::string(PROJECT_BIN_DIR) + "/../" + name;
    // The temporary stream closes at the end of this statement, so the file is written out before
    // the path is returned.
    std::ofstream(path) << text;
    return path;
}

// The caller owns the socket and must close it. SOCK_CLOEXEC keeps programs started later from
// holding the connection open.
int ConnectToLoopback(int port)
{
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(std::uint16_t(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (s < 0 || connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close(s);
        return -1;
    }
    return s;
}
