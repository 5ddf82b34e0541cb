#pragma once
// What the logger's window shows and what each of its controls does, free of
// any toolkit: both faces (Qt, Win32) copy values between their controls and
// this model, pass the user's actions on, and turn its requests into
// dialogs. The unit is reached through a session on a worker thread, so no
// action ever waits on the unit: results come back through the face's
// event loop (LoggerFace::Post) and change what the window shows.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/zone_time.h"
#include "logger/session/session_worker.h"
#include "logger/session/record_read.h"
#include "logger/session/status_panel.h"
#include "logger/session/time_search.h"
#include "logger/session/unit_connection.h"

// The icon buttons' keyboard shortcuts, named in their tips ("Save this log
// into file. (Ctrl+S)"). The text buttons have access keys instead.
constexpr const char* ConnectShortcut = "Ctrl+O";
constexpr const char* FindShortcut = "Ctrl+F";
constexpr const char* SaveShortcut = "Ctrl+S";

// What a face provides to the model.
class LoggerFace {
public:
    virtual ~LoggerFace() = default;
    // Runs `call` on the face's thread once the events already waiting have
    // run; safe to call from any thread.
    virtual void Post(std::function<void()> call) = 0;
    // Something the window shows changed: copy the model's values to the
    // controls.
    virtual void Show() = 0;
    // The log's lines changed: with `cleared` the view starts over; the
    // lines from `from` on are new.
    virtual void ShowLines(bool cleared, std::size_t from) = 0;
    // A question with Yes and No, No the default; true for Yes.
    virtual bool AskYesNo(const std::string& question) = 0;
    // The file to save the log into; empty when the user cancels.
    virtual std::string AskSaveFile() = 0;
    // Writes `bytes` as the whole file at `path`, replacing it only once
    // complete; false when it could not.
    virtual bool WriteFile(const std::string& path, const std::string& bytes) = 0;
    virtual void ShowError(const std::string& text) = 0;
    virtual void Beep() = 0;
};

// The values the window shows.
struct LoggerWindowView {
    std::string status;  // the status line
    std::vector<std::string> addresses{"169.254.100.100", "172.24.41.242"};
    std::string address = "169.254.100.100";  // the address box's text
    bool addressEnabled = true;               // off while an attempt waits: the address stays the one tried
    bool connectDown = false;                 // the connect button
    bool monitor = false;                     // "Show Last command"
    bool withDate = false;                    // the date/time column
    StatusPanel panel;
    bool panelStale = false;  // the unit stopped answering: its values are old
    bool reading = false;     // "Read N from Start" held down while a read runs
    bool progressShown = false;
    std::int32_t progressDone = 0;
    std::int32_t progressCount = 0;
    std::int32_t start = 1000;  // "Start"
    std::int32_t count = 1000;  // "How many"
    std::string searchLabel = "________";
};

class LoggerWindowModel {
public:
    static constexpr int MaxRememberedAddresses = 20;
    static constexpr int RefreshIntervalMs = 500;  // the face's timer calls RefreshTick this often

    // Units are reached on `port`: the window's is always 502; tests use a
    // free one.
    explicit LoggerWindowModel(LoggerFace& face, int port = DefaultUnitPort);
    // Stops a read (the unit gets its logging back) and an attempt, then
    // ends the session's thread.
    ~LoggerWindowModel();

    const LoggerWindowView& View() const { return view_; }
    const std::vector<std::string>& Lines() const { return lines_; }
    // "Connect to 10.0.0.5 (Ctrl+O)" or "Disconnect from 10.0.0.5 (Ctrl+O)",
    // the connect button's tip.
    std::string ConnectTip() const;
    bool Connected() const { return phase_ == Phase::Connected; }
    // The last search's outcome, with the pairing of the clocks it went by.
    const SearchOutcome& LastSearch() const { return lastSearch_; }
    // Whether reads may keep several requests in flight, on units that prove
    // they cope (on unless turned off: for measurements of the link).
    void SetPipelinedReads(bool on);
    // Nothing queued for the unit nor running: what the window shows is final.
    bool Idle() const { return owed_ == 0; }

