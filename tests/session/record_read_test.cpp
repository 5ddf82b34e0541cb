// Reading runs of records from a simulated unit.

#include <gtest/gtest.h>

#include <functional>

#include "logger/session/record_read.h"
#include "logger/session/status_panel.h"
#include "common/zone_time.h"
#include "tests/support/unit_fixture.h"

namespace {

class TestHooks : public ReadHooks {
public:
    void ReadStarting() override
    {
        if (onStarting)
            onStarting();
    }
    void AppendLine(const std::string& line) override { lines.push_back(line); }
    // Asked after every record: the rounds count the records.
    bool CommandsWaiting() override
    {
        ++eventRounds;
        if (onEvents)
            onEvents(eventRounds);
        return bool(waitingCommand);
    }
    void RunWaitingCommands() override
    {
        waitingCommand();
        waitingCommand = nullptr;
    }
    bool StillReading() override { return stillReading; }
    bool WithDate() override { return withDate; }

    std::vector<std::string> lines;
    int eventRounds = 0;
    bool stillReading = true;
    bool withDate = false;
    std::function<void(int)> onEvents;
    std::function<void()> onStarting;
    std::function<void()> waitingCommand;  // runs once, between two records
};

class RecordReadTest : public UnitFixture {
protected:
    // Ten records, oldest first: commands 1..10 at ticks 100, 200, ...; the
    // record with command 4 is kind 1 and the one with command 6 has command 0.
    void StartTenRecords(std::uint8_t sources = 0x03)
    {
        std::vector<SimRecord> script;
        for (int i = 1; i <= 10; ++i) {
            SimRecord r = Record(2, std::uint8_t(i), std::uint32_t(i * 100), {std::uint8_t(i)}, {});
            if (i == 4)
                r.kind = 1;
            if (i == 6)
                r.command = 0;
            script.push_back(r);
        }
        UnitLogSettings settings = Quiet();
        settings.sources = sources;
        settings.tickPeriod = 1;
        StartUnit(settings, script);
        Connect();
        session.tickPeriod = 1;
    }

    // The sources bytes of every ControlSetSources the unit received.
    std::vector<int> SourcesSent()
    {
        std::vector<int> sent;
        for (const ReceivedRequest& r : unit->Requests())
            if (r.command == LogControlCommand && r.payload.size() == 2 && r.payload[0] == ControlSetSources)
                sent.push_back(r.payload[1]);
        return sent;
    }

