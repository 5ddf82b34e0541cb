#pragma once
// The live last-command monitor: one timer tick's worth of polls.

#include <functional>
#include <string>

constexpr int LivePollsPerTick = 8;

class UnitSession;

// Polls the unit's last command LivePollsPerTick times through a buffer of its
// own. A reply that differs over its length from the session's lastCommand
// gives a line (empty for a record the logger does not show); every reply is
// then kept there. Failed polls are skipped. Polling stops early once
// `goOn`, when given, says no. Returns how many polls the unit answered.
int PollLastCommands(UnitSession& session, bool withDate, const std::function<void(const std::string&)>& appendLine,
                     const std::function<bool()>& goOn = {});
