// Reads whose link fails after the probe: whatever the unit does to a
// request in flight, a read shows the lines of a read one request at a time
// of a well-behaved unit, or a correct beginning of them and a line that
// says why it stopped; and the unit logs again afterwards.

#include <gtest/gtest.h>

#include <functional>

#include "common/byte_order.h"
#include "logger/session/record_read.h"
#include "logger/session/status_panel.h"
#include "tests/support/unit_fixture.h"

namespace {

constexpr int Held = 60;  // records the unit holds

// Records 1..60, oldest first; every 7th is kind 1 and every 11th kind 0:
// counted, never shown, yet compared when a read takes up again.
std::vector<SimRecord> Script()
{
    std::vector<SimRecord> script;
    for (int i = 1; i <= Held; ++i)
        script.push_back(Record(i % 7 == 0 ? 1 : i % 11 == 0 ? 0 : 2, std::uint8_t(i), std::uint32_t(i * 10),
                                {std::uint8_t(i)}, {std::uint8_t(255 - i)}));
    return script;
}

// Shown records among the first `received`.
int ShownAmongFirst(int received)
{
    int shown = 0;
    for (int i = 1; i <= received; ++i)
        shown += (i % 7 != 0 && i % 11 != 0) ? 1 : 0;
    return shown;
}

class RenewalHooks : public ReadHooks {
public:
    void AppendLine(const std::string& line) override { lines.push_back(line); }
    bool CommandsWaiting() override { return bool(onEvents); }
    void RunWaitingCommands() override { onEvents(); }
    bool StillReading() override { return true; }
    bool WithDate() override { return false; }
    void ConnectionRenewed(std::int32_t atRecord) override { renewedAt.push_back(atRecord); }

    std::vector<std::string> lines;
    std::vector<std::int32_t> renewedAt;
    std::function<void()> onEvents;  // a command run between any two records
};

struct Reading {
    std::vector<std::string> lines;
    ReadOutcome outcome;
    std::vector<std::int32_t> renewedAt;
    int sourcesAfter = 0;
    int nextRecordRequests = 0;
    std::vector<std::uint32_t> pointerIndexes;  // of every set read pointer sent
};

// Requests of a pipelined read on a fresh connection: the probe's two
// status (1, 2), status (3), logging off (4), read pointer (5); record k's
// request is 5 + k.
constexpr int PipelinedRecordRequest(int k)
{
    return 5 + k;
}

class ReadRenewalTest : public UnitFixture {
protected:
    Reading Read(std::int32_t start, std::int32_t count, FaultPlan faults = {}, UnitLogSettings settings = Quiet(),
                 bool pipelined = true, const std::function<void()>& between = {})
    {
        session = UnitSession();
        session.pipelinedReads = pipelined;
        settings.tickPeriod = 1;
        StartUnit(settings, Script(), faults);
        Connect();
        session.tickPeriod = 1;
        RenewalHooks hooks;
        hooks.onEvents = between;
        Reading r;
        r.outcome = session.Read(hooks, start, count);
        r.lines = hooks.lines;
        r.renewedAt = hooks.renewedAt;
        r.sourcesAfter = UnitSources();
        for (const ReceivedRequest& request : unit->Requests()) {
            if (request.command != LogQueryCommand || request.payload.empty())
                continue;
            if (request.payload[0] == QueryNextRecord)
                ++r.nextRecordRequests;
            if (request.payload[0] == QuerySetReadPointer && request.payload.size() == 5)
                r.pointerIndexes.push_back(GetLe32(request.payload.data() + 1));
        }
        session.Disconnect();
        unit->Stop();
        return r;
    }

    // The lines of a read one request at a time of the well-behaved unit.
    std::vector<std::string> OneAtATime(std::int32_t start, std::int32_t count, UnitLogSettings settings = Quiet())
    {
        return Read(start, count, {}, settings, false).lines;
    }

    static std::string StoppedWith(int done, const std::string& reason)
    {
        return "Read stopped after " + std::to_string(done) + " of " + std::to_string(Held + 10) +
               " records: " + reason;
    }

