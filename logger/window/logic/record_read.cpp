#include "logger/window/logic/record_read.h"

#include <algorithm>
#include <cstring>

#include "common/zone_time.h"
#include "logger/link/command_set.h"
#include "logger/link/link_result_text.h"
#include "logger/link/unit_link.h"
#include "logger/window/logic/record_format.h"
#include "logger/window/logic/status_panel.h"
#include "logger/window/logic/window_state.h"

std::uint32_t ClampedStart(std::int32_t start, std::uint32_t availableRecords)
{
    const auto wanted = std::uint32_t(start);
    return wanted > availableRecords ? availableRecords : wanted;
}

std::string ReadStoppedLine(std::int32_t done, std::int32_t count, int result)
{
    return "Read stopped after " + std::to_string(done) + " of " + std::to_string(count) +
           " records: " + LinkResultText(result);
}

std::string ReadProblemText(const ReadOutcome& outcome)
{
    std::string text;
    const std::uint8_t code = outcome.failureDetail;
    switch (outcome.end) {
    case ReadEnd::StatusFailed: text = StatusProblemText(outcome.result, code); break;
    case ReadEnd::SourcesOffFailed: text = StepFailedText("logging off", outcome.result, code); break;
    case ReadEnd::PointerFailed: text = StepFailedText("set read pointer", outcome.result, code); break;
    case ReadEnd::RecordFailed: text = StepFailedText("next record", outcome.result, code); break;
    case ReadEnd::CountReached:
    case ReadEnd::NoMoreRecords:
    case ReadEnd::Interrupted: break;
    }
    if (outcome.restoreResult < 0) {
        if (!text.empty())
            text += "; ";
        text += StepFailedText("restoring the logging sources", outcome.restoreResult, outcome.restoreFailureDetail) +
                "; the unit may not be logging";
    }
    return text;
}

bool PipelinedReads = true;

namespace {

// The loop over the records from record `from` on, one request at a time;
// the sources are restored by the caller however it ends. Other handlers
// may run inside ProcessEvents, even disconnect, so UnitSocket is read again
// for every command.
ReadOutcome ReadLoop(ReadHooks& hooks, std::int32_t count, std::int32_t from = 0)
{
    for (std::int32_t i = from; i < count; ++i) {
        const int r = SendNextRecord(UnitSocket, CommandBuffer);
        if (r < 0) {
            hooks.AppendLine(ReadStoppedLine(i, count, r));
            return {ReadEnd::RecordFailed, r, 0, i, UnitLastFailureDetail()};
        }
        if (r <= 1) {
            hooks.AppendLine("No more records");
            return {ReadEnd::NoMoreRecords, r, 0, i};
        }
        // The record is kept apart: handlers run next may reuse CommandBuffer.
        std::uint8_t record[CommandBufferSize];
        std::memcpy(record, CommandBuffer, std::size_t(r));
        hooks.ProcessEvents();
        if (!hooks.StillReading()) {
            hooks.AppendLine("Was interrupted");
            return {ReadEnd::Interrupted, 0, 0, i};
        }
        if (LogRecordView(record, r).shown())
            hooks.AppendLine(
                FormatRecord(record, r, hooks.WithDate(), TickPeriod, SnapshotTicks, SnapshotTime));
        hooks.RecordRead(i + 1, count);
    }
    return {ReadEnd::CountReached, 0, 0, count > 0 ? count : 0};
}

// Failures after which the records from the first one not received are
// read again, on a new connection: the replies were lost with it, came out
// of order, or cannot be told apart on the stream any more (a reply cut
// short or overlong, bytes that are no reply).
bool LostOnTheWay(int result)
{
    return result == LinkErrReplyWait || result == LinkErrClosed || result == LinkErrShortReply ||
           result == LinkErrOutOfOrder || result == LinkErrSendWait || result == LinkErrSend ||
           result == LinkErrNotAReply;
}

// Takes in the replies still in flight, unread: nothing of them may pass for
// a later command's.
void DrainPipeline()
{
    std::uint8_t unread[CommandBufferSize];
    for (int left = UnitPipelinedInFlight(UnitSocket); left > 0; --left)
        (void)TakeNextRecord(UnitSocket, unread);
}

// The loop over the records with up to `window` requests in flight, growing
// to MaxRequestsInFlight while replies come. The lines and the outcome are
// those of ReadLoop.
ReadOutcome ReadPipelined(ReadHooks& hooks, std::uint32_t start, std::int32_t count)
{
    int window = 2;
    std::int32_t sent = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        while (sent < count && UnitPipelinedInFlight(UnitSocket) < window &&
               SendNextRecordPipelined(UnitSocket) == 0)
            ++sent;
        const int r = TakeNextRecord(UnitSocket, CommandBuffer);
        if (LostOnTheWay(r)) {
            DrainPipeline();
            UnitStopPipelining(UnitSocket);
            const int pointer = SendSetReadPointer(UnitSocket, CommandBuffer, start - std::uint32_t(i));
            if (pointer < 0) {
                hooks.AppendLine(ReadStoppedLine(i, count, pointer));
                return {ReadEnd::RecordFailed, pointer, 0, i, UnitLastFailureDetail()};
            }
            return ReadLoop(hooks, count, i);
        }
        if (r < 0) {
            const std::uint8_t detail = UnitLastFailureDetail();
            DrainPipeline();
            hooks.AppendLine(ReadStoppedLine(i, count, r));
            return {ReadEnd::RecordFailed, r, 0, i, detail};
        }
        if (r <= 1) {
            DrainPipeline();
            hooks.AppendLine("No more records");
            return {ReadEnd::NoMoreRecords, r, 0, i};
        }
        window = std::min(window + 1, MaxRequestsInFlight);
        std::uint8_t record[CommandBufferSize];
        std::memcpy(record, CommandBuffer, std::size_t(r));
        hooks.ProcessEvents();
        if (!hooks.StillReading()) {
            DrainPipeline();  // before the restore, which may not wait for them
            hooks.AppendLine("Was interrupted");
            return {ReadEnd::Interrupted, 0, 0, i};
        }
        if (LogRecordView(record, r).shown())
            hooks.AppendLine(FormatRecord(record, r, hooks.WithDate(), TickPeriod, SnapshotTicks, SnapshotTime));
        hooks.RecordRead(i + 1, count);
    }
    return {ReadEnd::CountReached, 0, 0, count > 0 ? count : 0};
}

}  // namespace

