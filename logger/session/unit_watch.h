#pragma once
// Watching a unit for a while, as tessard-cli's watch does: the window's
// 500 ms tick (a status refresh and the live monitor's polls) for a number
// of seconds, each change of the last command as a line.

#include <string>

#include "logger/session/unit_link.h"

class UnitSession;

class WatchHooks {
public:
    virtual ~WatchHooks() = default;
    virtual void Line(const std::string& line) = 0;
    // The unit answered nothing usable in a tick after answering before
    // (said once each time): the status command's result.
    virtual void StoppedAnswering(const LinkResult& status) = 0;
    // False stops the watch early (the output cannot be written).
    virtual bool GoOn() { return true; }
};

constexpr int WatchTickMs = 500;

// Watches for `seconds`; a silent unit costs a second a poll, and the watch
// still ends on time. True when the unit answered something in the last
// tick.
bool WatchUnit(UnitSession& session, int seconds, bool withDate, WatchHooks& hooks);
