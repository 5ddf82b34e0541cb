#include "logger/session/time_search.h"

#include "logger/session/command_set.h"
#include "logger/session/status_panel.h"
#include "logger/session/unit_session.h"

std::uint64_t ElapsedMsUnwrapped(std::int64_t snapshotTime, std::int64_t chosen)
{
    return chosen <= snapshotTime ? std::uint64_t(snapshotTime - chosen) : 0;
}

std::uint32_t ElapsedMs(std::int64_t snapshotTime, std::int64_t chosen)
{
    return std::uint32_t(ElapsedMsUnwrapped(snapshotTime, chosen));
}

LocalMoment ChosenInstant(CivilDateTime chosen, bool timeOfDayOnly, std::int64_t nowMs, const ZoneRules& zone)
{
    if (timeOfDayOnly) {
        const CivilDateTime today = LocalFromInstant(nowMs, zone);
        chosen.year = today.year;
        chosen.month = today.month;
        chosen.day = today.day;
    }
    chosen.millisecond = 0;
    return InstantFromLocal(chosen, zone);
}

void TakeSnapshot(UnitSession& session)
{
    ClockSnapshot& snapshot = session.snapshot;
    snapshot.time = InstantNow();
    if (const auto status = ReadUnitStatus(session)) {
        snapshot.ticks = status->cpuTicks;
        session.tickPeriod = status->tickPeriod;
        snapshot.markTicks = status->markTicks;
        return;
    }
    // The last status received stands in, however recent: the connect's
    // refresh at least, never the zeros of a program just started.
    snapshot.ticks = session.lastStatusTicks;
    snapshot.markTicks = session.lastStatusMarkTicks;
}

SearchOutcome PlanSearch(std::int64_t chosen, std::int64_t snapshotTime, std::uint32_t snapshotTicks,
                         std::uint32_t tickPeriod, std::uint32_t snapshotMarkTicks)
{
    SearchOutcome out;
    if (chosen > snapshotTime) {
        out.end = SearchEnd::Future;
        out.label = "Can't go to future";
        return out;
    }
    if (tickPeriod == 0) {
        // No status block yet, or a unit that reports 0: no tick count exists.
        out.end = SearchEnd::NoTickPeriod;
        return out;
    }
    const std::uint32_t elapsed = ElapsedMs(snapshotTime, chosen);
    const std::uint32_t nowMs = snapshotTicks * tickPeriod;
    // The unit's records lie between its last reset and now: a span its
    // ticks measure also when its 32-bit milliseconds have wrapped since. A
    // moment further back than that, before the clock started included, is
    // too far back; so is one 2^32 ms back or more, which no tick count the
    // unit reads against its clock can name.
    const std::uint64_t sinceMark = std::uint64_t(std::uint32_t(snapshotTicks - snapshotMarkTicks)) * tickPeriod;
    const std::uint64_t back = ElapsedMsUnwrapped(snapshotTime, chosen);
    if (back > sinceMark || back >= (std::uint64_t(1) << 32)) {
        out.end = SearchEnd::TooFarBack;
        out.label = "Too far back";
        return out;
    }
    const std::uint32_t target = nowMs - elapsed;
    out.end = SearchEnd::FindFailed;
    out.targetTicks = target / tickPeriod;
    return out;
}

SearchOutcome SearchBefore(UnitSession& session, std::int64_t chosen)
{
    TakeSnapshot(session);
    const ClockSnapshot& snapshot = session.snapshot;
    SearchOutcome out = PlanSearch(chosen, snapshot.time, snapshot.ticks, session.tickPeriod, snapshot.markTicks);
    out.snapshotTime = snapshot.time;
    out.snapshotTicks = snapshot.ticks;
    if (out.end != SearchEnd::FindFailed)
        return out;
    const int r = SendFindTime(session.link, session.buffer.data(), out.targetTicks);
    out.result = session.link.Result(r);
    // A reply too short to hold an index fails the command already.
    const auto index = r < 0 ? std::nullopt : RecordIndex(session.buffer.data(), r);
    if (!index)
        return out;
    out.position = std::int32_t(*index);
    if (out.position == 0) {
        out.end = SearchEnd::NotFound;
        out.label = "Not found";
    } else {
        out.end = SearchEnd::Found;
        out.label = "Found " + std::to_string(out.position);
    }
    return out;
}
