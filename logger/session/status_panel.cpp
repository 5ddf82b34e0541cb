/*
 * Fetches a status block through the session and turns it into display strings. RefreshStatusPanel
 * builds on ReadUnitStatus, which stores the tick counts; it then stores the tick period and
 * formats the block. A failed read leaves these session fields as they were.
 */
#include "logger/session/status_panel.h"

#include "logger/session/link_result_text.h"
#include "logger/session/unit_session.h"

namespace {
std::string Signed(std::uint32_t value)
{
    // Values from 2^31 up show as negative: 4294967295 gives "-1".
    return std::to_string(std::int32_t(value));
}
}  // namespace

std::string RecordedTimeText(std::uint32_t markMs, std::uint32_t cpuMs)
{
    // Unsigned subtraction survives a clock wrap: mark 4294967000 and cpu 704 give 1000 ms, so
    // "0|0|1".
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

std::string StatusProblemText(const LinkResult& result)
{
    return StepFailedText("status", result);
}

std::optional<StatusBlock> ReadUnitStatus(UnitSession& session, LinkResult* result)
{
    int r = 0;
    auto status = ReadStatus(session.link, session.buffer.data(), &r);
    // Filled before the success check, so the caller gets the result either way.
    if (result)
        *result = session.link.Result(r);
    if (status) {
        session.lastStatusTicks = status->cpuTicks;
        session.lastStatusMarkTicks = status->markTicks;
    }
    return status;
}

std::optional<StatusPanel> RefreshStatusPanel(UnitSession& session, LinkResult* result)
{
    const auto status = ReadUnitStatus(session, result);
    if (!status)
        return std::nullopt;
    // ReadUnitStatus alone leaves the session's tick period untouched; only this path updates it.
    session.tickPeriod = status->tickPeriod;
    return StatusPanelTexts(*status);
}