ReadOutcome ReadRecords(ReadHooks& hooks, std::int32_t start, std::int32_t count)
{
    // First, while nothing of the read is under way: a unit that fails the
    // probe costs a second once, and a new connection.
    // A read started from inside another's events goes one request at a
    // time: the replies in flight are the other read's.
    const bool pipelined = PipelinedReads && count > 1 && UnitPipelinedInFlight(UnitSocket) == 0 &&
                           UnitTakesPipelinedRequests(UnitSocket);
    int statusResult = 0;
    const auto status = ReadUnitStatus(&statusResult);
    if (!status)
        return {ReadEnd::StatusFailed, statusResult, 0, 0, UnitLastFailureDetail()};
    const std::uint8_t savedSources = status->logSources;
    SnapshotTicks = status->cpuTicks;

    const int offResult = SendSetSources(UnitSocket, CommandBuffer, 0);
    const std::uint8_t offDetail = UnitLastFailureDetail();
    SnapshotTime = InstantNow();
    if (offResult < 0) {
        // Only the reply may have been lost, with the unit's logging off all
        // the same: the sources go back whatever the answer was.
        const int restored = SendSetSources(UnitSocket, CommandBuffer, savedSources);
        return {ReadEnd::SourcesOffFailed, offResult, std::min(restored, 0), 0, offDetail, UnitLastFailureDetail()};
    }

    // Records read from wherever the pointer happens to stand would pass for
    // the ones asked for.
    const std::uint32_t first = ClampedStart(start, status->availableRecords);
    const int pointerResult = SendSetReadPointer(UnitSocket, CommandBuffer, first);
    if (pointerResult < 0) {
        const std::uint8_t pointerDetail = UnitLastFailureDetail();
        const int restored = SendSetSources(UnitSocket, CommandBuffer, savedSources);
        return {ReadEnd::PointerFailed, pointerResult, std::min(restored, 0), 0, pointerDetail,
                UnitLastFailureDetail()};
    }
    hooks.ReadStarting();
    hooks.AppendLine(HeaderLine(hooks.WithDate()));

    ReadOutcome outcome = pipelined ? ReadPipelined(hooks, first, count) : ReadLoop(hooks, count);
    outcome.restoreResult = std::min(SendSetSources(UnitSocket, CommandBuffer, savedSources), 0);
    outcome.restoreFailureDetail = UnitLastFailureDetail();
    return outcome;
}
