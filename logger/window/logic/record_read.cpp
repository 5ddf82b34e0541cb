#include "logger/window/logic/record_read.h"

#include <algorithm>
#include <cstring>

#include "common/date_time_value.h"
#include "logger/link/command_set.h"
#include "logger/window/logic/record_format.h"
#include "logger/window/logic/status_panel.h"
#include "logger/window/logic/window_state.h"

std::uint32_t ClampedStart(std::int32_t start, std::uint32_t availableRecords)
{
    const auto wanted = std::uint32_t(start);
    return wanted > availableRecords ? availableRecords : wanted;
}

namespace {

// The loop over the records; the sources are restored by the caller however
// it ends. Other handlers may run inside ProcessEvents, even disconnect, so
// UnitSocket is read again for every command.
ReadOutcome ReadLoop(ReadHooks& hooks, std::int32_t count)
{
    for (std::int32_t i = 0; i < count; ++i) {
        const int r = SendNextRecord(UnitSocket, CommandBuffer);
        if (r < 0)
            return {ReadEnd::RecordFailed, r};
        if (r <= 1) {
            hooks.AppendLine("No more records");
            return {ReadEnd::NoMoreRecords, r};
        }
        // The record is kept apart: handlers run next may reuse CommandBuffer.
        std::uint8_t record[CommandBufferSize];
        std::memcpy(record, CommandBuffer, std::size_t(r));
        hooks.ProcessEvents();
        if (!hooks.StillReading()) {
            hooks.AppendLine("Was interrupted");
            return {ReadEnd::Interrupted, 0};
        }
        if (LogRecordView(record, r).shown())
            hooks.AppendLine(
                FormatRecord(record, r, hooks.WithDate(), TickPeriod, SnapshotTicks, SnapshotTime));
        hooks.RecordRead(i + 1, count);
    }
    return {ReadEnd::CountReached, 0};
}

}  // namespace

ReadOutcome ReadRecords(ReadHooks& hooks, std::int32_t start, std::int32_t count)
{
    int statusResult = 0;
    const auto status = ReadUnitStatus(&statusResult);
    if (!status)
        return {ReadEnd::StatusFailed, statusResult};
    const std::uint8_t savedSources = status->logSources;
    SnapshotTicks = status->cpuTicks;

    const int offResult = SendSetSources(UnitSocket, CommandBuffer, 0);
    SnapshotTime = DateTimeNow();
    if (offResult < 0) {
        // Only the reply may have been lost, with the unit's logging off all
        // the same: the sources go back whatever the answer was.
        const int restored = SendSetSources(UnitSocket, CommandBuffer, savedSources);
        return {ReadEnd::SourcesOffFailed, offResult, std::min(restored, 0)};
    }

    SendSetReadPointer(UnitSocket, CommandBuffer, ClampedStart(start, status->availableRecords));
    hooks.AppendLine(HeaderLine(hooks.WithDate()));

    ReadOutcome outcome = ReadLoop(hooks, count);
    outcome.restoreResult = std::min(SendSetSources(UnitSocket, CommandBuffer, savedSources), 0);
    return outcome;
}
