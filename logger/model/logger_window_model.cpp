#include "logger/model/logger_window_model.h"

#include <algorithm>
#include <cstdio>
#include <cctype>

#include "common/latin1_text.h"
#include "logger/session/link_result_text.h"
#include "logger/session/record_read.h"
#include "logger/session/time_search.h"
#include "logger/session/unit_session.h"

namespace {

// "02:30:00"
std::string ClockText(const CivilDateTime& fields)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", fields.hour % 100, fields.minute % 100, fields.second % 100);
    return text;
}

// A sentence for the status line: the step's words start it.
std::string Capitalized(std::string text)
{
    if (!text.empty())
        text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

// The view gets lines in batches and the progress a few times a second: a
// read's cost does not grow with the window's redraws.
constexpr auto LineBatchInterval = std::chrono::milliseconds(50);
constexpr std::size_t LineBatchSize = 2000;
constexpr auto ProgressInterval = std::chrono::milliseconds(100);

}  // namespace

// A read's hooks, on the session's thread: what the read finds goes to the
// face's thread, where the model shows it.
class LoggerWindowModel::ReadHooksOnWorker : public ReadHooks {
public:
    ReadHooksOnWorker(LoggerWindowModel& model, SessionWorker& worker, UnitSession& session)
        : model_(model), worker_(worker), session_(session)
    {
    }

    void ReadStarting() override
    {
        LoggerWindowModel* model = &model_;
        worker_.Post([model] { model->ClearLines(); });
    }
    void AppendLine(const std::string& line) override
    {
        batch_.push_back(line);
        if (batch_.size() >= LineBatchSize || Clock::now() - lastBatch_ >= LineBatchInterval)
            PostLines();
    }
    bool StillReading() override { return !worker_.ReadStopped(); }
    bool WithDate() override { return *model_.withDate_; }
    void RecordRead(std::int32_t done, std::int32_t count) override
    {
        if (Clock::now() - lastProgress_ < ProgressInterval && done < count)
            return;
        lastProgress_ = Clock::now();
        PostLines();  // the count shown never runs ahead of the lines shown
        LoggerWindowModel* model = &model_;
        worker_.Post([model, done, count] {
            model->view_.progressShown = true;
            model->view_.progressDone = done;
            model->view_.progressCount = count;
            model->Changed();
        });
    }
    void ConnectionRenewed(std::int32_t atRecord) override
    {
        renewed_ = Capitalized(RenewedText(atRecord));
        LoggerWindowModel* model = &model_;
        worker_.Post([model, text = renewed_] { model->SetStatus(text); });
    }
    bool CommandsWaiting() override { return worker_.BetweenRecordsWaiting(); }
    void RunWaitingCommands() override
    {
        PostLines();  // lines the commands add come after these
        worker_.RunBetweenRecords(session_);
    }

    void PostLines()
    {
        lastBatch_ = Clock::now();
        if (batch_.empty())
            return;
        LoggerWindowModel* model = &model_;
        worker_.Post([model, lines = std::move(batch_)] { model->AppendLines(lines); });
        batch_.clear();
    }
    // The last renewal's words, for the status line once the read is over.
    const std::string& Renewed() const { return renewed_; }

private:
    using Clock = std::chrono::steady_clock;

    LoggerWindowModel& model_;
    SessionWorker& worker_;
    UnitSession& session_;
    std::vector<std::string> batch_;
    Clock::time_point lastBatch_ = Clock::now();
    Clock::time_point lastProgress_{};
    std::string renewed_;
};

LoggerWindowModel::LoggerWindowModel(LoggerFace& face, int port)
    : face_(face), port_(port), worker_(std::make_unique<SessionWorker>([&face](std::function<void()> call) {
          face.Post(std::move(call));
      }))
{
}

LoggerWindowModel::~LoggerWindowModel()
{
    Closing();
    worker_.reset();
}

