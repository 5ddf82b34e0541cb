// The logger window's behaviour through its model, with a face of the
// test's own: the model's session runs on its thread against a simulated
// unit on loopback, and the test runs what the model hands back to the
// face's thread.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

#include "logger/model/logger_window_model.h"
#include "tests/support/unit_fixture.h"

namespace {

// Runs the logger window's model against a simulated unit, with two threads at work. Clicks and
// typed values go in on the test's thread, the session does the slow talking on its own, and its
// results come back through Post to be run by RunUntil. The queue of posted calls is locked, while
// the other members are not and belong to the test's thread. A test starts the unit, then the
// model, connects, and waits with Settle before it reads results that depend on the unit.
class TestFace : public LoggerFace {
public:
    void Post(std::function<void()> call) override
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
        posted_.notify_one();
    }
    void Show() override { ++shows; }
    // Adds 0 or 1, so only the calls that cleared the view are counted.
    void ShowLines(bool cleared, std::size_t) override { clears += cleared; }
    bool AskYesNo(const std::string& question) override
    {
        asked.push_back(question);
        return answerYes;
    }
    std::string AskSaveFile() override { return savePath; }
    bool WriteFile(const std::string& path, const std::string& bytes) override
    {
        // Nothing touches the disk: a path containing this word stands for one that cannot be
        // created, and any other is kept in memory.
        if (path.find("nonexistent") != std::string::npos)
            return false;
        written[path] = bytes;
        return true;
    }
    void ShowError(const std::string& text) override { errors.push_back(text); }
    void Beep() override { ++beeps; }

    // Runs what the model handed back, as a face's event loop would, until
    // `done` holds; false when it did not within `limitMs`.
    bool RunUntil(const std::function<bool()>& done, int limitMs = 20'000)
    {
        // One deadline for the whole run, so a steady flow of posted calls cannot stretch the
        // limit. The condition is tested before each wait, and if it already holds, no queued call
        // is run.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (!done()) {
            std::function<void()> call;
            {
                std::unique_lock lock(mutex_);
                // Waiting with a predicate covers a call posted before the wait began as well as a
                // wakeup without cause. On timeout the condition gets one last look.
                if (!posted_.wait_until(lock, deadline, [this] { return !calls_.empty(); }))
                    return done();
                // Taken out under the lock but run after it is released: a call may itself end in
                // Post, which locks the same mutex and would block forever.
                call = std::move(calls_.front());
                calls_.pop_front();
            }
            call();
        }
        return true;
    }

    int shows = 0;
    int clears = 0;
    int beeps = 0;
    bool answerYes = false;
    std::vector<std::string> asked;
    std::string savePath;
    std::map<std::string, std::string> written;
    std::vector<std::string> errors;

private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> calls_;
};

class LoggerWindowModelTest : public UnitFixture {
protected:
    void StartModel()
    {
        // Needs the unit's port, so StartUnit has to come first.
        model = std::make_unique<LoggerWindowModel>(face, unit->Port());
    }
    void Settle()
    {
        // A failed ASSERT leaves only this helper, so the test that called it carries on with its
        // next line.
        ASSERT_TRUE(face.RunUntil([&] { return model->Idle(); })) << "the model settles";
    }
    void ConnectTo(const std::string& address)
    {
        model->AddressTyped(address);
        model->ConnectClick(true);
        Settle();
    }
    const LoggerWindowView& View() const { return model->View(); }

    // Ten records, commands 1..10 at ticks 100, 200, ...
    static std::vector<SimRecord> TenRecords()
    {
        std::vector<SimRecord> script;
        for (int i = 1; i <= 10; ++i)
            script.push_back(Record(2, std::uint8_t(i), std::uint32_t(i * 100), {std::uint8_t(i)}));
        return script;
    }
    // The quiet settings with a tick period of 1.
    static UnitLogSettings Ticking()
    {
        UnitLogSettings settings = Quiet();
        settings.tickPeriod = 1;
        return settings;
    }

    TestFace face;
    std::unique_ptr<LoggerWindowModel> model;  // after the face: it ends first
};

