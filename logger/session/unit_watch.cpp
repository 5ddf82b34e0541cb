/*
 * Runs session ticks on a fixed schedule until time is up or the hooks stop it, and reports each
 * change from answering to silent once.
 */
#include "logger/session/unit_watch.h"

#include <chrono>
#include <thread>

#include "logger/session/unit_session.h"

bool WatchUnit(UnitSession& session, int seconds, bool withDate, WatchHooks& hooks)
{
    if (withDate)
        TakeSnapshot(session);
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    auto nextTick = Clock::now();
    bool answering = true;  // in the last tick, the unit answered something
    // Ticks start at 0, so 2 seconds allow at most 5: at 0, 500, 1000, 1500 and 2000 ms.
    for (long tick = 0; Clock::now() < end && hooks.GoOn() && tick < 2L * seconds + 1; ++tick) {
        std::this_thread::sleep_until(nextTick);
        // Counted from the planned time, so ticks after a slow one run without sleeping until they
        // catch up.
        nextTick += std::chrono::milliseconds(WatchTickMs);
        const TickOutcome t = session.Tick(true, withDate, [&](const std::string& line) { hooks.Line(line); },
                                           [&] { return Clock::now() < end; });
        const bool status = t.panel.has_value();
        if (answering && !status && t.pollsAnswered == 0)
            hooks.StoppedAnswering(t.statusResult);
        answering = status || t.pollsAnswered > 0;
    }
    return answering;
}
