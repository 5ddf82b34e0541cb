#pragma once
// The link's result codes in words, for the places a person reads them: the
// window's status line and tessard-cli's messages say the same.

#include <cstdint>
#include <string>

#include "logger/session/unit_link.h"

// The standard name of a Modbus exception code ("server device failure"),
// or "unknown exception" for a code the protocol does not name.
std::string ModbusExceptionName(std::uint8_t code);

// Why a command failed, for a negative result of a command or a connect:
// "the unit did not answer within 1 s", "the unit closed the connection",
// "the unit refused the command (exception 4: server device failure)". For
// failures with a detail (an exception code, a function code, a reply's
// length) it names the detail.
std::string LinkResultText(int result, std::uint8_t failureDetail);
std::string LinkResultText(const LinkResult& result);

// "STEP failed: REASON", the step as a person names it ("next record").
std::string StepFailedText(const std::string& step, int result, std::uint8_t failureDetail);
std::string StepFailedText(const std::string& step, const LinkResult& result);
