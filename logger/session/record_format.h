#pragma once
// The text line of one log record, and the header line of a run of records.

#include <cstdint>
#include <string>

#include "common/zone_time.h"

std::string HeaderLine(bool withDate);

// One LogRecord reply of r bytes as a comma-separated line:
//   command,address,ms[,date/time],writeCount,readCount[,written...][,read...]
// Empty for a reply of 0 or 1 byte or a record of kind 0 or 1; "zero cmd" for
// command 0. ms is tickTime x tickPeriod (mod 2^32, signed). The date/time is
// the instant snapshotTime less the unit-clock distance back from
// snapshotTicks, as the clocks of `zone` show it. Data bytes the reply does
// not hold are written as empty fields.
std::string FormatRecord(const std::uint8_t* record, int r, bool withDate, std::uint32_t tickPeriod,
                         std::uint32_t snapshotTicks, std::int64_t snapshotTime,
                         const ZoneRules& zone = LocalZone());
