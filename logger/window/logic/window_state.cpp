/*
 * Defines the shared state with its values before any unit has answered.
 */
#include "logger/window/logic/window_state.h"

#include "common/zone_time.h"

std::string UnitName;
// Zero until a status arrives; the time search checks for it before dividing.
std::uint32_t TickPeriod = 0;
std::int64_t SnapshotTime = DayZeroInstantMs;  // none taken yet
std::uint32_t SnapshotTicks = 0;
std::uint32_t SnapshotMarkTicks = 0;
std::uint32_t LastStatusTicks = 0;
std::uint32_t LastStatusMarkTicks = 0;