void LoggerWindowModel::OnSession(std::function<Done(UnitSession&)> job, SessionWorker::When when)
{
    ++owed_;
    SessionWorker* worker = worker_.get();
    worker_->Queue(
        [this, worker, job = std::move(job)](UnitSession& session) {
            Done done = job(session);
            worker->Post([this, done = std::move(done)] {
                --owed_;
                if (done)
                    done();
            });
        },
        when);
}

std::int64_t LoggerWindowModel::NowMs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_).count();
}

std::string LoggerWindowModel::ConnectTip() const
{
    return (view_.connectDown ? "Disconnect from " : "Connect to ") + view_.address + " (" + ConnectShortcut + ")";
}

void LoggerWindowModel::SetStatus(const std::string& text)
{
    view_.status = text;
    Changed();
}

void LoggerWindowModel::AddressTyped(const std::string& text)
{
    view_.address = text;
}

bool LoggerWindowModel::AddressReturn()
{
    if (phase_ == Phase::Connecting || readRunning_)
        return false;
    view_.connectDown = true;
    ConnectClick(true);
    return true;
}

void LoggerWindowModel::ConnectClick(bool down)
{
    statusHeld_ = false;
    view_.connectDown = down;
    if (phase_ == Phase::Connecting) {
        // The button released while the attempt waits gives it up; a click
        // on "Show Last command" only changes the monitor.
        if (!down) {
            cancelled_ = true;
            worker_->CancelConnect();
        }
        Changed();
        return;
    }
    if (readRunning_) {
        // The read stops at its next record and gives the unit its logging
        // back over this connection; the click takes effect after that.
        connectPending_ = true;
        view_.reading = false;
        worker_->StopRead();
        Changed();
        return;
    }
    ApplyConnectButton();
}

void LoggerWindowModel::MonitorClick(bool down)
{
    view_.monitor = down;
    // The monitor's button runs the connect button's action too, as the
    // connect button stands.
    ConnectClick(view_.connectDown);
}

void LoggerWindowModel::ApplyConnectButton()
{
    if (!view_.connectDown) {
        OnSession([](UnitSession& session) -> Done {
            session.Disconnect();
            return {};
        });
        phase_ = Phase::NotConnected;
        SetStatus(DisconnectedText);
        return;
    }
    const std::string address = view_.address;
    // Nothing of the unit connected before stays on the panel of the next.
    view_.panel = StatusPanel{};
    view_.panelStale = false;
    phase_ = Phase::Connecting;
    cancelled_ = false;
    worker_->ClearCancelConnect();
    view_.addressEnabled = false;  // the address stays the one being connected to
    SetStatus("Connecting to " + address + " ...");
    SessionWorker* worker = worker_.get();
    OnSession([this, worker, address, port = port_](UnitSession& session) -> Done {
        const ConnectOutcome outcome =
            session.Connect(address, port, [worker] { return !worker->ConnectCancelled(); });
        if (worker->ConnectCancelled())
            session.Disconnect();  // a connection made just as it was given up goes too
        return [this, outcome, address] { ConnectDone(outcome, address); };
    });
}

void LoggerWindowModel::ConnectDone(const ConnectOutcome& outcome, const std::string& address)
{
    view_.addressEnabled = true;
    if (cancelled_) {
        // Given up during the attempt; a connection made just then goes too.
        OnSession([](UnitSession& session) -> Done {
            session.Disconnect();
            return {};
        });
        phase_ = Phase::NotConnected;
        view_.connectDown = false;
        SetStatus("Connection attempt cancelled");
        return;
    }
    // The status line's words, and why when the connect did not go all the
    // way; the unit's name is Latin-1, the address the user's own text.
    ConnectOutcome named = outcome;
    named.unitName = Utf8FromLatin1(outcome.unitName);
    const std::string problem = ConnectProblemText(outcome, address);
    const std::string shown = ConnectStatusText(named) + (problem.empty() ? "" : ": " + problem);
    if (outcome.end == ConnectEnd::CannotConnect) {
        phase_ = Phase::NotConnected;
        view_.connectDown = false;
        SetStatus(shown);
        face_.Beep();
        return;
    }
    phase_ = Phase::Connected;
    unitName_ = outcome.unitName;
    watch_.Restart(NowMs());
    // Shown again when the unit answers after a silence: its name once it
    // has given one.
    connectedText_ = outcome.end == ConnectEnd::Connected ? shown : "Connected; the unit answers its status";
    view_.status = shown;
    if (outcome.end == ConnectEnd::NoResponse)
        face_.Beep();
    else
        ShowStatus(outcome.panel, outcome.statusResult);
    RememberAddress(address);
    Changed();
}

