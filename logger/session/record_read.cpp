#include "logger/session/record_read.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/zone_time.h"
#include "logger/session/command_set.h"
#include "logger/session/link_result_text.h"
#include "logger/session/unit_link.h"
#include "logger/session/record_format.h"
#include "logger/session/status_panel.h"
#include "logger/session/unit_session.h"

std::uint32_t ClampedStart(std::int32_t start, std::uint32_t availableRecords)
{
    const auto wanted = std::uint32_t(start);
    return wanted > availableRecords ? availableRecords : wanted;
}

namespace {

std::string StoppedLine(std::int32_t done, std::int32_t count, const std::string& reason)
{
    return "Read stopped after " + std::to_string(done) + " of " + std::to_string(count) + " records: " + reason;
}

}  // namespace

std::string ReadStoppedLine(std::int32_t done, std::int32_t count, int result, std::uint8_t failureDetail,
                            const LinkPeer& peer)
{
    return StoppedLine(done, count, LinkResultText(result, failureDetail, peer));
}

std::string LogMovedLine(std::int32_t done, std::int32_t count)
{
    return StoppedLine(done, count, LogMovedText);
}

std::string RenewedText(std::int32_t atRecord)
{
    return "the connection was renewed at record " + std::to_string(atRecord) + "; positions verified";
}

namespace {

// " (given up after renewing the connection twice)"
std::string GivenUpText(int renewals)
{
    if (renewals == 0)
        return "";
    const std::string times = renewals == 1 ? "once" : renewals == 2 ? "twice" : std::to_string(renewals) + " times";
    return " (given up after renewing the connection " + times + ")";
}

}  // namespace

std::string ReadProblemText(const ReadOutcome& outcome)
{
    std::string text;
    const LinkResult failed{outcome.result, outcome.failureDetail, outcome.peer};
    switch (outcome.end) {
    case ReadEnd::StatusFailed: text = StatusProblemText(failed); break;
    case ReadEnd::SourcesOffFailed: text = StepFailedText("logging off", failed); break;
    case ReadEnd::PointerFailed: text = StepFailedText("set read pointer", failed); break;
    case ReadEnd::RecordFailed:
        text = StepFailedText("next record", failed) +
               GivenUpText(outcome.renewalsUsedUp ? outcome.renewals : 0);
        break;
    case ReadEnd::LogMoved: text = std::string("read stopped: ") + LogMovedText; break;
    case ReadEnd::CountReached:
    case ReadEnd::NoMoreRecords:
    case ReadEnd::Interrupted: break;
    }
    const std::string restore = RestoreProblemText(outcome);
    if (!text.empty() && !restore.empty())
        text += "; ";
    return text + restore;
}

std::string RestoreFailedText(const ReadOutcome& outcome)
{
    if (outcome.restoreResult >= 0)
        return {};
    return StepFailedText("restoring the logging sources", outcome.restoreResult, outcome.restoreFailureDetail,
                          outcome.peer);
}

std::string RestoreProblemText(const ReadOutcome& outcome)
{
    const std::string failed = RestoreFailedText(outcome);
    return failed.empty() ? failed : failed + "; " + MayNotBeLoggingText;
}

namespace {

// Failures of the link rather than answers of the unit: the replies were
// lost with the connection, came out of order, or cannot be told apart on
// the stream any more (a reply cut short or overlong, bytes that are no
// reply). The read can take up again on a new connection after them. An
// exception or a record too short for its head is the unit's answer.
bool LinkFault(int result)
{
    return result == LinkErrReplyWait || result == LinkErrClosed || result == LinkErrShortReply ||
           result == LinkErrOutOfOrder || result == LinkErrSendWait || result == LinkErrSend ||
           result == LinkErrNotAReply || result == LinkErrMisframed;
}

// Takes in the replies still in flight, unread: nothing of them may pass for
// a later command's.
void DrainPipeline(UnitLink& link)
{
    std::uint8_t unread[CommandBufferSize];
    for (int left = link.PipelinedInFlight(); left > 0; --left)
        (void)TakeNextRecord(link, unread);
}

// One read's records, from the read pointer set at `start` on. Commands that
// wait run between two records, once no reply is in flight.
class RecordLoop {
public:
    RecordLoop(UnitSession& session, ReadHooks& hooks, std::uint32_t start, std::int32_t count, bool pipelined)
        : session_(session), link_(session.link), hooks_(hooks), start_(start), count_(count), pipelined_(pipelined),
          ended_(link_.ConnectionsEnded())
    {
        // A read one at a time asks for the records the status promises, and
        // once more for the end when more are wanted than there are.
        requestLimit_ = std::min<std::int64_t>(count, start) + (std::int64_t(count) > std::int64_t(start) ? 1 : 0);
    }

