/*
 * Reads the unit's status through UnitSocket and turns the block into the panel's texts. Every
 * successful read records the unit's clock and mark in the LastStatus globals; only a panel
 * refresh also renews TickPeriod.
 */
#include "logger/window/logic/status_panel.h"

#include "logger/link/link_result_text.h"
#include "logger/link/unit_link.h"
#include "logger/window/logic/window_state.h"

namespace {
// Shows the 32 bits as a signed number: 4294967295 becomes "-1".
std::string Signed(std::uint32_t value)
{
    return std::to_string(std::int32_t(value));
}
}  // namespace

// Each figure is the whole span in its own unit, not a remainder: 5,400,000 ms gives "1|90|5400".
// The unsigned subtraction stays right when the millisecond count has wrapped once since the mark:
// mark 4294967000 and CPU time 704 give 1000 ms.
std::string RecordedTimeText(std::uint32_t markMs, std::uint32_t cpuMs)
{
    const std::uint32_t span = cpuMs - markMs;
    return std::to_string(span / 3'600'000) + "|" + std::to_string(span / 60'000) + "|" +
           std::to_string(span / 1000);
}

StatusPanel StatusPanelTexts(const StatusBlock& s)
{
    const std::uint32_t markMs = s.markTicks * s.tickPeriod;
    const std::uint32_t cpuMs = s.cpuTicks * s.tickPeriod;
    StatusPanel panel;
    panel.counter = Signed(s.availableRecords);
    panel.dataLength = Signed(s.dataLength);
    panel.readCounter = Signed(s.readCounter);
    panel.bufferSize = Signed(s.bufferSize);
    panel.markTime = Signed(markMs);
    panel.cpuTime = Signed(cpuMs);
    panel.recordedTime = RecordedTimeText(markMs, cpuMs);
    panel.logSerial = s.logSources & SourceSerial;
    panel.logTcp = s.logSources & SourceTcp;
    return panel;
}

// Takes the failure detail as it stands now; after further commands, pass the detail kept from the
// failure to the other overload.
std::string StatusProblemText(int result)
{
    return StatusProblemText(result, UnitLastFailureDetail());
}

std::string StatusProblemText(int result, std::uint8_t failureDetail)
{
    return StepFailedText("status", result, failureDetail);
}

std::optional<StatusBlock> ReadUnitStatus(int* result)
{
    auto status = ReadStatus(UnitSocket, result);
    if (status) {
        LastStatusTicks = status->cpuTicks;
        LastStatusMarkTicks = status->markTicks;
    }
    return status;
}

std::optional<StatusPanel> RefreshStatusPanel(int* result)
{
    const auto status = ReadUnitStatus(result);
    if (!status)
        return std::nullopt;
    TickPeriod = status->tickPeriod;
    return StatusPanelTexts(*status);
}
