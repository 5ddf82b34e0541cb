#include "logger/window/logic/window_state.h"

std::string UnitName;
std::uint32_t TickPeriod = 0;
double SnapshotTime = 0;
std::uint32_t SnapshotTicks = 0;
std::uint32_t SnapshotMarkTicks = 0;
std::uint32_t LastStatusTicks = 0;
std::uint32_t LastStatusMarkTicks = 0;
