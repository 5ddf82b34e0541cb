#pragma once
// Finding the record logged just before a moment in PC time: the PC clock is
// paired with the unit's clock (a snapshot), the moment becomes a tick count,
// and the unit is asked for the record before it.

#include <cstdint>
#include <optional>
#include <string>

// Whole milliseconds from `chosen` back to `snapshotTime` (both date-time
// values, chosen not later), truncated and taken modulo 2^32.
std::uint32_t ElapsedMs(double snapshotTime, double chosen);
// The same, not wrapped.
std::uint64_t ElapsedMsUnwrapped(double snapshotTime, double chosen);

// Renews SnapshotTime from the PC clock, then reads the status; when it
// succeeds, SnapshotTicks, TickPeriod and SnapshotMarkTicks take the unit's
// values, otherwise SnapshotTicks and SnapshotMarkTicks take those of the
// last status received and TickPeriod keeps the last refresh's.
void TakeSnapshot();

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
    int result = 0;                  // the find command's result code
};

// What the search does for `chosen` with a given snapshot, before asking the
// unit: stop with Future, TooFarBack or NoTickPeriod, or send the find
// command with targetTicks (end is then FindFailed until the reply is seen).
SearchOutcome PlanSearch(double chosen, double snapshotTime, std::uint32_t snapshotTicks,
                         std::uint32_t tickPeriod, std::uint32_t snapshotMarkTicks);

// Takes a snapshot and searches for the record before `chosen`.
SearchOutcome SearchBefore(double chosen);
