/*
 * Opens and names the connection to a unit, words the outcome for the status line, and does the
 * work of one timer tick. ResponseWatch turns single answers and failures into two events, falling
 * silent and coming back, so the window changes its display only at those points.
 */
#include "logger/window/logic/unit_session.h"

#include "common/platform/sockets.h"
#include "logger/link/command_set.h"
#include "logger/link/link_result_text.h"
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
        // The negative result is kept for the problem text before UnitSocket returns to -1, the
        // value that means no connection here.
        outcome.result = UnitSocket;
        UnitSocket = -1;
        return outcome;
    }
    std::uint8_t reply[CommandBufferSize] = {};
    outcome.result = SendIdentify(UnitSocket, reply);
    // An empty reply counts as no response too, but the socket stays open, so later status
    // requests can still succeed.
    if (outcome.result <= 0) {
        outcome.end = ConnectEnd::NoResponse;
        return outcome;
    }
    outcome.end = ConnectEnd::Connected;
    UnitName = IdentificationText(reply, outcome.result);
    // The panel may be empty although the end is Connected; statusResult then tells why.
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

std::string ConnectProblemText(const ConnectOutcome& outcome, const std::string& address)
{
    if (outcome.end == ConnectEnd::Connected)
        return {};
    // The address is parsed only to explain a failed connect; a well-formed one falls through to
    // the link's own error text.
    in_addr parsed{};
    if (outcome.end == ConnectEnd::CannotConnect && inet_pton(AF_INET, address.c_str(), &parsed) != 1)
        return "\"" + address + "\" is not a dotted IPv4 address";
    if (outcome.result == 0)
        return "its reply to identify is empty";
    return LinkResultText(outcome.result);
}

TickOutcome RunTick(bool monitor, bool withDate, const std::function<void(const std::string&)>& appendLine,
                    const std::function<bool()>& goOn)
{
    TickOutcome tick;
    tick.panel = RefreshStatusPanel(&tick.statusResult);
    // Kept before the polls, whose own failures could replace the detail of the status request.
    tick.statusDetail = UnitLastFailureDetail();
    if (monitor)
        tick.pollsAnswered = PollLastCommands(withDate, appendLine, goOn);
    return tick;
}

// Call this on each new connection, or the silence of the one before would count against it.
void ResponseWatch::Restart(std::int64_t nowMs)
{
    lastAnswerMs_ = nowMs;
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

// Reports FellSilent once, when NotRespondingMs or more have passed since the last answer; earlier
// failures and later repeats give None. The times must come from the same clock as those given to
// Restart and Answered.
ResponseWatch::Change ResponseWatch::Failed(std::int64_t nowMs)
{
    if (silent_ || nowMs - lastAnswerMs_ < NotRespondingMs)
        return Change::None;
    silent_ = true;
    return Change::FellSilent;
}

std::string NotRespondingText(const std::string& unitName, int result, std::uint8_t failureDetail)
{
    const std::string who = unitName.empty() ? "The unit" : unitName;
    return who + " is not responding: " + StatusProblemText(result, failureDetail);
}
