/*
 * Asks the unit for its last command up to LivePollsPerTick times and appends a line only when the
 * reply differs from the one kept in LastCommandCopy. That copy outlives the call, so a command
 * already shown is not repeated on the next tick.
 */
#include "logger/window/logic/live_monitor.h"

#include <cstring>

#include "logger/link/command_set.h"
#include "logger/window/logic/record_format.h"
#include "logger/window/logic/window_state.h"

int PollLastCommands(bool withDate, const std::function<void(const std::string&)>& appendLine,
                     const std::function<bool()>& goOn)
{
    std::uint8_t buffer[CommandBufferSize] = {};
    int answered = 0;
    for (int poll = 0; poll < LivePollsPerTick && (!goOn || goOn()); ++poll) {
        const int r = SendLastCommand(UnitSocket, buffer);
        // An empty reply counts as answered though it shows nothing.
        answered += r >= 0;
        if (r <= 0)
            continue;
        if (std::memcmp(buffer, LastCommandCopy, std::size_t(r)) != 0)
            appendLine(FormatRecord(buffer, r, withDate, TickPeriod, SnapshotTicks, SnapshotTime));
        std::memcpy(LastCommandCopy, buffer, sizeof buffer);
    }
    return answered;
}
