/*
 * Hands the session itself to the functions that connect, refresh, tick, read and search, so they
 * all work on its one link, buffer and clock state. Setting sources and resetting counters need
 * only the link and the buffer, and a reply left in that buffer by an earlier command is no longer
 * valid afterwards.
 */
#include "logger/session/unit_session.h"

#include "common/zone_time.h"

UnitSession::UnitSession() : snapshot{DayZeroInstantMs}  // no snapshot taken yet
{
}

ConnectOutcome UnitSession::Connect(const std::string& address, int port, const std::function<bool()>& keepWaiting)
{
    return ConnectToUnit(*this, address, port, keepWaiting);
}

void UnitSession::Disconnect()
{
    link.Disconnect();
}

std::optional<StatusPanel> UnitSession::RefreshStatus(LinkResult* result)
{
    return RefreshStatusPanel(*this, result);
}

LinkResult UnitSession::SetSources(std::uint8_t sources)
{
    const int r = SendSetSources(link, buffer.data(), sources);
    // Result adds the link's last failure detail, which the next command clears, so it is taken
    // straight after the send.
    return link.Result(r);
}

LinkResult UnitSession::ResetCounters()
{
    const int r = SendResetCounters(link, buffer.data());
    return link.Result(r);
}

TickOutcome UnitSession::Tick(bool monitor, bool withDate, const std::function<void(const std::string&)>& appendLine,
                              const std::function<bool()>& goOn)
{
    return RunTick(*this, monitor, withDate, appendLine, goOn);
}

ReadOutcome UnitSession::Read(ReadHooks& hooks, std::int32_t start, std::int32_t count)
{
    return ReadRecords(*this, hooks, start, count);
}

SearchOutcome UnitSession::Find(std::int64_t chosen)
{
    return SearchBefore(*this, chosen);
}