void LoggerWindowModel::RememberAddress(const std::string& address)
{
    std::vector<std::string>& list = view_.addresses;
    if (std::find(list.begin(), list.end(), address) != list.end())
        return;  // a known address stays where it is
    list.insert(list.begin(), address);
    if (list.size() > std::size_t(MaxRememberedAddresses))
        list.pop_back();
}

// A status refresh's outcome: the panel when it came; when refreshes have
// failed for a while, the status line says why (again whenever the kind of
// failure changes) and the panel shows that its values are old, until the
// unit answers again. A held line (a failed restore) stays until a status
// shows the logging on.
void LoggerWindowModel::ShowStatus(const std::optional<StatusPanel>& panel, const LinkResult& result)
{
    if (panel) {
        view_.panel = *panel;
        const bool cameBack = watch_.Answered(NowMs()) == ResponseWatch::Change::CameBack;
        if (cameBack)
            view_.panelStale = false;
        const bool logging = panel->logSerial || panel->logTcp;
        if (statusHeld_ && logging) {
            statusHeld_ = false;
            view_.status = connectedText_;
        } else if (cameBack && !statusHeld_) {
            view_.status = connectedText_;
        }
        failingText_.clear();
        return;
    }
    if (watch_.Failed(NowMs()) == ResponseWatch::Change::StartedFailing)
        view_.panelStale = true;
    if (!watch_.Failing())
        return;
    const std::string text = Utf8FromLatin1(StatusFailingText(unitName_, result));
    if (text != failingText_ && !statusHeld_)
        view_.status = text;
    failingText_ = text;
}

void LoggerWindowModel::RefreshTick()
{
    if (phase_ != Phase::Connected || tickQueued_ || ending_)
        return;
    tickQueued_ = true;
    const bool monitor = view_.monitor;
    const bool withDate = view_.withDate;
    auto reading = readRunningOnWorker_;
    SessionWorker* worker = worker_.get();
    OnSession(
        [this, monitor, withDate, reading, worker](UnitSession& session) -> Done {
            if (!session.Connected())
                return [this] { tickQueued_ = false; };
            // The monitor pauses while a read runs: its lines would land
            // among the read's. A command that changed meanwhile shows after
            // the read.
            const bool polls = monitor && !*reading;
            std::vector<std::string> lines;
            // A silent unit costs each poll its wait: the polls end early
            // when the window goes.
            const TickOutcome tick =
                session.Tick(polls, withDate, [&lines](const std::string& line) { lines.push_back(line); },
                             [worker] { return !worker->IsEnding(); });
            return [this, tick, lines = std::move(lines)] {
                tickQueued_ = false;
                if (phase_ != Phase::Connected)
                    return;
                ShowStatus(tick.panel, tick.statusResult);
                AppendLines(lines);
                Changed();
            };
        },
        SessionWorker::When::BetweenRecords);
}

void LoggerWindowModel::WithDateClick(bool on)
{
    view_.withDate = on;
    *withDate_ = on;
}