TEST_F(LoggerWindowModelTest, ConnectsReadsAndDisconnects)
{
    StartUnit(Ticking(), TenRecords());
    StartModel();
    EXPECT_EQ(model->ConnectTip(), "Connect to 169.254.100.100 (Ctrl+O)");
    ConnectTo("127.0.0.1");
    EXPECT_EQ(View().status, "Connected to SIM-UNIT");
    EXPECT_TRUE(model->Connected());
    EXPECT_EQ(View().panel.bufferSize, "500001");
    EXPECT_EQ(View().addresses.front(), "127.0.0.1");
    EXPECT_EQ(model->ConnectTip(), "Disconnect from 127.0.0.1 (Ctrl+O)");

    // The start counts back from the newest record: of ten, start 3 is command 8, and a count of 2
    // reads commands 8 and 9.
    model->StartTyped(3);
    model->CountTyped(2);
    model->ReadFromStartClick(true);
    // Seen before any posted call has run, so the click itself sets it.
    EXPECT_TRUE(View().reading) << "held down while the read runs";
    Settle();
    EXPECT_EQ(model->Lines(), (std::vector<std::string>{"Cmd,adr,Time(ms),n-Write,n-Read", "8,1,800,1,0,8",
                                                        "9,1,900,1,0,9"}));
    EXPECT_FALSE(View().reading);
    EXPECT_FALSE(View().progressShown);
    EXPECT_EQ(UnitSources(), 3);

    // The status changes within the click, before Settle lets the session finish its side.
    model->ConnectClick(false);
    EXPECT_EQ(View().status, "Disconnected");
    EXPECT_FALSE(model->Connected());
    Settle();
    model->ReadFromStartClick(true);
    EXPECT_EQ(View().status, LoggerWindowModel::NotConnectedText);
    EXPECT_FALSE(View().reading);
}

TEST_F(LoggerWindowModelTest, AConnectThatFailsSaysWhyAndRemembersNothing)
{
    StartUnit();
    StartModel();
    const struct {
        std::string address;
        std::string said;
    } rows[] = {
        // Nothing listens there.
        {"127.0.0.9", "Can't connect: the unit refused the connection on port " + std::to_string(unit->Port()) +
                          ": is the log server running, is the port right?"},
        {"unit.local", "Can't connect: \"unit.local\" is not a dotted IPv4 address"},
    };
    for (const auto& row : rows) {
        ConnectTo(row.address);
        EXPECT_EQ(View().status, row.said) << row.address;
        EXPECT_FALSE(View().connectDown) << row.address;
        EXPECT_TRUE(View().addressEnabled) << row.address;
    }
    // One beep for each failed connect.
    EXPECT_EQ(face.beeps, 2);
    // Still the two addresses the list starts with. A connect that works puts its address at the
    // front instead.
    EXPECT_EQ(View().addresses, (std::vector<std::string>{"169.254.100.100", "172.24.41.242"}));
}

// A unit that has stopped answering keeps the session's thread waiting; the
// user's actions are taken meanwhile, and the status line says so once the
// refreshes have failed for a while.
TEST_F(LoggerWindowModelTest, AnActionIsTakenWhileTheUnitKeepsTheSessionWaiting)
{
    StartUnit(Ticking(), {}, Fault(FaultMode::Silent, 3));  // silent after identify and status
    StartModel();
    ConnectTo("127.0.0.1");
    ASSERT_EQ(View().status, "Connected to SIM-UNIT");
    // Starts a request the silent unit will not answer, which keeps the session busy through the
    // next steps.
    model->RefreshTick();
    ASSERT_FALSE(model->Idle()) << "the refresh waits on the unit";
    model->AddressTyped("127.0.0.1");
    model->ConnectClick(false);
    EXPECT_EQ(View().status, "Disconnected") << "taken while the refresh still waits";
    EXPECT_FALSE(model->Idle());
    // The abandoned refresh ends here, and its result must not overwrite the status set by the
    // disconnect.
    Settle();
    EXPECT_EQ(View().status, "Disconnected") << "the late refresh changes nothing";

    ConnectTo("127.0.0.1");  // silent for its identify now
    EXPECT_EQ(View().status, "Connected but unit does not respond: the unit did not answer within 1 s");
    // The condition also drives the test: RunUntil wakes only for posted calls, so each look at
    // the status asks for another refresh, until enough have failed for the text to change.
    ASSERT_TRUE(face.RunUntil([&] {
        model->RefreshTick();
        return View().status.find("not responding") != std::string::npos;
    }));
    EXPECT_EQ(View().status, "The unit is not responding: status failed: the unit did not answer within 1 s");
    EXPECT_TRUE(View().panelStale);
}

