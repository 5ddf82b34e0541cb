/*
 * Polls the unit's last command several times in a row and reports a line when the reply changes.
 * The session keeps the last reply between calls, so an unchanged command is not reported again on
 * the next tick.
 */
#include "logger/session/live_monitor.h"

#include <cstring>

#include "logger/session/command_set.h"
#include "logger/session/record_format.h"
#include "logger/session/unit_session.h"

int PollLastCommands(UnitSession& session, bool withDate, const std::function<void(const std::string&)>& appendLine,
                     const std::function<bool()>& goOn)
{
    std::uint8_t buffer[CommandBufferSize] = {};
    int answered = 0;
    for (int poll = 0; poll < LivePollsPerTick && (!goOn || goOn()); ++poll) {
        const int r = SendLastCommand(session.link, buffer);
        answered += r >= 0;
        if (r <= 0)
            continue;
        if (std::memcmp(buffer, session.lastCommand.data(), std::size_t(r)) != 0)
            appendLine(FormatRecord(buffer, r, withDate, session.tickPeriod, session.snapshot.ticks,
                                    session.snapshot.time));
        // Copies the whole buffer, so lastCommand must hold CommandBufferSize bytes.
        std::memcpy(session.lastCommand.data(), buffer, sizeof buffer);
    }
    return answered;
}