    TestHooks hooks;
};

TEST_F(RecordReadTest, ReadsFromStartTowardTheNewest)
{
    StartTenRecords(0x03);
    hooks.onEvents = [&](int) { EXPECT_EQ(UnitSources(), 0) << "logging is off during the read"; };
    const ReadOutcome out = session.Read(hooks, 7, 5);
    EXPECT_EQ(out.end, ReadEnd::CountReached);
    const std::vector<std::string> expected = {"Cmd,adr,Time(ms),n-Write,n-Read", "5,1,500,1,0,5", "zero cmd",
                                               "7,1,700,1,0,7", "8,1,800,1,0,8"};
    EXPECT_EQ(hooks.lines, expected) << "the kind 1 record counts but gives no line";
    EXPECT_EQ(SourcesSent(), (std::vector<int>{0, 3}));
    EXPECT_EQ(UnitSources(), 3);
}

TEST_F(RecordReadTest, StartAboveAvailableIsClampedAndTheEndIsReported)
{
    StartTenRecords(0x02);
    const ReadOutcome out = session.Read(hooks, -5, 100);  // negative reads as a large unsigned number
    EXPECT_EQ(out.end, ReadEnd::NoMoreRecords);
    ASSERT_EQ(hooks.lines.size(), 1 + 9 + 1u);
    EXPECT_EQ(hooks.lines[1], "1,1,100,1,0,1");
    EXPECT_EQ(hooks.lines.back(), "No more records");
    EXPECT_EQ(SourcesSent(), (std::vector<int>{0, 2}));
    EXPECT_EQ(ClampedStart(-1, 10), 10u);
    EXPECT_EQ(ClampedStart(3, 10), 3u);
}

TEST_F(RecordReadTest, CountZeroOrLessReadsOnlyTheHeader)
{
    StartTenRecords();
    hooks.withDate = true;
    EXPECT_EQ(session.Read(hooks, 5, 0).end, ReadEnd::CountReached);
    EXPECT_EQ(hooks.lines, std::vector<std::string>{"Cmd,adr,Time(ms),Date/time,n-Write,n-Read"});
    EXPECT_EQ(SourcesSent(), (std::vector<int>{0, 3}));
}

TEST_F(RecordReadTest, StoppingBetweenRecordsRestoresTheSources)
{
    StartTenRecords(0x85);  // bits the logger does not know go back too
    hooks.onEvents = [&](int round) { hooks.stillReading = round < 3; };
    EXPECT_EQ(session.Read(hooks, 10, 10).end, ReadEnd::Interrupted);
    const std::vector<std::string> expected = {"Cmd,adr,Time(ms),n-Write,n-Read", "1,1,100,1,0,1", "2,1,200,1,0,2",
                                               "Was interrupted"};
    EXPECT_EQ(hooks.lines, expected);
    EXPECT_EQ(UnitSources(), 0x85);
}

TEST_F(RecordReadTest, DayTimeTickedDuringAReadChangesOnlyLaterLines)
{
    StartTenRecords();
    hooks.onEvents = [&](int round) { hooks.withDate = round >= 2; };
    session.Read(hooks, 10, 3);
    ASSERT_EQ(hooks.lines.size(), 4u);
    EXPECT_EQ(hooks.lines[0], "Cmd,adr,Time(ms),n-Write,n-Read") << "the header stays as written";
    EXPECT_EQ(hooks.lines[1], "1,1,100,1,0,1");
    EXPECT_NE(hooks.lines[2].find("/"), std::string::npos) << hooks.lines[2];
    EXPECT_NE(hooks.lines[3].find("/"), std::string::npos) << hooks.lines[3];
}

TEST_F(RecordReadTest, HandlersRunBetweenRecordsDoNotDisturbTheRecord)
{
    StartTenRecords();
    // A status refresh waits for a record, then runs with no reply of the
    // read's in flight and overwrites the session's buffer.
    int refreshes = 0;
    hooks.onEvents = [&](int round) {
        if (round == 1)
            hooks.waitingCommand = [&] {
                EXPECT_EQ(link.PipelinedInFlight(), 0);
                ASSERT_EQ(SendStatus(link, CommandBuffer), StatusBlockLength);
                ++refreshes;
            };
    };
    session.Read(hooks, 3, 3);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(hooks.lines, (std::vector<std::string>{"Cmd,adr,Time(ms),n-Write,n-Read", "8,1,800,1,0,8",
                                                     "9,1,900,1,0,9", "10,1,1000,1,0,10"}));
}

// One request at a time, a read the link fails (a close, a reset, a reply
// lost) takes up again on a new connection and gives every line; a read
// the unit refuses ends its lines with one that says so, keeps every line
// before it in order, and gives the unit its logging back.
TEST_F(RecordReadTest, OneAtATimeALinkFailureTakesUpAgainAndARefusalStops)
{
    // Requests: status (1), logging off (2), read pointer (3), records from 4 on.
    session.pipelinedReads = false;
    std::vector<std::string> all;
    for (int i = 1; i <= 10; ++i)
        all.push_back(std::to_string(i) + ",1," + std::to_string(i * 100) + ",1,0," + std::to_string(i));
    const struct {
        const char* what;
        FaultPlan faults;
        ReadEnd end;
        std::vector<std::string> lines;
        int renewals;
    } rows[] = {
        {"the unit closes the connection", Fault(FaultMode::Close, 6, 1), ReadEnd::CountReached, all, 1},
        {"the unit resets the connection", Fault(FaultMode::Reset, 6, 1), ReadEnd::CountReached, all, 1},
        {"a reply lost", Fault(FaultMode::Silent, 6, 1), ReadEnd::CountReached, all, 1},
        {"the read pointer's reply lost", Fault(FaultMode::Silent, 3, 1), ReadEnd::CountReached, all, 1},
        {"the first record refused", Fault(FaultMode::Exception, 4, 1), ReadEnd::RecordFailed,
         {"Read stopped after 0 of 10 records: the unit answers but refuses: exception 4 (server device failure)"}, 0},
        {"the read pointer refused", Fault(FaultMode::Exception, 3, 1), ReadEnd::PointerFailed, {}, 0},
    };
    for (const auto& row : rows) {
        hooks.lines.clear();
        std::vector<SimRecord> script;
        for (int i = 1; i <= 10; ++i)
            script.push_back(Record(2, std::uint8_t(i), std::uint32_t(i * 100), {std::uint8_t(i)}));
        UnitLogSettings settings = Quiet();
        settings.tickPeriod = 1;
        StartUnit(settings, script, row.faults);
        Connect();
        session.tickPeriod = 1;
        bool started = false;
        hooks.onStarting = [&] { started = true; };
        const ReadOutcome out = session.Read(hooks, 10, 10);
        EXPECT_EQ(out.end, row.end) << row.what;
        EXPECT_EQ(out.renewals, row.renewals) << row.what;
        EXPECT_EQ(out.restoreResult, 0) << row.what;
        EXPECT_EQ(UnitSources(), 3) << row.what;
        EXPECT_EQ(started, row.end != ReadEnd::PointerFailed) << row.what << ": the view is cleared only for a read";
        std::vector<std::string> expected = row.lines;
        if (started)
            expected.insert(expected.begin(), "Cmd,adr,Time(ms),n-Write,n-Read");
        EXPECT_EQ(hooks.lines, expected) << row.what;
        EXPECT_EQ(ReadProblemText(out).empty(), row.end == ReadEnd::CountReached) << row.what;
        session.Disconnect();
        unit->Stop();
    }
}

TEST_F(RecordReadTest, ADroppedConnectionIsReportedWithTheFailedRestore)
{
    StartTenRecords();
    hooks.onEvents = [&](int round) {
        if (round == 2)
            session.Disconnect();
    };
    const ReadOutcome out = session.Read(hooks, 10, 10);
    EXPECT_EQ(out.end, ReadEnd::RecordFailed);
    EXPECT_EQ(hooks.lines.back(), "Read stopped after 2 of 10 records: the unit could not be reached within 1 s");
    EXPECT_LT(out.restoreResult, 0);
    EXPECT_EQ(ReadProblemText(out),
              "next record failed: the unit could not be reached within 1 s; restoring the logging sources failed: "
              "the unit could not be reached within 1 s; the unit may not be logging");
}

TEST_F(RecordReadTest, AFailedStatusSendsNothingMore)
{
    EXPECT_EQ(session.Read(hooks, 1, 1).end, ReadEnd::StatusFailed) << "not connected";
    EXPECT_TRUE(hooks.lines.empty());
}

// However switching logging off fails, the sources go back: the unit may
// have switched off with only its reply lost. A restore that fails too is
// reported.
TEST_F(RecordReadTest, AFailedLoggingOffIsRestoredAllTheSame)
{
    const struct {
        const char* what;
        FaultPlan faults;
        int sourcesAfter;
        bool restoreFails;
    } rows[] = {
        {"refused with an exception", Fault(FaultMode::Exception, 2, 1), 3, false},
        {"switched off, reply lost", Fault(FaultMode::Silent, 2, 1), 3, false},
        {"both replies lost: the restore is reported as failed", Fault(FaultMode::Silent, 2, 2), 3, true},
    };
    for (const auto& row : rows) {
        session = UnitSession();  // each row's snapshot is its own
        hooks.lines.clear();
        StartUnit(Quiet(), {Record(2, 9, 1)}, row.faults);
        Connect();
        const ReadOutcome out = session.Read(hooks, 1, 1);
        EXPECT_EQ(out.end, ReadEnd::SourcesOffFailed) << row.what;
        EXPECT_EQ(out.restoreResult < 0, row.restoreFails) << row.what;
        EXPECT_GT(session.snapshot.time, DayZeroInstantMs) << "the PC clock is read after the command, whatever its outcome";
        EXPECT_TRUE(hooks.lines.empty()) << row.what;
        const auto requests = unit->Requests();
        ASSERT_EQ(requests.size(), 3u) << row.what << ": status, logging off, restore";
        EXPECT_EQ(requests[2].payload, (std::vector<std::uint8_t>{ControlSetSources, 3})) << row.what;
        EXPECT_EQ(UnitSources(), row.sourcesAfter) << row.what;
        session.Disconnect();
        unit->Stop();
    }
}

TEST_F(RecordReadTest, SnapshotIsTakenFromTheStatus)
{
    UnitLogSettings settings = Quiet();
    settings.startTicks = 123456;
    StartUnit(settings, {Record(2, 9, 1)});
    Connect();
    const std::int64_t before = InstantNow();
    session.Read(hooks, 1, 1);
    EXPECT_GE(session.snapshot.ticks, 123456u);
    EXPECT_LT(session.snapshot.ticks, 123456u + 1000);
    EXPECT_GE(session.snapshot.time, before);
}

// A pipelined read gives, line for line, what a read one request at a time
// of a well-behaved unit holding the same records gives, whatever the unit
// does to the requests in flight, and the unit logs again afterwards.
TEST_F(RecordReadTest, PipelinedReadsGiveTheLinesOfAReadOneAtATime)
{
    // A hundred records, some of kind 0 or 1 (counted, not shown); a read
    // of 120 from the oldest runs into the end.
    std::vector<SimRecord> script;
    for (int i = 1; i <= 100; ++i)
        script.push_back(Record(i % 7 == 0 ? 1 : i % 11 == 0 ? 0 : 2, std::uint8_t(i), std::uint32_t(i * 10),
                                {std::uint8_t(i)}, {std::uint8_t(255 - i)}));
    UnitLogSettings settings = Quiet();
    settings.tickPeriod = 1;
    auto read = [&](bool pipelined, FaultPlan faults, int* mostInFlight) {
        session = UnitSession();
        session.pipelinedReads = pipelined;
        StartUnit(settings, script, faults);
        Connect();
        session.tickPeriod = 1;
        TestHooks reader;
        reader.onEvents = [&](int) { *mostInFlight = std::max(*mostInFlight, link.PipelinedInFlight()); };
        const ReadOutcome out = session.Read(reader, 100, 120);
        EXPECT_EQ(out.end, ReadEnd::NoMoreRecords);
        EXPECT_EQ(out.done, 100);
        EXPECT_EQ(out.restoreResult, 0);
        EXPECT_EQ(UnitSources(), 3) << "logging given back";
        session.Disconnect();
        unit->Stop();
        return reader.lines;
    };
    int unused = 0;
    const std::vector<std::string> oneAtATime = read(false, {}, &unused);
    ASSERT_EQ(oneAtATime.size(), 1u + 100 - 14 - 8 + 1) << "header, shown records, end";

    // Requests: the probe's two status (1, 2), status (3), logging off (4),
    // read pointer (5), records from 6 on.
    FaultPlan split = Fault(FaultMode::Split, 6);
    split.splitPauseMs = 1;
    const struct {
        const char* what;
        FaultPlan faults;
        bool pipelines;  // more than one request was in flight at a time
    } rows[] = {
        {"in order", {}, true},
        {"one request per receive", Fault(FaultMode::OnePerReceive), false},
        {"silent at a request in flight", Fault(FaultMode::Silent, 40, 1), true},
        {"closing at a request in flight", Fault(FaultMode::Close, 40, 1), true},
        {"a reply 300 ms late", Fault(FaultMode::Delay, 40, 1, 300), true},
        {"replies split across segments", split, true},
        {"a reply cut short in flight", Fault(FaultMode::Short, 40, 1), true},
        {"a reply claiming more than it holds in flight", Fault(FaultMode::Overlong, 40, 1), true},
        {"junk for a reply in flight", Fault(FaultMode::Garbage, 40, 1), true},
    };
    for (const auto& row : rows) {
        int mostInFlight = 0;
        EXPECT_EQ(read(true, row.faults, &mostInFlight), oneAtATime) << row.what;
        EXPECT_EQ(mostInFlight > 1, row.pipelines) << row.what << ": " << mostInFlight << " in flight at most";
    }

    // A status refresh waiting between records goes out once the replies in
    // flight are in; one of them lost on the way makes the read go on one
    // at a time.
    int refreshes = 0;
    TestHooks reader;
    auto refresh = [&](int round) {
        if (round % 5 == 0)
            reader.waitingCommand = [&] { refreshes += ReadUnitStatus(session) ? 1 : 0; };
    };
    for (const FaultPlan& faults : {FaultPlan{}, Fault(FaultMode::Silent, 40, 1)}) {
        session = UnitSession();
        StartUnit(settings, script, faults);
        Connect();
        session.tickPeriod = 1;
        reader.lines.clear();
        reader.onEvents = refresh;
        const ReadOutcome out = session.Read(reader, 100, 120);
        EXPECT_EQ(reader.lines, oneAtATime) << "with a fault: " << (faults.mode != FaultMode::None);
        EXPECT_EQ(out.restoreResult, 0);
        EXPECT_EQ(UnitSources(), 3);
        session.Disconnect();
        unit->Stop();
    }
    // Refreshes asked for while replies are still in flight go out together.
    EXPECT_GT(refreshes, 10) << "the refreshes went between the records";
}

}  // namespace