    ReadOutcome Run()
    {
        while (received_ < count_) {
            if (pausing_ && link_.PipelinedInFlight() == 0) {
                hooks_.RunWaitingCommands();
                pausing_ = false;
            }
            // A command sent between records (the window's refresh) gave the
            // connection up: the next request would go out on a new one
            // with nothing proved. The replies already taken stand.
            if (link_.ConnectionsEnded() != ended_ && link_.PipelinedInFlight() == 0) {
                if (!Renew(LinkErrClosed))
                    return stop_;
                continue;
            }
            std::uint8_t record[CommandBufferSize];
            const int r = pipelined_ ? TakePipelined(record) : SendNextRecord(link_, record);
            if (LinkFault(r)) {
                if (!Renew(r))
                    return stop_;
                continue;
            }
            if (r < 0)
                return Failed(r, link_.LastFailureDetail());
            if (r <= 1)
                return Ended(ReadEnd::NoMoreRecords, r, "No more records");
            // Every byte of the last record received, kinds 0 and 1 too: a
            // new connection must bring it back the same.
            lastRecord_.assign(record, record + r);
            window_ = std::min(window_ + 1, MaxRequestsInFlight);
            if (hooks_.CommandsWaiting())
                pausing_ = true;  // no further request until they have run
            if (!hooks_.StillReading())
                return Ended(ReadEnd::Interrupted, 0, "Was interrupted");
            if (LogRecordView(record, r).shown())
                hooks_.AppendLine(
                    FormatRecord(record, r, hooks_.WithDate(), session_.tickPeriod, session_.snapshot.ticks,
                                 session_.snapshot.time));
            ++received_;
            hooks_.RecordRead(received_, count_);
        }
        return Outcome(ReadEnd::CountReached, 0);
    }

    // The read pointer's link failed before any record: a new connection,
    // the pointer set again, then the records.
    ReadOutcome RunAfter(int fault) { return Renew(fault) ? Run() : stop_; }

private:
    // Keeps up to window_ requests in flight, never more than a read one at
    // a time would send, and takes the oldest reply.
    int TakePipelined(std::uint8_t* record)
    {
        if (sent_ >= requestLimit_ && link_.PipelinedInFlight() == 0) {
            // A unit that has more records than its status promised: the
            // rest one at a time, as a read one at a time goes on.
            pipelined_ = false;
            return SendNextRecord(link_, record);
        }
        while (!pausing_ && sent_ < requestLimit_ && sent_ - received_ < window_ &&
               link_.ConnectionsEnded() == ended_ && SendNextRecordPipelined(link_) == 0)
            ++sent_;
        return TakeNextRecord(link_, record);
    }

    ReadOutcome Outcome(ReadEnd end, int result, std::uint8_t detail = 0) const
    {
        ReadOutcome outcome;
        outcome.end = end;
        outcome.result = result;
        outcome.done = received_;
        outcome.failureDetail = detail;
        outcome.renewals = renewals_;
        outcome.renewalsUsedUp = givenUp_;
        return outcome;
    }

    ReadOutcome Ended(ReadEnd end, int result, const std::string& line)
    {
        DrainPipeline(link_);  // before the restore, which may not wait for them
        hooks_.AppendLine(line);
        return Outcome(end, result);
    }

    ReadOutcome Failed(int result, std::uint8_t detail)
    {
        DrainPipeline(link_);
        hooks_.AppendLine(ReadStoppedLine(received_, count_, result, detail, link_.Peer()) +
                          GivenUpText(givenUp_ ? renewals_ : 0));
        return Outcome(ReadEnd::RecordFailed, result, detail);
    }

    // After a link failure: a new connection, the read pointer set one
    // record before the first not received, and that record compared with
    // the last one received. False, with stop_ set, when the read cannot go
    // on: the renewals are used up, or the unit's log moved.
    bool Renew(int fault)
    {
        const std::uint8_t faultDetail = link_.LastFailureDetail();
        if (renewals_ >= MaxRenewals || renewedAt_ == received_) {
            givenUp_ = true;
            stop_ = Failed(fault, faultDetail);
            return false;
        }
        ++renewals_;
        renewedAt_ = received_;
        pipelined_ = false;
        link_.StopPipelining();
        if (const int renewed = link_.RenewConnection(); renewed < 0)
            return Stop(renewed);
        if (std::uint32_t(received_) > start_)
            return LogMoved();  // more records came than the unit had: no position holds
        // Never index 0: a read that has received records goes back one,
        // so the overlap index is at least 1, and the unit's own end of
        // records ends the read as it does one at a time.
        const std::uint32_t index = received_ == 0 ? start_ : start_ - std::uint32_t(received_) + 1;
        const int pointer = SendSetReadPointer(link_, session_.buffer.data(), index);
        if (pointer < 0)
            return LinkFault(pointer) ? Renew(pointer) : Stop(pointer);
        if (received_ > 0) {
            std::uint8_t again[CommandBufferSize];
            const int r = SendNextRecord(link_, again);
            if (LinkFault(r))
                return Renew(r);
            if (r < 0)
                return Stop(r);
            if (std::size_t(r) != lastRecord_.size() || !std::equal(lastRecord_.begin(), lastRecord_.end(), again))
                return LogMoved();
        }
        ended_ = link_.ConnectionsEnded();
        hooks_.ConnectionRenewed(received_ + 1);
        return true;
    }