void LoggerWindowModel::SourcesClick(bool serial, bool tcp)
{
    statusHeld_ = false;
    view_.panel.logSerial = serial;
    view_.panel.logTcp = tcp;
    if (phase_ != Phase::Connected)
        return;
    const std::uint8_t sources = (serial ? SourceSerial : 0) | (tcp ? SourceTcp : 0);
    OnSession(
        [this, sources](UnitSession& session) -> Done {
            const LinkResult r = session.SetSources(sources);
            return [this, r] {
                if (r.Failed())
                    SetStatus(StepFailedText("Switching the logging sources", r));
            };
        },
        SessionWorker::When::BetweenRecords);
}

void LoggerWindowModel::ResetClick()
{
    statusHeld_ = false;
    if (phase_ != Phase::Connected)
        return;
    // The reset erases the unit's log: asked first, with "No" the default.
    // While the question is open the window goes on: the connection may
    // have ended by the answer.
    if (!face_.AskYesNo(ResetQuestion) || phase_ != Phase::Connected)
        return;
    OnSession([this](UnitSession& session) -> Done {
        const LinkResult reset = session.ResetCounters();
        LinkResult statusResult;
        const auto panel = session.RefreshStatus(&statusResult);
        return [this, reset, panel, statusResult] {
            if (phase_ != Phase::Connected)
                return;  // disconnected meanwhile: "Disconnected" stands
            if (reset.Failed())
                view_.status = StepFailedText("Reset counters", reset);
            ShowStatus(panel, statusResult);
            Changed();
        };
    });
}

void LoggerWindowModel::SaveViewClick()
{
    const std::string path = face_.AskSaveFile();
    if (path.empty())
        return;
    std::string bytes;
    for (const std::string& line : lines_)
        bytes += line + "\r\n";
    if (!face_.WriteFile(path, bytes))
        face_.ShowError("Cannot create file " + path);
}

void LoggerWindowModel::ReadFromStartClick(bool down)
{
    if (!down) {
        // Released: the read stops at its next record, and none follows.
        view_.reading = false;
        readPending_ = false;
        if (readRunning_)
            worker_->StopRead();
        Changed();
        return;
    }
    statusHeld_ = false;
    if (ending_)
        return;
    if (readRunning_) {
        // Pressed again before the stopped read has ended: a new one follows.
        view_.reading = true;
        readPending_ = true;
        Changed();
        return;
    }
    if (phase_ != Phase::Connected) {
        view_.reading = false;
        if (phase_ == Phase::NotConnected)
            view_.status = NotConnectedText;
        Changed();
        return;
    }
    StartRead();
}

void LoggerWindowModel::ReadLastClick()
{
    statusHeld_ = false;
    if (ending_)
        return;
    view_.start = view_.count;
    if (readRunning_) {
        // The read in progress stops; this one starts once it has given the
        // unit its logging back.
        worker_->StopRead();
        readPending_ = true;
        view_.reading = true;
        Changed();
        return;
    }
    ReadFromStartClick(true);
}

bool LoggerWindowModel::CountReturn()
{
    if (view_.reading)
        return false;
    ReadFromStartClick(true);
    return true;
}

bool LoggerWindowModel::EscapePressed()
{
    if (!view_.reading)
        return false;
    ReadFromStartClick(false);
    return true;
}

void LoggerWindowModel::StartRead()
{
    view_.reading = true;
    readRunning_ = true;
    worker_->ClearStopRead();
    Changed();
    const std::int32_t start = view_.start;
    const std::int32_t count = view_.count;
    SessionWorker* worker = worker_.get();
    auto reading = readRunningOnWorker_;
    OnSession([this, worker, start, count, reading](UnitSession& session) -> Done {
        *reading = true;
        ReadHooksOnWorker hooks(*this, *worker, session);
        const ReadOutcome outcome = session.Read(hooks, start, count);
        hooks.PostLines();
        *reading = false;
        return [this, outcome, renewed = hooks.Renewed()] { ReadDone(outcome, renewed); };
    });
}