    static std::vector<std::string> Prefix(const std::vector<std::string>& lines, int received)
    {
        return {lines.begin(), lines.begin() + 1 + ShownAmongFirst(received)};
    }
};

struct FaultRow {
    const char* name;
    FaultMode mode;
    bool refusal;  // an answer of the unit: the read stops there
};

class ReadFaultTest : public ReadRenewalTest, public ::testing::WithParamInterface<FaultRow> {};

// Each fault early, in the middle and late, against a unit that runs each
// connection's requests as they come and against one that serves each
// connection on its own (requests still running after the read gave the
// connection up).
TEST_P(ReadFaultTest, LinesAreThoseOfAReadOneAtATimeOrAnHonestStop)
{
    const FaultRow& row = GetParam();
    const std::vector<std::string> reference = OneAtATime(Held, Held + 10);
    ASSERT_EQ(reference.back(), "No more records");
    for (const int k : {3, 30, 59})
        for (const bool parallel : {false, true}) {
            const std::string what = std::string(row.name) + " at record " + std::to_string(k) +
                                     (parallel ? ", connections served in parallel" : "");
            FaultPlan faults = Fault(row.mode, PipelinedRecordRequest(k), 1);
            faults.serveParallel = parallel;
            const Reading r = Read(Held, Held + 10, faults);
            EXPECT_EQ(r.sourcesAfter, 3) << what << ": logging given back";
            EXPECT_EQ(r.outcome.restoreResult, 0) << what;
            if (row.refusal) {
                std::vector<std::string> expected = Prefix(reference, k - 1);
                expected.push_back("Read stopped after " + std::to_string(k - 1) +
                                   " of 70 records: the unit answers but refuses: exception 4 (server device failure)");
                EXPECT_EQ(r.lines, expected) << what;
                EXPECT_EQ(r.outcome.end, ReadEnd::RecordFailed) << what;
                EXPECT_TRUE(r.renewedAt.empty()) << what;
                continue;
            }
            EXPECT_EQ(r.lines, reference) << what;
            EXPECT_EQ(r.outcome.end, ReadEnd::NoMoreRecords) << what;
            // A reply counts once the next one begins, and a reset takes the
            // replies not yet read with it: the read may take up again at an
            // earlier record, never a later one.
            ASSERT_EQ(r.renewedAt.size(), 1u) << what;
            EXPECT_GE(r.renewedAt[0], 1) << what;
            EXPECT_LE(r.renewedAt[0], k) << what;
            EXPECT_EQ(r.outcome.renewals, 1) << what;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ReadFaultTest,
    ::testing::Values(FaultRow{"close", FaultMode::Close, false}, FaultRow{"reset", FaultMode::Reset, false},
                      FaultRow{"silent", FaultMode::Silent, false}, FaultRow{"late_1500ms", FaultMode::Delay, false},
                      FaultRow{"out_of_order", FaultMode::OutOfOrder, false},
                      FaultRow{"duplicate", FaultMode::Duplicate, false},
                      FaultRow{"wrong_id", FaultMode::WrongId, false},
                      FaultRow{"short_consistent", FaultMode::ShortConsistent, false},
                      FaultRow{"overlong", FaultMode::Overlong, false},
                      FaultRow{"overlong_consistent", FaultMode::OverlongConsistent, false},
                      FaultRow{"trailing_bytes", FaultMode::Trailing, false},
                      FaultRow{"garbage", FaultMode::Garbage, false},
                      FaultRow{"exception", FaultMode::Exception, true}),
    [](const ::testing::TestParamInfo<FaultRow>& row) { return std::string(row.param.name); });

// A unit whose status counts more records than it holds reads a too-large
// index as its oldest record: after a new connection the record before the
// first unread is another one, and the read stops instead of repeating.
TEST_F(ReadRenewalTest, AUnitThatMovedItsPointerElsewhereStopsTheRead)
{
    UnitLogSettings clamping = Quiet();
    clamping.availableExtra = 40;
    const std::vector<std::string> reference = OneAtATime(100, 100, clamping);
    FaultPlan faults = Fault(FaultMode::Close, PipelinedRecordRequest(20), 1);
    for (const bool parallel : {false, true}) {
        faults.serveParallel = parallel;
        const Reading r = Read(100, 100, faults, clamping);
        EXPECT_EQ(r.outcome.end, ReadEnd::LogMoved);
        const int done = r.outcome.done;
        EXPECT_GE(done, 1);
        EXPECT_LE(done, 19);
        std::vector<std::string> expected = Prefix(reference, done);
        expected.push_back(LogMovedLine(done, 100));
        EXPECT_EQ(r.lines, expected);
        EXPECT_EQ(ReadProblemText(r.outcome), "read stopped: the unit's log moved while the read was cut off");
        EXPECT_EQ(r.sourcesAfter, 3);
    }
}

// Taking up again at the very end never sends index 0, which some units
// read as the newest record: the read goes back one record and meets the
// unit's own end of records.
TEST_F(ReadRenewalTest, TakingUpAtTheEndNeverAsksForIndexZero)
{
    UnitLogSettings zeroIsNewest = Quiet();
    zeroIsNewest.zeroIsNewest = true;
    const std::vector<std::string> reference = OneAtATime(Held, Held + 10, zeroIsNewest);
    for (const FaultMode mode : {FaultMode::Close, FaultMode::Silent}) {
        const Reading r = Read(Held, Held + 10, Fault(mode, PipelinedRecordRequest(Held + 1), 1), zeroIsNewest);
        EXPECT_EQ(r.lines, reference);
        EXPECT_EQ(r.renewedAt.size(), 1u);
        for (const std::uint32_t index : r.pointerIndexes)
            EXPECT_NE(index, 0u);
    }
    // Asked for from index 0, such a unit gives more records than its
    // status promised: the read takes them one at a time, as a read one at
    // a time does, without renewing anything.
    const Reading fromZero = Read(0, 4, {}, zeroIsNewest);
    EXPECT_EQ(fromZero.lines, OneAtATime(0, 4, zeroIsNewest));
    EXPECT_EQ(fromZero.lines.size(), 3u) << "the header, the newest record, the end";
    EXPECT_TRUE(fromZero.renewedAt.empty());
    EXPECT_EQ(fromZero.outcome.end, ReadEnd::NoMoreRecords);
}

// A read asks for no record that a read one request at a time would not:
// the records the status promises, and the end when more are wanted.
TEST_F(ReadRenewalTest, NoMoreRequestsThanAReadOneAtATime)
{
    const struct {
        std::int32_t start, count;
        int requests;
    } rows[] = {{5, 10, 6}, {5, 3, 3}, {Held, Held, Held}, {Held, Held + 10, Held + 1}, {0, 4, 1}};
    for (const auto& row : rows)
        for (const bool pipelined : {true, false}) {
            const Reading r = Read(row.start, row.count, {}, Quiet(), pipelined);
            EXPECT_EQ(r.nextRecordRequests, row.requests)
                << "read " << row.start << " " << row.count << (pipelined ? ", pipelined" : "");
        }
}

// A status refresh between records that loses the connection, while the
// unit's pointer moves (another client, a restart): the read's next request
// would go out on a new connection, so the read sets its position there
// and proves it, as after a failure of its own, instead of reading on from
// wherever the pointer stands.
TEST_F(ReadRenewalTest, AConnectionLostByAnotherCommandIsProvedLikeTheReadsOwn)
{
    const std::vector<std::string> reference = OneAtATime(Held, Held + 10);
    int round = 0;
    auto refresh = [&] {
        if (++round != 20)
            return;
        EXPECT_FALSE(ReadUnitStatus(session).has_value()) << "the unit closed the connection instead";
        unit->WithLog([](UnitLog& log, std::uint64_t) { log.SetReadPointer(5); });
    };
    // One at a time: status (1), logging off (2), read pointer (3), record
    // k (3 + k); the refresh after record 20 is request 24.
    const Reading r = Read(Held, Held + 10, Fault(FaultMode::Close, 24, 1), Quiet(), false, refresh);
    EXPECT_EQ(r.lines, reference);
    EXPECT_EQ(r.renewedAt, std::vector<std::int32_t>{21});
    EXPECT_EQ(r.sourcesAfter, 3);
}

// A unit that fails every connection from some record on is given up on:
// one new connection at a position, and the read says why it stopped.
TEST_F(ReadRenewalTest, AUnitThatFailsEveryConnectionIsGivenUpOn)
{
    for (const bool pipelined : {true, false}) {
        const int first = pipelined ? PipelinedRecordRequest(10) : 3 + 10;
        const Reading r = Read(Held, Held, Fault(FaultMode::Close, first), Quiet(), pipelined);
        EXPECT_EQ(r.outcome.end, ReadEnd::RecordFailed);
        EXPECT_EQ(r.renewedAt.size(), 0u) << "no position was proved";
        EXPECT_EQ(r.outcome.renewals, 1);
        ASSERT_FALSE(r.lines.empty());
        EXPECT_NE(r.lines.back().find("(given up after renewing the connection once)"), std::string::npos)
            << r.lines.back();
        EXPECT_NE(ReadProblemText(r.outcome).find("the unit may not be logging"), std::string::npos)
            << "the restore could not go out either";
    }
}

// Three new connections a read at most, also at different records: a link
// that keeps failing ends the read with the reason.
TEST_F(ReadRenewalTest, AReadRenewsItsConnectionThreeTimesAtMost)
{
    const std::vector<std::string> reference = OneAtATime(Held, Held + 10);
    // One at a time: record k is request 3 + k until the first renewal; a
    // close every 10th request from record 5 on falls on a new record each
    // time (a renewal adds two requests).
    FaultPlan closes = Fault(FaultMode::Close, 3 + 5, 31);
    closes.every = 10;
    const Reading r = Read(Held, Held + 10, closes, Quiet(), false);
    ASSERT_EQ(r.renewedAt.size(), 3u);
    EXPECT_LT(r.renewedAt[0], r.renewedAt[1]);
    EXPECT_LT(r.renewedAt[1], r.renewedAt[2]);
    EXPECT_EQ(r.outcome.end, ReadEnd::RecordFailed);
    EXPECT_EQ(r.outcome.renewals, 3);
    const int done = r.outcome.done;
    EXPECT_GT(done, r.renewedAt[2]);
    std::vector<std::string> expected = Prefix(reference, done);
    expected.push_back(
        StoppedWith(done, "the unit closed the connection (given up after renewing the connection 3 times)"));
    EXPECT_EQ(r.lines, expected);
    EXPECT_EQ(r.sourcesAfter, 3);
}

}  // namespace
