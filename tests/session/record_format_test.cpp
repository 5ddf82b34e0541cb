/*
 * Checks the text made from a raw log record and the header line above it. RecordBytes lays out a
 * record byte by byte, and a table pairs such records with a length, a tick period and a clock
 * snapshot, and with the exact line expected. No unit or connection takes part.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <vector>

#include "common/date_time_value.h"
#include "logger/session/record_format.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// kind, command, address, spare, tickTime (LE), writeCount, readCount, data
Bytes RecordBytes(std::uint8_t kind, std::uint8_t command, std::uint32_t tick, std::uint8_t w, std::uint8_t r,
                  Bytes data)
{
    // The tick goes low byte first, so 1000 becomes E8 03 00 00. The spare byte is nonzero so that
    // it would show up if it leaked into a line.
    Bytes b = {kind, command, 1, 0x55, std::uint8_t(tick), std::uint8_t(tick >> 8), std::uint8_t(tick >> 16),
               std::uint8_t(tick >> 24), w, r};
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

const std::int64_t Noon = UtcInstantFromCivil({2024, 3, 14, 12, 0, 0, 0});
const std::int64_t None = DayZeroInstantMs;  // no snapshot taken yet
const ZoneRules Utc = [](std::int64_t) { return 0; };

struct LineCase {
    const char* name;
    Bytes record;
    int length;  // -1: the whole record
    bool withDate;
    std::uint32_t tickPeriod;
    std::uint32_t snapshotTicks;
    std::int64_t snapshotTime;
    const char* line;
};

TEST(RecordFormat, Lines)
{
    std::setlocale(LC_ALL, "C");
    const Bytes example = RecordBytes(2, 7, 1000, 2, 1, {3, 200, 0});
    // A record's date is the snapshot time less the ticks since the record, in ms: 61000 - 1000 is
    // one minute, so noon gives 11:59:00. The difference is unsigned: 0 - 1000 wraps to 4294966296
    // ms, about 49.7 days. Cut to 6 bytes, the example still shows 1000 because its two upper tick
    // bytes are zero anyway, while both counts read as 0.
    const LineCase cases[] = {
        {"example", example, -1, false, 1, 0, 0, "7,1,1000,2,1,3,200,0"},
        {"example with date", example, -1, true, 1, 61000, Noon, "7,1,1000,03/14/2024 11:59:00,2,1,3,200,0"},
        {"logged at midnight: the time all the same", example, -1, true, 1, 43201000, Noon,
         "7,1,1000,03/14/2024 00:00:00,2,1,3,200,0"},
        {"no data", RecordBytes(9, 3, 5, 0, 0, {}), -1, false, 10, 0, 0, "3,1,50,0,0"},
        {"zero cmd", RecordBytes(2, 0, 5, 0, 0, {}), -1, true, 10, 0, 0, "zero cmd"},
        {"kind 0", RecordBytes(0, 7, 5, 0, 0, {}), -1, false, 10, 0, 0, ""},
        {"kind 1", RecordBytes(1, 7, 5, 0, 0, {}), -1, false, 10, 0, 0, ""},
        {"one byte", example, 1, false, 1, 0, 0, ""},
        {"no bytes", example, 0, false, 1, 0, 0, ""},
        {"ms of 2^31 or more is negative", RecordBytes(2, 7, 0x80000000u, 0, 0, {}), -1, false, 1, 0, 0,
         "7,1,-2147483648,0,0"},
        {"ms wraps modulo 2^32", RecordBytes(2, 7, 0x40000001u, 0, 0, {}), -1, false, 4, 0, 0, "7,1,4,0,0"},
        {"tick period 0", example, -1, false, 0, 0, 0, "7,1,0,2,1,3,200,0"},
        {"newer than the snapshot dates ~49.7 days back", RecordBytes(2, 7, 1000, 0, 0, {}), -1, true, 1, 0, Noon,
         "7,1,1000,01/24/2024 18:57:13,0,0"},
        {"no snapshot yet: the end of 1899", RecordBytes(2, 7, 0, 0, 0, {}), -1, true, 1, 108000000, None,
         "7,1,0,12/28/1899 18:00:00,0,0"},
        {"six hours before day zero", RecordBytes(2, 7, 0, 0, 0, {}), -1, true, 1, 21600000, None,
         "7,1,0,12/29/1899 18:00:00,0,0"},
        {"data past the reply are empty fields", example, 11, false, 1, 0, 0, "7,1,1000,2,1,3,,"},
        {"header cut short", example, 6, false, 1, 0, 0, "7,1,1000,0,0"},
    };
    for (const auto& c : cases) {
        // A shorter length leaves the remaining bytes in the vector, so a formatter that read past
        // the length would print them and fail the case.
        const int length = c.length < 0 ? int(c.record.size()) : c.length;
        EXPECT_EQ(
            FormatRecord(c.record.data(), length, c.withDate, c.tickPeriod, c.snapshotTicks, c.snapshotTime, Utc),
            c.line)
            << c.name;
    }
}

TEST(RecordFormat, HeaderLines)
{
    EXPECT_EQ(HeaderLine(true), "Cmd,adr,Time(ms),Date/time,n-Write,n-Read");
    EXPECT_EQ(HeaderLine(false), "Cmd,adr,Time(ms),n-Write,n-Read");
}

}  // namespace