void LoggerWindowModel::ReadDone(const ReadOutcome& outcome, const std::string& renewed)
{
    readRunning_ = false;
    view_.reading = false;
    view_.progressShown = false;
    const std::string problem = ReadProblemText(outcome);
    if (outcome.restoreResult < 0) {
        // The unit may be left with its logging off: said in the view, where
        // the read's lines end, and held on the status line, the warning
        // first so that a line too long for the window still shows it.
        AppendLines({Capitalized(RestoreProblemText(outcome))});
        view_.status = Capitalized(MayNotBeLoggingText) + ": " + RestoreFailedText(outcome);
        statusHeld_ = true;
    } else if (!problem.empty()) {
        view_.status = Capitalized(problem);
    } else if (!renewed.empty()) {
        view_.status = renewed;  // a refresh during the read may have replaced it
    }
    if (ending_) {
        connectPending_ = false;
        readPending_ = false;
    } else if (connectPending_) {
        connectPending_ = false;
        readPending_ = false;
        ApplyConnectButton();
    } else if (readPending_) {
        readPending_ = false;
        if (phase_ == Phase::Connected)
            StartRead();
    }
    Changed();
}

void LoggerWindowModel::FindClick(const CivilDateTime& fields, bool timeOfDayOnly)
{
    statusHeld_ = false;
    if (phase_ == Phase::Connecting)
        return;
    if (phase_ == Phase::NotConnected) {
        SetStatus(NotConnectedText);
        return;
    }
    view_.searchLabel = "";
    const LocalMoment chosen = ChosenInstant(fields, timeOfDayOnly, InstantNow(), LocalZone());
    if (chosen.kind != LocalMomentKind::Valid) {
        // Said where people look for a search's result, and in full on the
        // status line: the label has room for a few words only.
        const std::string time = ClockText(fields);
        if (chosen.kind == LocalMomentKind::Skipped) {
            view_.searchLabel = "Clocks skip " + time;
            SetStatus("Not searched: the clocks skip " + time + " on this day");
        } else {
            view_.searchLabel = "No such time";
            SetStatus("Not searched: the chosen date and time is no valid local time");
        }
        return;
    }
    Changed();
    OnSession([this, instant = chosen.instantMs](UnitSession& session) -> Done {
        const SearchOutcome outcome = session.Find(instant);
        return [this, outcome] {
            lastSearch_ = outcome;
            if (phase_ != Phase::Connected)
                return;  // disconnected meanwhile: "Disconnected" stands
            view_.searchLabel = outcome.label;
            if (outcome.end == SearchEnd::NotFound)
                face_.Beep();
            if (outcome.end == SearchEnd::NoTickPeriod)
                view_.status = "Find: the unit reports a tick period of 0; no time can be searched";
            if (outcome.end == SearchEnd::FindFailed)
                view_.status = StepFailedText("Find", outcome.result);
            if (outcome.end == SearchEnd::Found)
                view_.start = outcome.position;
            Changed();
        };
    });
}

void LoggerWindowModel::AppendLines(const std::vector<std::string>& lines)
{
    if (lines.empty())
        return;
    const std::size_t from = lines_.size();
    lines_.insert(lines_.end(), lines.begin(), lines.end());
    face_.ShowLines(false, from);
}

void LoggerWindowModel::ClearLines()
{
    lines_.clear();
    face_.ShowLines(true, 0);
}

void LoggerWindowModel::SetPipelinedReads(bool on)
{
    OnSession([on](UnitSession& session) -> Done {
        session.pipelinedReads = on;
        return {};
    });
}

void LoggerWindowModel::Closing()
{
    ending_ = true;
    worker_->Ending();
}

bool LoggerWindowModel::StopForSignal()
{
    if (!readRunning_)
        return false;
    Closing();
    view_.reading = false;
    Changed();
    return true;
}
