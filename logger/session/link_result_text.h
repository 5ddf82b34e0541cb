#pragma once
// The link's result codes in words, for the places a person reads them: the
// window's status line and tessard-cli's messages say the same.

#include <cstdint>
#include <string>

#include "logger/session/unit_link.h"

// The standard name of a Modbus exception code ("server device failure"),
// or "unknown exception" for a code the protocol does not name.
std::string ModbusExceptionName(std::uint8_t code);

// Why a command failed, for a negative result of a command or a connect,
// in words that point at the cause: "the unit refused the connection on
// port 502: is the log server running, is the port right?", "no answer from
// 10.0.0.5: check the address, cable and route", "the unit did not answer
// within 1 s", "the unit answers but refuses: exception 4 (server device
// failure)", "the unit reset the connection mid-command". For failures with
// a detail (an exception code, a function code, a reply's length, why a
// connection failed) it names the detail; the peer, where it is known.
std::string LinkResultText(int result, std::uint8_t failureDetail, const LinkPeer& peer = {});
std::string LinkResultText(const LinkResult& result);

// "STEP failed: REASON", the step as a person names it ("next record").
std::string StepFailedText(const std::string& step, int result, std::uint8_t failureDetail,
                           const LinkPeer& peer = {});
std::string StepFailedText(const std::string& step, const LinkResult& result);

// The kinds of failure a person tells apart, for the line that heads one:
// each sends them to another cause.
enum class FailureKind {
    Unreachable,  // no connection could be made: refused, no answer to it, no route
    Silent,       // connected, but the unit did not answer in time
    Refusing,     // the unit answers, with an exception
    Dropped,      // the unit closed or reset the connection during a command
    Garbled,      // replies cut short, out of order, or no replies at all
};
FailureKind FailureKindOf(const LinkResult& result);
