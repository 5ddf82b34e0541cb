#pragma once
// Finding the record logged just before a moment in PC time: the PC clock is
// paired with the unit's clock (a snapshot), the moment becomes a tick count,
// and the unit is asked for the record before it.

#include <cstdint>
#include <optional>
#include <string>

#include "common/zone_time.h"
#include "logger/session/unit_link.h"

// Milliseconds from the instant `chosen` back to the instant `snapshotTime`
// (chosen not later), taken modulo 2^32.
std::uint32_t ElapsedMs(std::int64_t snapshotTime, std::int64_t chosen);
// The same, not wrapped; 0 when chosen is later.
std::uint64_t ElapsedMsUnwrapped(std::int64_t snapshotTime, std::int64_t chosen);

// The moment the user chose, as an instant: calendar fields read as local
// time in `zone`, from the start of their second (milliseconds are
// dropped), so the record found is never after the chosen second. With
// `timeOfDayOnly` the date is today's at `nowMs`. Skipped for a time the
// clocks jump over; the repeated hour means its first occurrence.
LocalMoment ChosenInstant(CivilDateTime chosen, bool timeOfDayOnly, std::int64_t nowMs, const ZoneRules& zone);

class UnitSession;

// Renews the session's snapshot time from the PC clock, then reads the
// status; when it succeeds, the snapshot's ticks and mark and the tick
// period take the unit's values, otherwise the snapshot takes those of the
// last status received and the tick period keeps the last refresh's.
void TakeSnapshot(UnitSession& session);

enum class SearchEnd {
    Future,          // "Can't go to future"
    TooFarBack,      // "Too far back"
    NoTickPeriod,    // the unit's tick period is 0: no tick count can be formed
    FindFailed,      // the find command failed or its reply held no index
    NotFound,        // "Not found"
    Found,           // "Found N"
};

struct SearchOutcome {
    SearchEnd end = SearchEnd::FindFailed;
    std::string label;               // the result label's text; empty where none is shown
    std::int32_t position = 0;       // when Found
    std::uint32_t targetTicks = 0;   // the tick count sent, when the find was sent
    LinkResult result;               // the find command's result
    // The pairing of the clocks the search went by (see TakeSnapshot).
    std::int64_t snapshotTime = 0;
    std::uint32_t snapshotTicks = 0;
};

// What the search does for `chosen` with a given snapshot, before asking the
// unit: stop with Future, TooFarBack or NoTickPeriod, or send the find
// command with targetTicks (end is then FindFailed until the reply is seen).
SearchOutcome PlanSearch(std::int64_t chosen, std::int64_t snapshotTime, std::uint32_t snapshotTicks,
                         std::uint32_t tickPeriod, std::uint32_t snapshotMarkTicks);

// Takes a snapshot and searches for the record before the instant `chosen`.
SearchOutcome SearchBefore(UnitSession& session, std::int64_t chosen);