// A read is stopped by releasing its button and by Read last N records
// (which then reads); each gives the unit its logging back.
TEST_F(LoggerWindowModelTest, EveryStopOfAReadRestoresTheSources)
{
    // At this pace ten records take about 400 ms, long enough to stop the read halfway.
    StartUnit(Ticking(), TenRecords(), Fault(FaultMode::Delay, 6, 0, 40));  // 40 ms a record
    StartModel();
    ConnectTo("127.0.0.1");
    const std::function<void()> stops[] = {
        [&] { model->ReadFromStartClick(false); },
        [&] {
            // The second way to stop: the running read is broken off, and then the last two
            // records, 9 and 10, are read.
            model->CountTyped(2);
            model->ReadLastClick();
        },
    };
    for (const auto& stop : stops) {
        model->StartTyped(10);
        model->CountTyped(10);
        model->ReadFromStartClick(true);
        // Three lines are the heading and two records, so the read is under way and far from its
        // end.
        ASSERT_TRUE(face.RunUntil([&] { return model->Lines().size() >= 3; }));
        stop();
        Settle();
        EXPECT_EQ(UnitSources(), 3);
        EXPECT_FALSE(View().reading);
    }
    EXPECT_EQ(model->Lines(), (std::vector<std::string>{"Cmd,adr,Time(ms),n-Write,n-Read", "9,1,900,1,0,9",
                                                        "10,1,1000,1,0,10"}))
        << "the read asked for during the read ran after it";
    EXPECT_FALSE(model->StopForSignal()) << "no read: the stop request's own action stands";
}

// A read asked for during a read is called off with the read: by releasing
// the button, or by a stop request, after which nothing new starts.
TEST_F(LoggerWindowModelTest, AReadWaitingForTheRunningOneIsCalledOffWithIt)
{
    StartUnit(Ticking(), TenRecords(), Fault(FaultMode::Delay, 6, 0, 40));  // 40 ms a record
    StartModel();
    ConnectTo("127.0.0.1");
    // The order matters: after StopForSignal the model starts no read, so a row placed behind it
    // would wait in vain for its three lines.
    const std::function<void()> callsOff[] = {
        [&] { model->ReadFromStartClick(false); },
        [&] { EXPECT_TRUE(model->StopForSignal()); },
    };
    for (const auto& callOff : callsOff) {
        model->StartTyped(10);
        model->CountTyped(10);
        model->ReadFromStartClick(true);
        ASSERT_TRUE(face.RunUntil([&] { return model->Lines().size() >= 3; }));
        model->CountTyped(2);
        // Leaves this read waiting behind the running one. No posted call is run before callOff,
        // so it is still waiting when it is called off.
        model->ReadLastClick();
        callOff();
        Settle();
        // Had the waiting read run, its records would stand at the end in place of this line.
        EXPECT_EQ(model->Lines().back(), "Was interrupted") << "no read after it";
        EXPECT_FALSE(View().reading);
        EXPECT_EQ(UnitSources(), 3);
    }
    model->ReadFromStartClick(true);
    EXPECT_FALSE(View().reading) << "after a stop request nothing new starts";
}

TEST_F(LoggerWindowModelTest, TheResetAsksFirstAndTheSaveWritesCrLfLines)
{
    StartUnit(Ticking(), TenRecords());
    StartModel();
    ConnectTo("127.0.0.1");
    // The face's answer is still false, so this reset is asked about and declined.
    model->ResetClick();
    Settle();
    EXPECT_EQ(face.asked, std::vector<std::string>{LoggerWindowModel::ResetQuestion});
    EXPECT_EQ(View().panel.counter, "10") << "No: nothing was reset";
    face.answerYes = true;
    model->ResetClick();
    Settle();
    EXPECT_EQ(View().panel.counter, "0");

    face.savePath = "log.csv";
    model->SaveViewClick();
    // Nothing has been read since the connect, so the view holds a single empty line, and saving
    // it gives just the line end.
    EXPECT_EQ(face.written["log.csv"], "\r\n") << "the view's one empty line";
    face.savePath = "/nonexistent/log.csv";
    model->SaveViewClick();
    EXPECT_EQ(face.errors, std::vector<std::string>{"Cannot create file /nonexistent/log.csv"});
}

}  // namespace
