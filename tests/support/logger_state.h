#pragma once
// The logger's process-wide state as a fresh start leaves it, for tests and
// fuzz targets that run the logger's logic many times in one process.

#include <cstring>

#include "common/zone_time.h"
#include "logger/link/command_set.h"
#include "logger/window/logic/record_read.h"
#include "logger/window/logic/window_state.h"

inline void ResetLoggerState()
{
    UnitSocket = -1;
    std::memset(CommandBuffer, 0, sizeof CommandBuffer);
    std::memset(LastCommandCopy, 0, sizeof LastCommandCopy);
    UnitName.clear();
    TickPeriod = 0;
    SnapshotTime = DayZeroInstantMs;
    SnapshotTicks = 0;
    SnapshotMarkTicks = 0;
    LastStatusTicks = 0;
    LastStatusMarkTicks = 0;
    PipelinedReads = true;
}

