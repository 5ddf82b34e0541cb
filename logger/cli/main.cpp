// tessard-cli: the logger's commands for scripts and terminals. Each command
// connects as the window does (identify, then a status refresh) and prints
// the same texts the window shows.

#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <thread>

#include "common/date_time_value.h"
#include "common/platform/console.h"
#include "logger/cli/cli_options.h"
#include "logger/cli/progress_line.h"
#include "logger/link/command_set.h"
#include "logger/link/unit_link.h"
#include "logger/window/logic/live_monitor.h"
#include "logger/window/logic/record_read.h"
#include "logger/window/logic/status_panel.h"
#include "logger/window/logic/time_search.h"
#include "logger/window/logic/window_state.h"

namespace {

constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;
constexpr int ExitInterrupted = 130;

volatile std::sig_atomic_t interrupted = 0;
void OnInterrupt(int) { interrupted = 1; }

void PrintLine(const std::string& line)
{
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int Failed(const std::string& step, int result)
{
    std::fprintf(stderr, "tessard-cli: %s failed: result %d\n", step.c_str(), result);
    return ExitFailed;
}

// A status command fails with a negative result, or with a reply too short
// to be a status block.
int StatusFailed(int result)
{
    if (result < 0)
        return Failed("status", result);
    std::fprintf(stderr, "tessard-cli: status failed: reply of %d bytes is shorter than a status block\n", result);
    return ExitFailed;
}

class CliReadHooks : public ReadHooks {
public:
    // The progress shows when standard error is a terminal and standard
    // output is not (there the lines themselves show how far the read is).
    explicit CliReadHooks(bool withDate)
        : withDate_(withDate), progress_(stderr, IsTerminal(stderr) && !IsTerminal(stdout))
    {
    }
    ~CliReadHooks() override { progress_.Clear(); }
    void AppendLine(const std::string& line) override { PrintLine(line); }
    void ProcessEvents() override {}
    bool StillReading() override { return !interrupted; }
    bool WithDate() override { return withDate_; }
    void RecordRead(std::int32_t done, std::int32_t count) override
    {
        const auto elapsed = std::chrono::steady_clock::now() - started_;
        progress_.Update(done, count, std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    }

private:
    bool withDate_;
    ProgressLine progress_;  // on a terminal only; standard output stays as it is
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

int RunRead(std::int32_t start, std::int32_t count, bool withDate)
{
    CatchInterrupt(OnInterrupt);
    ReadOutcome outcome;
    {
        CliReadHooks hooks(withDate);
        outcome = ReadRecords(hooks, start, count);
    }  // the progress line is gone before any message
    int status = ExitOk;
    switch (outcome.end) {
    case ReadEnd::StatusFailed: return StatusFailed(outcome.result);
    case ReadEnd::SourcesOffFailed: status = Failed("logging off", outcome.result); break;
    case ReadEnd::RecordFailed: status = Failed("next record", outcome.result); break;
    case ReadEnd::Interrupted: status = ExitInterrupted; break;
    case ReadEnd::CountReached:
    case ReadEnd::NoMoreRecords: break;
    }
    // A unit left with its logging off records nothing: that is never quiet.
    if (outcome.restoreResult < 0) {
        std::fprintf(stderr, "tessard-cli: restoring the logging sources failed: result %d; the unit may not be logging\n",
                     outcome.restoreResult);
        status = ExitFailed;
    }
    return status;
}

void PrintStatus(const StatusPanel& panel)
{
    PrintLine("Available records: " + panel.counter);
    PrintLine("Data length: " + panel.dataLength);
    PrintLine("Read counter: " + panel.readCounter);
    PrintLine("Buffer size: " + panel.bufferSize);
    PrintLine("Mark time (ms): " + panel.markTime);
    PrintLine("CPU time (ms): " + panel.cpuTime);
    PrintLine("Recorded Time: " + panel.recordedTime);
    PrintLine(std::string("Log serial: ") + (panel.logSerial ? "1" : "0"));
    PrintLine(std::string("Log TCP: ") + (panel.logTcp ? "1" : "0"));
}

int RunWatch(int seconds, bool withDate)
{
    if (withDate)
        TakeSnapshot();
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    auto nextTick = Clock::now();
    bool answering = true;  // in the last tick, the unit answered something
    for (long tick = 0; Clock::now() < end && !interrupted && tick < 2L * seconds + 1; ++tick) {
        std::this_thread::sleep_until(nextTick);
        nextTick += std::chrono::milliseconds(500);
        int result = 0;
        const bool status = RefreshStatusPanel(&result).has_value();
        // A silent unit costs a second a poll: the watch still ends on time.
        const int polls = PollLastCommands(withDate, PrintLine, [&] { return Clock::now() < end && !interrupted; });
        if (answering && !status && polls == 0)  // said once each time the unit falls silent
            std::fprintf(stderr, "tessard-cli: watch: no answer from the unit (status result %d)\n", result);
        answering = status || polls > 0;
    }
    if (!answering) {
        std::fprintf(stderr, "tessard-cli: watch: the unit stopped answering\n");
        return ExitFailed;
    }
    return ExitOk;
}

int RunFind(double chosen)
{
    const SearchOutcome outcome = SearchBefore(chosen);
    if (outcome.end == SearchEnd::NoTickPeriod) {
        std::fprintf(stderr, "tessard-cli: find: the unit reports a tick period of 0\n");
        return ExitFailed;
    }
    if (outcome.end == SearchEnd::FindFailed)
        return Failed("find", outcome.result);
    PrintLine(outcome.label);
    return ExitOk;
}

int RunCommand(const CliOptions& o)
{
    const auto& a = o.args;
    if (o.command == "identify") {
        PrintLine(UnitName);
        return ExitOk;
    }
    if (o.command == "status") {
        int result = 0;
        const auto panel = RefreshStatusPanel(&result);
        if (!panel)
            return StatusFailed(result);
        PrintStatus(*panel);
        return ExitOk;
    }
    if (o.command == "read")
        return RunRead(*ParseInt32(a[0]), *ParseInt32(a[1]), o.withDate);
    if (o.command == "last") {
        const int count = *ParseInt32(a[0]);
        return RunRead(count, count, o.withDate);
    }
    if (o.command == "watch")
        return RunWatch(*ParseInt32(a[0]), o.withDate);
    if (o.command == "find")
        return RunFind(*o.findTime);
    if (o.command == "reset") {
        const int r = SendResetCounters(UnitSocket, CommandBuffer);
        return r < 0 ? Failed("reset", r) : ExitOk;
    }
    // sources
    std::uint8_t sources = 0;
    for (const std::string& name : a)
        sources |= name == "serial" ? SourceSerial : SourceTcp;
    const int r = SendSetSources(UnitSocket, CommandBuffer, sources);
    return r < 0 ? Failed("sources", r) : ExitOk;
}

// Connects as the window's connect button does: identify, then a status
// refresh, so the unit's tick period is known before any line is formatted.
int Connect(const CliOptions& o)
{
    UnitSocket = UnitConnect(o.address.c_str(), o.port);
    if (UnitSocket < 0) {
        std::fprintf(stderr, "tessard-cli: connect to %s port %d failed: result %d\n", o.address.c_str(), o.port,
                     UnitSocket);
        return ExitFailed;
    }
    std::uint8_t reply[CommandBufferSize] = {};
    const int r = SendIdentify(UnitSocket, reply);
    if (r <= 0) {
        std::fprintf(stderr, "tessard-cli: identify failed: unit does not respond (result %d)\n", r);
        return ExitFailed;
    }
    UnitName = IdentificationText(reply, r);
    int result = 0;
    if (o.command != "status" && !RefreshStatusPanel(&result))
        return StatusFailed(result);
    return ExitOk;
}

}  // namespace

int main(int argc, char** argv)
{
    // Dates are written in the user's locale, as the window writes them.
    std::setlocale(LC_ALL, "");
    WriteStandardOutputAsIs();
    const ParsedCli parsed = ParseCliOptions(argc, argv);
    if (parsed.help) {
        std::fputs(CliUsage, stdout);
        return ExitOk;
    }
    if (parsed.version) {
        std::printf("tessard-cli %s\n", TESSARD_VERSION);
        return ExitOk;
    }
    if (!parsed.options) {
        std::fprintf(stderr, "tessard-cli: %s\n%s", parsed.error.c_str(), CliUsage);
        return ExitUsage;
    }
    int status = Connect(*parsed.options);
    if (status == ExitOk)
        status = RunCommand(*parsed.options);
    UnitDisconnect(UnitSocket);
    return status;
}
