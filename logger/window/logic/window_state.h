#pragma once
// The logger's process-wide state besides the link's: the unit's name and the
// pairing of the PC clock with the unit's CPU clock.

#include <cstdint>
#include <string>

extern std::string UnitName;
extern std::uint32_t TickPeriod;        // milliseconds per unit CPU tick, from the last status
extern std::int64_t SnapshotTime;       // PC clock paired with SnapshotTicks: an instant, ms since 1970 UTC
extern std::uint32_t SnapshotTicks;     // the unit's cpuTicks at SnapshotTime
extern std::uint32_t SnapshotMarkTicks; // the unit's markTicks at SnapshotTime
// The unit's clock and mark in the last status block received, whichever
// command asked for it (connect, refresh, read or search): a search whose own
// status fails goes on with these.
extern std::uint32_t LastStatusTicks;
extern std::uint32_t LastStatusMarkTicks;