    bool LogMoved()
    {
        hooks_.AppendLine(LogMovedLine(received_, count_));
        stop_ = Outcome(ReadEnd::LogMoved, 0);
        return false;
    }

    bool Stop(int result)
    {
        stop_ = Failed(result, link_.LastFailureDetail());
        return false;
    }

    UnitSession& session_;
    UnitLink& link_;
    ReadHooks& hooks_;
    const std::uint32_t start_;
    const std::int32_t count_;
    bool pipelined_;
    int ended_;  // ConnectionsEnded on the connection the read's position holds on
    std::int64_t requestLimit_ = 0;
    std::int64_t sent_ = 0;      // pipelined requests sent
    std::int32_t received_ = 0;  // records received, shown or not
    int window_ = 2;             // requests in flight at most, growing while replies come
    std::vector<std::uint8_t> lastRecord_;
    int renewals_ = 0;
    std::int32_t renewedAt_ = -1;  // received_ at the last renewal
    bool givenUp_ = false;         // a link failure came with no renewal left
    bool pausing_ = false;         // commands wait: no request goes out until they have run
    ReadOutcome stop_;
};

}  // namespace

namespace {

ReadOutcome ReadFromUnit(UnitSession& session, ReadHooks& hooks, std::int32_t start, std::int32_t count)
{
    UnitLink& link = session.link;
    std::uint8_t* buffer = session.buffer.data();
    // First, while nothing of the read is under way: a unit that fails the
    // probe costs a second once, and a new connection.
    const bool pipelined = session.pipelinedReads && count > 1 && UnitTakesPipelinedRequests(link);
    LinkResult statusResult;
    const auto status = ReadUnitStatus(session, &statusResult);
    if (!status)
        return {ReadEnd::StatusFailed, statusResult.code, 0, 0, statusResult.detail};
    const std::uint8_t savedSources = status->logSources;
    session.snapshot.ticks = status->cpuTicks;

    const int offResult = SendSetSources(link, buffer, 0);
    const std::uint8_t offDetail = link.LastFailureDetail();
    session.snapshot.time = InstantNow();
    if (offResult < 0) {
        // Only the reply may have been lost, with the unit's logging off all
        // the same: the sources go back whatever the answer was.
        const int restored = SendSetSources(link, buffer, savedSources);
        return {ReadEnd::SourcesOffFailed, offResult, std::min(restored, 0), 0, offDetail, link.LastFailureDetail()};
    }

    // Records read from wherever the pointer happens to stand would pass for
    // the ones asked for.
    const std::uint32_t first = ClampedStart(start, status->availableRecords);
    const int pointerResult = SendSetReadPointer(link, buffer, first);
    // A refusal ends the read before it starts; a failure of the link (a
    // late reply, junk for one) is taken up on a new connection, as later.
    if (pointerResult < 0 && !LinkFault(pointerResult)) {
        const std::uint8_t pointerDetail = link.LastFailureDetail();
        const int restored = SendSetSources(link, buffer, savedSources);
        return {ReadEnd::PointerFailed, pointerResult, std::min(restored, 0), 0, pointerDetail,
                link.LastFailureDetail()};
    }
    hooks.ReadStarting();
    hooks.AppendLine(HeaderLine(hooks.WithDate()));

    RecordLoop records(session, hooks, first, count, pipelined);
    ReadOutcome outcome = pointerResult < 0 ? records.RunAfter(pointerResult) : records.Run();
    outcome.restoreResult = std::min(SendSetSources(link, buffer, savedSources), 0);
    outcome.restoreFailureDetail = link.LastFailureDetail();
    return outcome;
}

}  // namespace

ReadOutcome ReadRecords(UnitSession& session, ReadHooks& hooks, std::int32_t start, std::int32_t count)
{
    ReadOutcome outcome = ReadFromUnit(session, hooks, start, count);
    outcome.peer = session.link.Peer();
    return outcome;
}
