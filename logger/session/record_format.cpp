/*
 * Writes log records as comma-separated lines under a matching header. The date column appears in
 * both only when withDate is set, so callers must pass the same choice to each.
 */
#include "logger/session/record_format.h"

#include "common/date_time_value.h"
#include "logger/session/command_set.h"

std::string HeaderLine(bool withDate)
{
    return withDate ? "Cmd,adr,Time(ms),Date/time,n-Write,n-Read" : "Cmd,adr,Time(ms),n-Write,n-Read";
}

std::string FormatRecord(const std::uint8_t* record, int r, bool withDate, std::uint32_t tickPeriod,
                         std::uint32_t snapshotTicks, std::int64_t snapshotTime, const ZoneRules& zone)
{
    const LogRecordView rec(record, r);
    if (!rec.shown())
        return "";
    if (rec.command() == 0)
        return "zero cmd";

    // Wraps at 2^32, as does the distance back below, so a wrap between record and snapshot
    // cancels out: snapshot 1000 less record 4294966296 is 2000 ms.
    const std::uint32_t ms = rec.tickTime() * tickPeriod;
    std::string line = std::to_string(rec.command()) + "," + std::to_string(rec.address()) + "," +
                       std::to_string(std::int32_t(ms));
    if (withDate) {
        // The unit's clock measures real time: the distance back is taken
        // between instants, and only the instant found is written as local time.
        const std::uint32_t back = snapshotTicks * tickPeriod - ms;
        line += "," + DateTimeText(LocalFromInstant(snapshotTime - std::int64_t(back), zone));
    }
    line += "," + std::to_string(rec.writeCount()) + "," + std::to_string(rec.readCount());
    const int dataCount = rec.writeCount() + rec.readCount();
    for (int i = 0; i < dataCount; ++i) {
        line += ",";
        // A missing byte leaves its field empty, which keeps later columns in place.
        if (const auto byte = rec.data(i))
            line += std::to_string(*byte);
    }
    return line;
}
