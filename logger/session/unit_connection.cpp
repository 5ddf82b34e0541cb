/*
 * Runs one unit's connection from connect to periodic status refresh, and turns the results into
 * text. ConnectToUnit fills its outcome stage by stage and returns at the first stage that fails;
 * the two connect text functions then read that outcome. RunTick only reports how a refresh went:
 * its caller passes that on to ResponseWatch, which keeps time solely from the nowMs values it is
 * given.
 */
#include "logger/session/unit_connection.h"

#include "common/platform/sockets.h"
#include "logger/session/command_set.h"
#include "logger/session/link_result_text.h"
#include "logger/session/unit_link.h"
#include "logger/session/live_monitor.h"
#include "logger/session/unit_session.h"

ConnectOutcome ConnectToUnit(UnitSession& session, const std::string& address, int port,
                             const std::function<bool()>& keepWaiting)
{
    // Starts as CannotConnect, so the early return below only has to add the link's result.
    ConnectOutcome outcome;
    // Nothing of the unit connected before may pass for this one's.
    session.unitName.clear();
    const int connected = session.link.Connect(address.c_str(), port, keepWaiting);
    if (connected < 0) {
        outcome.result = session.link.Result(connected);
        return outcome;
    }
    std::uint8_t reply[CommandBufferSize] = {};
    const int r = SendIdentify(session.link, reply);
    // Taken before the status refresh, because the link keeps only its latest failure detail and
    // the next command clears it.
    outcome.result = session.link.Result(r);
    if (r <= 0) {
        outcome.end = ConnectEnd::NoResponse;
        return outcome;
    }
    // Set before the refresh: a failed first status leaves the unit connected, with statusResult
    // telling why.
    outcome.end = ConnectEnd::Connected;
    session.unitName = IdentificationText(reply, r);
    outcome.unitName = session.unitName;
    outcome.panel = RefreshStatusPanel(session, &outcome.statusResult);
    return outcome;
}

std::string ConnectStatusText(const ConnectOutcome& outcome)
{
    switch (outcome.end) {
    case ConnectEnd::CannotConnect: return "Can't connect";
    case ConnectEnd::NoResponse: return "Connected but unit does not respond";
    case ConnectEnd::Connected: break;
    }
    return "Connected to " + outcome.unitName;
}

std::string ConnectProblemText(const ConnectOutcome& outcome, const std::string& address)
{
    if (outcome.end == ConnectEnd::Connected)
        return {};
    in_addr parsed{};
    // The link reports an unparsable address as a connect failure without detail, so the address
    // is parsed again here to name the cause.
    if (outcome.end == ConnectEnd::CannotConnect && inet_pton(AF_INET, address.c_str(), &parsed) != 1)
        return "\"" + address + "\" is not a dotted IPv4 address";
    if (outcome.result.code == 0)
        return "its reply to identify is empty";
    return LinkResultText(outcome.result);
}

TickOutcome RunTick(UnitSession& session, bool monitor, bool withDate, const std::function<void(const std::string&)>& appendLine,
                    const std::function<bool()>& goOn)
{
    TickOutcome tick;
    tick.panel = RefreshStatusPanel(session, &tick.statusResult);
    // The polls run even when the refresh above failed.
    if (monitor)
        tick.pollsAnswered = PollLastCommands(session, withDate, appendLine, goOn);
    return tick;
}

void ResponseWatch::Restart(std::int64_t nowMs)
{
    // Counts as an answer, so a new connection gets the full FailingMs before it can be failing.
    lastAnswerMs_ = nowMs;
    failing_ = false;
}

ResponseWatch::Change ResponseWatch::Answered(std::int64_t nowMs)
{
    lastAnswerMs_ = nowMs;
    if (!failing_)
        return Change::None;
    failing_ = false;
    return Change::CameBack;
}

ResponseWatch::Change ResponseWatch::Failed(std::int64_t nowMs)
{
    // With the last answer at 10000, a failure at 11500 changes nothing and one at 12000 starts
    // failing; later ones stay None, so the change is reported once.
    if (failing_ || nowMs - lastAnswerMs_ < FailingMs)
        return Change::None;
    failing_ = true;
    return Change::StartedFailing;
}

std::string StatusFailingText(const std::string& unitName, const LinkResult& result)
{
    const std::string who = unitName.empty() ? "The unit" : unitName;
    switch (FailureKindOf(result)) {
    case FailureKind::Silent: return who + " is not responding: " + StatusProblemText(result);
    case FailureKind::Refusing: return who + " refuses the status request: " + LinkResultText(result);
    case FailureKind::Unreachable: return who + " cannot be reached: " + StatusProblemText(result);
    case FailureKind::Dropped: return who + " dropped the connection: " + StatusProblemText(result);
    case FailureKind::Garbled: break;
    }
    return who + " sends replies that cannot be read: " + StatusProblemText(result);
}