    // The user's actions.
    void AddressTyped(const std::string& text);
    // Return in the address box connects to the address typed; false when
    // it is not taken (an attempt waits or a read runs): the box has it.
    bool AddressReturn();
    void ConnectClick(bool down);
    void MonitorClick(bool down);
    void WithDateClick(bool on);
    void SourcesClick(bool serial, bool tcp);
    void ResetClick();
    void SaveViewClick();
    void StartTyped(std::int32_t value) { view_.start = value; }
    void CountTyped(std::int32_t value) { view_.count = value; }
    void ReadFromStartClick(bool down);
    void ReadLastClick();
    // Return in Start or How many reads, as the button does; false when a
    // read runs already: the field has it.
    bool CountReturn();
    // Esc stops a running read as its button does; false when no read runs:
    // the key is someone else's.
    bool EscapePressed();
    // A search for the record before the calendar fields read as local time;
    // with `timeOfDayOnly` the date is today's.
    void FindClick(const CivilDateTime& fields, bool timeOfDayOnly);
    void RefreshTick();
    // The window closes: a read stops and gives the unit its logging back, an
    // attempt is given up.
    void Closing();
    // A stop request (a signal) arrived: true when a read is running and
    // will stop; the face ends the program once Idle() says so. Nothing new
    // is started from then on.
    bool StopForSignal();

    // What --help prints, before any window.
    static constexpr const char* UsageText = R"(Usage: tessard [--help | --version]
The log reader's window: connects to one unit over TCP port 502, shows its
log counters, its last command live, and runs of its log records, finds the
record before a chosen time, and saves what it read. Everything is done in
the window; for scripts, see tessard-cli.
)";
    // Texts the window shows.
    static constexpr const char* NotConnectedText = "Not connected: press the connect button first";
    static constexpr const char* ResetQuestion = "Reset the unit's counters? This erases its log.";

private:
    enum class Phase { NotConnected, Connecting, Connected };
    class ReadHooksOnWorker;

    // Runs `job` on the session's thread; the call it returns then runs on
    // the face's, with what the job found.
    using Done = std::function<void()>;
    void OnSession(std::function<Done(UnitSession&)> job, SessionWorker::When when = SessionWorker::When::InTurn);
    void Changed() { face_.Show(); }
    void SetStatus(const std::string& text);
    void ApplyConnectButton();
    void ConnectDone(const ConnectOutcome& outcome, const std::string& address);
    void RememberAddress(const std::string& address);
    void ShowStatus(const std::optional<StatusPanel>& panel, const LinkResult& result);
    void StartRead();
    void ReadDone(const ReadOutcome& outcome, const std::string& renewed);
    void AppendLines(const std::vector<std::string>& lines);
    void ClearLines();
    std::int64_t NowMs() const;

    LoggerFace& face_;
    const int port_;
    LoggerWindowView view_;
    // The view starts with one empty line, as a fresh text view does; a
    // read clears it, the monitor adds below it.
    std::vector<std::string> lines_{""};
    SearchOutcome lastSearch_;
    Phase phase_ = Phase::NotConnected;
    std::string connectedText_;  // shown again when the unit answers after a silence
    std::string failingText_;    // the status line last given to failing status requests
    // A failed restore of the logging sources stays on the status line until
    // the user acts or a status shows the logging on again.
    bool statusHeld_ = false;
    std::string unitName_;
    ResponseWatch watch_;
    bool tickQueued_ = false;      // a refresh waits or runs: the next tick adds none
    bool connectPending_ = false;  // a connect click waits for the read to end
    bool readPending_ = false;     // a read asked for during a read starts once it ends
    bool cancelled_ = false;       // the waiting attempt was given up
    bool readRunning_ = false;     // from the read's start until its outcome is shown
    bool ending_ = false;          // closing, or a stop request came: nothing new starts
    int owed_ = 0;                 // jobs whose results have not come back yet
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    // Read by the session's thread: the date column as the user wants it now,
    // and whether a read runs there (the monitor pauses meanwhile).
    std::shared_ptr<std::atomic<bool>> withDate_ = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> readRunningOnWorker_ = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<SessionWorker> worker_;  // last: its thread ends first
};
