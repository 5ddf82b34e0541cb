#pragma once
// The status panel's texts from a status block, and the refresh that reads
// the block from the unit.

#include <cstdint>
#include <optional>
#include <string>

#include "logger/session/command_set.h"
#include "logger/session/unit_link.h"
#include "logger/session/unit_link.h"

struct StatusPanel {
    std::string counter;       // available records
    std::string dataLength;
    std::string readCounter;
    std::string bufferSize;
    std::string markTime;      // ms on the unit's clock
    std::string cpuTime;
    std::string recordedTime;  // "hours|minutes|seconds" of the span, each a total
    bool logSerial = false;
    bool logTcp = false;
};

// "h|m|s" of the unsigned span (cpuMs - markMs) mod 2^32.
std::string RecordedTimeText(std::uint32_t markMs, std::uint32_t cpuMs);

StatusPanel StatusPanelTexts(const StatusBlock& status);

// Why a status command gave no status block, in words ("status failed: ...").
std::string StatusProblemText(const LinkResult& result);

class UnitSession;

// Reads the status through the session's buffer; a block received becomes
// the last status (lastStatusTicks, lastStatusMarkTicks). `result`, when
// given, receives the status command's result.
std::optional<StatusBlock> ReadUnitStatus(UnitSession& session, LinkResult* result = nullptr);

// Reads the status through the session's buffer. On success the session's
// tick period takes the unit's and the panel's texts are returned; on
// failure nothing changes. `result`, when given, receives the status
// command's result.
std::optional<StatusPanel> RefreshStatusPanel(UnitSession& session, LinkResult* result = nullptr);
