#pragma once
// Starting the project's programs from tests: run to the end with the output
// captured, or keep running in the background until the test ends it.

#include <string>
#include <sys/types.h>
#include <vector>

struct ProcessResult {
    int exitCode = -1;  // 128 + signal when killed by a signal
    std::string out;
    std::string err;
};

// The lines of a program's output.
std::vector<std::string> SplitLines(const std::string& text);

// The path of one of the project's programs in the build tree.
std::string ProgramPath(const std::string& name);

// Runs argv[0] with argv, waits at most timeoutMs, then kills it.
ProcessResult RunProgram(const std::vector<std::string>& argv, int timeoutMs = 30'000);

// Runs tessard-cli against the unit on 127.0.0.1:`port` with `args`.
ProcessResult RunTessardCli(int port, const std::vector<std::string>& args);

// Writes `text` into a file `name` in the build tree; returns its path.
std::string WriteBuildFile(const std::string& name, const std::string& text);

// A TCP connection to 127.0.0.1:`port`; -1 when it cannot be made.
int ConnectToLoopback(int port);

// A program running in the background, ended (by its PID) when the object goes.
class BackgroundProgram {
public:
    explicit BackgroundProgram(const std::vector<std::string>& argv);
    ~BackgroundProgram();
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;

    // Reads stdout until a line containing `text` arrives; returns that line
    // or "" after timeoutMs.
    std::string WaitForLine(const std::string& text, int timeoutMs = 10'000);
    // Output read so far (by WaitForLine or ReadAvailable).
    const std::string& Output() const { return output_; }
    void ReadAvailable(int timeoutMs);
    void Signal(int signal);
    // Waits for the end; returns the exit code or -1 after timeoutMs.
    int Wait(int timeoutMs);
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int outFd_ = -1;
    std::string output_;
    bool ended_ = false;
    int exitCode_ = -1;
};

// Starts unitsim on 127.0.0.1 with a free port and the given options;
// Port() tells which port it took.
class UnitsimProcess {
public:
    explicit UnitsimProcess(const std::vector<std::string>& options = {}, const std::string& address = "127.0.0.1");
    int Port() const { return port_; }
    BackgroundProgram& Program() { return program_; }

private:
    BackgroundProgram program_;
    int port_ = 0;
};
