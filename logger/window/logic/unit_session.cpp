#include "logger/window/logic/unit_session.h"

#include "logger/link/command_set.h"
#include "logger/link/unit_link.h"
#include "logger/window/logic/live_monitor.h"
#include "logger/window/logic/window_state.h"

ConnectOutcome ConnectToUnit(const std::string& address, int port, const std::function<bool()>& keepWaiting)
{
    ConnectOutcome outcome;
    if (UnitSocket != -1)
        UnitDisconnect(UnitSocket);
    // Nothing of the unit connected before may pass for this one's.
    UnitName.clear();
    UnitSocket = UnitConnect(address.c_str(), port, keepWaiting);
    if (UnitSocket < 0) {
        outcome.result = UnitSocket;
        UnitSocket = -1;
        return outcome;
    }
    std::uint8_t reply[CommandBufferSize] = {};
    outcome.result = SendIdentify(UnitSocket, reply);
    if (outcome.result <= 0) {
        outcome.end = ConnectEnd::NoResponse;
        return outcome;
    }
    outcome.end = ConnectEnd::Connected;
    UnitName = IdentificationText(reply, outcome.result);
    outcome.panel = RefreshStatusPanel(&outcome.statusResult);
    return outcome;
}

std::string ConnectStatusText(const ConnectOutcome& outcome)
{
    switch (outcome.end) {
    case ConnectEnd::CannotConnect: return "Can't connect";
    case ConnectEnd::NoResponse: return "Connected but unit does not respond";
    case ConnectEnd::Connected: break;
    }
    return "Connected to " + UnitName;
}

TickOutcome RunTick(bool monitor, bool withDate, const std::function<void(const std::string&)>& appendLine,
                    const std::function<bool()>& goOn)
{
    TickOutcome tick;
    tick.panel = RefreshStatusPanel(&tick.statusResult);
    if (monitor)
        tick.pollsAnswered = PollLastCommands(withDate, appendLine, goOn);
    return tick;
}

void ResponseWatch::Restart(std::int64_t nowMs)
{
    lastAnswerMs_ = nowMs;
    lastResult_ = 0;
    silent_ = false;
}

ResponseWatch::Change ResponseWatch::Answered(std::int64_t nowMs)
{
    lastAnswerMs_ = nowMs;
    if (!silent_)
        return Change::None;
    silent_ = false;
    return Change::CameBack;
}

ResponseWatch::Change ResponseWatch::Failed(std::int64_t nowMs, int result)
{
    lastResult_ = result;
    if (silent_ || nowMs - lastAnswerMs_ < NotRespondingMs)
        return Change::None;
    silent_ = true;
    return Change::FellSilent;
}

std::string NotRespondingText(const std::string& unitName, int result)
{
    const std::string who = unitName.empty() ? "The unit" : unitName;
    return who + " is not responding: " + StatusProblemText(result);
}
