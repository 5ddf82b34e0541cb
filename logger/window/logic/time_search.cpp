/*
 * Finds the record before a chosen PC time. TakeSnapshot pairs the PC clock with the unit's ticks,
 * PlanSearch turns the chosen time into a tick count or a reason to stop, and SearchBefore sends
 * the find command and reads the index from its reply.
 */
#include "logger/window/logic/time_search.h"

#include <cmath>

#include "common/date_time_value.h"
#include "logger/link/command_set.h"
#include "logger/window/logic/window_state.h"

std::uint32_t ElapsedMs(double snapshotTime, double chosen)
{
    const long double ms = (long double)(snapshotTime - chosen) * 24 * 60 * 60 * 1000;
    // Converting a non-finite, negative or too large floating value to an integer is undefined, so
    // these give 0 instead.
    if (!std::isfinite(double(ms)) || ms < 0 || ms >= 9.0e18L)
        return 0;
    return std::uint32_t(std::uint64_t(ms));
}

void TakeSnapshot()
{
    // The clock is read right beside the status request, because the search treats both readings
    // as one moment.
    SnapshotTime = DateTimeNow();
    if (const auto status = ReadStatus(UnitSocket)) {
        SnapshotTicks = status->cpuTicks;
        TickPeriod = status->tickPeriod;
        SnapshotMarkTicks = status->markTicks;
    }
}

SearchOutcome PlanSearch(double chosen, double snapshotTime, std::uint32_t snapshotTicks,
                         std::uint32_t tickPeriod, std::uint32_t snapshotMarkTicks)
{
    SearchOutcome out;
    if (chosen > snapshotTime) {
        out.end = SearchEnd::Future;
        out.label = "Can't go to future";
        return out;
    }
    const std::uint32_t elapsed = ElapsedMs(snapshotTime, chosen);
    // With 10000 ticks of 10 ms and a time 30 s back, the target is 100000 - 30000 = 70000 ms,
    // sent as tick 7000. A mark at tick 8000, or 80000 ms, would be too far back.
    const std::uint32_t target = snapshotTicks * tickPeriod - elapsed;
    const std::uint32_t markMs = snapshotMarkTicks * tickPeriod;
    if (markMs > target) {
        out.end = SearchEnd::TooFarBack;
        out.label = "Too far back";
        return out;
    }
    if (tickPeriod == 0) {
        // No status block yet, or a unit that reports 0: no tick count exists.
        out.end = SearchEnd::NoTickPeriod;
        return out;
    }
    // FindFailed doubles as the go-ahead: SearchBefore sends the command only on this value, and
    // it stands unless a usable reply replaces it.
    out.end = SearchEnd::FindFailed;
    out.targetTicks = target / tickPeriod;
    return out;
}

SearchOutcome SearchBefore(double chosen)
{
    TakeSnapshot();
    SearchOutcome out = PlanSearch(chosen, SnapshotTime, SnapshotTicks, TickPeriod, SnapshotMarkTicks);
    if (out.end != SearchEnd::FindFailed)
        return out;
    out.result = SendFindTime(UnitSocket, CommandBuffer, out.targetTicks);
    // A reply too short to hold an index counts as a failed find.
    const auto index = out.result < 0 ? std::nullopt : RecordIndex(CommandBuffer, out.result);
    if (!index)
        return out;
    out.position = std::int32_t(*index);
    // Position 0 is the unit's answer for no such record, so it never becomes a start position.
    if (out.position == 0) {
        out.end = SearchEnd::NotFound;
        out.label = "Not found";
    } else {
        out.end = SearchEnd::Found;
        out.label = "Found " + std::to_string(out.position);
    }
    return out;
}
