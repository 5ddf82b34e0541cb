#pragma once
// The life of a connection to one unit, as the window and tessard-cli both
// run it: the connect sequence (connect, identify, status), the 500 ms tick
// (status, and the live monitor's polls), and whether the unit still answers.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "logger/session/status_panel.h"

enum class ConnectEnd {
    CannotConnect,  // no connection
    NoResponse,     // connected, but the identify failed or came back empty
    Connected,      // connected and identified; the session holds the unit's name
};

struct ConnectOutcome {
    ConnectEnd end = ConnectEnd::CannotConnect;
    LinkResult result;                 // the connect's or the identify's result
    std::optional<StatusPanel> panel;  // the first status refresh, when it came
    LinkResult statusResult;
    std::string unitName;              // as the unit sent it, when it did
};

class UnitSession;

// Closes the session's connection, if any, then connects it to
// address:port, identifies the unit and, when it answers, refreshes the
// status. `keepWaiting` is asked while the connection attempt waits (see
// UnitLink::Connect).
ConnectOutcome ConnectToUnit(UnitSession& session, const std::string& address, int port,
                             const std::function<bool()>& keepWaiting = {});

// The status line after a connect: "Can't connect", "Connected but unit
// does not respond" or "Connected to " and the unit's name (its bytes as
// the unit sent them).
std::string ConnectStatusText(const ConnectOutcome& outcome);
// Why a connect did not go all the way, in words ("the unit cannot be
// reached", "its reply to identify is empty"); empty when it did.
std::string ConnectProblemText(const ConnectOutcome& outcome, const std::string& address);

constexpr const char* DisconnectedText = "Disconnected";

struct TickOutcome {
    std::optional<StatusPanel> panel;  // the status refresh, when it came
    LinkResult statusResult;
    int pollsAnswered = 0;             // live-monitor polls the unit answered
};

// One tick of the 500 ms timer while connected: a status refresh, then, with
// `monitor`, the live monitor's polls (see PollLastCommands).
TickOutcome RunTick(UnitSession& session, bool monitor, bool withDate, const std::function<void(const std::string&)>& appendLine,
                    const std::function<bool()>& goOn = {});

// Whether the unit still answers its status refreshes with a status. A unit
// whose refreshes have failed, for whatever reason, for FailingMs since its
// last status is failing; the first status after that brings it back.
class ResponseWatch {
public:
    static constexpr std::int64_t FailingMs = 2000;

    enum class Change { None, StartedFailing, CameBack };

    // A new connection, answering as far as anyone knows.
    void Restart(std::int64_t nowMs);
    Change Answered(std::int64_t nowMs);
    Change Failed(std::int64_t nowMs);
    bool Failing() const { return failing_; }

private:
    std::int64_t lastAnswerMs_ = 0;
    bool failing_ = false;
};

// The line that says a unit's status requests fail, headed by the kind of
// failure, so that "not responding" means silence only: "PRESS-4 is not
// responding: status failed: the unit did not answer within 1 s", "PRESS-4
// refuses the status request: the unit answers but refuses: exception 4
// (server device failure)", "PRESS-4 cannot be reached: status failed: the
// unit refused the connection on port 502: …", "PRESS-4 dropped the
// connection: …", "PRESS-4 sends replies that cannot be read: …". The name's
// bytes as the unit sent them ("The unit" when it gave none).
std::string StatusFailingText(const std::string& unitName, const LinkResult& result);
