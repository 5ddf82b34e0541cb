// tessard-cli: the logger's commands for scripts and terminals. Each command
// connects as the window does (identify, then a status refresh) and prints
// the same texts the window shows.

#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

#include "common/date_time_value.h"
#include "common/platform/console.h"
#include "logger/cli/cli_options.h"
#include "logger/cli/progress_line.h"
#include "logger/cli/standard_output.h"
#include "logger/session/command_set.h"
#include "logger/session/link_result_text.h"
#include "logger/session/unit_link.h"
#include "logger/session/record_read.h"
#include "logger/session/status_panel.h"
#include "logger/session/time_search.h"
#include "logger/session/unit_connection.h"
#include "logger/session/unit_watch.h"
#include "logger/session/unit_session.h"

namespace {

constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

// A stop request (Ctrl-C, SIGTERM, SIGHUP, a closed console) during a read
// stops it at the next record, so the unit gets its logging back; anywhere
// else there is nothing to give back and the program ends at once.
volatile std::sig_atomic_t stopSignal = 0;
volatile std::sig_atomic_t reading = 0;
void OnStopRequest(int signal)
{
    // Noted before `reading` is looked at: a read ending just now still sees it.
    stopSignal = signal;
    if (!reading)
        EndByStopRequest(signal);
}

// "tessard-cli: next record failed: the unit did not answer within 1 s (result -5)"
int Failed(const std::string& step, const LinkResult& result)
{
    std::fprintf(stderr, "tessard-cli: %s (result %d)\n", StepFailedText(step, result).c_str(), result.code);
    return ExitFailed;
}

// A status command failed: the reply, if any, was no status block.
int StatusFailed(const LinkResult& result)
{
    std::fprintf(stderr, "tessard-cli: %s (result %d)\n", StatusProblemText(result).c_str(), result.code);
    return ExitFailed;
}

class CliReadHooks : public ReadHooks {
public:
    // The progress shows when standard error is a terminal and standard
    // output is not (there the lines themselves show how far the read is).
    CliReadHooks(StandardOutput& out, bool withDate)
        : out_(out), withDate_(withDate),
          progress_(stderr, IsTerminal(stderr) && !IsTerminal(stdout), TerminalTakesEscapes(stderr))
    {
    }
    ~CliReadHooks() override { progress_.Clear(); }
    void AppendLine(const std::string& line) override { out_.Line(line); }
    bool StillReading() override { return !stopSignal && out_.Ok(); }
    bool WithDate() override { return withDate_; }
    void RecordRead(std::int32_t done, std::int32_t count) override
    {
        const auto elapsed = std::chrono::steady_clock::now() - started_;
        progress_.Update(done, count, std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    }
    // Said on standard error: standard output holds the same lines as a
    // read that needed no new connection.
    void ConnectionRenewed(std::int32_t atRecord) override
    {
        progress_.Clear();
        std::fprintf(stderr, "tessard-cli: %s\n", RenewedText(atRecord).c_str());
    }

private:
    StandardOutput& out_;
    bool withDate_;
    ProgressLine progress_;  // on a terminal only; standard output stays as it is
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

int RunRead(StandardOutput& out, UnitSession& session, std::int32_t start, std::int32_t count, bool withDate)
{
    ReadOutcome outcome;
    reading = 1;
    {
        CliReadHooks hooks(out, withDate);
        outcome = session.Read(hooks, start, count);
    }  // the progress line is gone before any message
    reading = 0;
    int status = ExitOk;
    const std::string problem = ReadProblemText(outcome);
    if (!problem.empty()) {
        // The failed step's result, or else the failed restore's.
        const int result = outcome.result < 0 || outcome.restoreResult == 0 ? outcome.result : outcome.restoreResult;
        if (result < 0)
            std::fprintf(stderr, "tessard-cli: %s (result %d)\n", problem.c_str(), result);
        else  // no command failed: the unit's log moved
            std::fprintf(stderr, "tessard-cli: %s\n", problem.c_str());
        status = ExitFailed;
    }
    return out.Status(status);
}

void PrintStatus(StandardOutput& out, const StatusPanel& panel)
{
    out.Line("Available records: " + panel.counter);
    out.Line("Data length: " + panel.dataLength);
    out.Line("Read counter: " + panel.readCounter);
    out.Line("Buffer size: " + panel.bufferSize);
    out.Line("Mark time (ms): " + panel.markTime);
    out.Line("CPU time (ms): " + panel.cpuTime);
    out.Line("Recorded Time: " + panel.recordedTime);
    out.Line(std::string("Log serial: ") + (panel.logSerial ? "1" : "0"));
    out.Line(std::string("Log TCP: ") + (panel.logTcp ? "1" : "0"));
}

// Lines on standard output; a unit that stops answering said on standard
// error, in the words of the window's status line.
class CliWatchHooks : public WatchHooks {
public:
    CliWatchHooks(StandardOutput& out, const std::string& unitName) : out_(out), unitName_(unitName) {}
    void Line(const std::string& line) override { out_.Line(line); }
    void StoppedAnswering(const LinkResult& status) override
    {
        std::fprintf(stderr, "tessard-cli: watch: %s (result %d)\n",
                     TextForOutput(StatusFailingText(unitName_, status)).c_str(), status.code);
    }
    bool GoOn() override { return out_.Ok(); }

private:
    StandardOutput& out_;
    std::string unitName_;
};

int RunWatch(StandardOutput& out, UnitSession& session, int seconds, bool withDate)
{
    CliWatchHooks hooks(out, session.unitName);
    if (!WatchUnit(session, seconds, withDate, hooks)) {
        std::fprintf(stderr, "tessard-cli: watch: the unit stopped answering\n");
        return out.Status(ExitFailed);
    }
    return out.Status(ExitOk);
}

int RunFind(StandardOutput& out, UnitSession& session, std::int64_t chosen)
{
    const SearchOutcome outcome = session.Find(chosen);
    if (outcome.end == SearchEnd::NoTickPeriod) {
        std::fprintf(stderr, "tessard-cli: find: the unit reports a tick period of 0\n");
        return ExitFailed;
    }
    if (outcome.end == SearchEnd::FindFailed)
        return Failed("find", outcome.result);
    out.Line(outcome.label);
    return out.Status(ExitOk);
}

int RunCommand(StandardOutput& out, UnitSession& session, const CliOptions& o, const StatusPanel& connectPanel)
{
    if (o.command == "identify") {
        out.Line(TextForOutput(session.unitName));
        return out.Status(ExitOk);
    }
    if (o.command == "status") {
        PrintStatus(out, connectPanel);
        return out.Status(ExitOk);
    }
    if (o.command == "read" || o.command == "last")
        return RunRead(out, session, o.start, o.count, o.withDate);
    if (o.command == "watch")
        return RunWatch(out, session, o.seconds, o.withDate);
    if (o.command == "find")
        return RunFind(out, session, *o.findTime);
    if (o.command == "reset") {
        const LinkResult r = session.ResetCounters();
        return r.Failed() ? Failed("reset counters", r) : ExitOk;
    }
    // sources
    const LinkResult r = session.SetSources(o.sources);
    return r.Failed() ? Failed("sources", r) : ExitOk;
}

// Connects as the window's connect button does: identify, then a status
// refresh, so the unit's tick period is known before any line is formatted.
std::optional<StatusPanel> Connect(UnitSession& session, const CliOptions& o)
{
    const ConnectOutcome connected = session.Connect(o.address, o.port);
    switch (connected.end) {
    case ConnectEnd::CannotConnect:
        std::fprintf(stderr, "tessard-cli: connect to %s port %d failed: %s (result %d)\n", o.address.c_str(), o.port,
                     LinkResultText(connected.result).c_str(), connected.result.code);
        return std::nullopt;
    case ConnectEnd::NoResponse:
        if (connected.result.Failed())
            Failed("identify", connected.result);
        else
            std::fprintf(stderr, "tessard-cli: identify failed: the unit's reply is empty (result 0)\n");
        return std::nullopt;
    case ConnectEnd::Connected: break;
    }
    if (!connected.panel)
        StatusFailed(connected.statusResult);
    return connected.panel;
}

}  // namespace

int main(int argc, char** argv)
{
    StandardOutput out;
    // Dates are written in the user's locale, as the window writes them.
    std::setlocale(LC_ALL, "");
    WriteStandardOutputAsIs();
    CatchStopRequests(OnStopRequest);
    const ParsedCli parsed = ParseCliOptions(argc, argv);
    if (parsed.help) {
        std::fputs(CliHelp().c_str(), stdout);
        return out.Status(ExitOk);
    }
    if (parsed.version) {
        std::printf("tessard-cli %s\n", TESSARD_VERSION);
        return out.Status(ExitOk);
    }
    if (!parsed.options) {
        // The reason stays in view, as cavrel-cli and unitsim give it.
        std::fprintf(stderr, "tessard-cli: %s\n(see tessard-cli --help)\n", parsed.error.c_str());
        return ExitUsage;
    }
    UnitSession session;
    session.pipelinedReads = parsed.options->pipeline;
    const auto panel = Connect(session, *parsed.options);
    const int status = panel ? RunCommand(out, session, *parsed.options, *panel) : ExitFailed;
    session.Disconnect();
    if (stopSignal) {
        StopRequestDone();
        EndByStopRequest(stopSignal);
    }
    return status;
}
