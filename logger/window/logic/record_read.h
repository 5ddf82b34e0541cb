#pragma once
// Reading a run of records from the unit: status, logging off, read pointer,
// records one by one, logging restored. The caller supplies the view and the
// way to let other handlers run between records.

#include <cstdint>
#include <string>

class ReadHooks {
public:
    virtual ~ReadHooks() = default;
    virtual void AppendLine(const std::string& line) = 0;
    // Lets pending events run between two records; they may send their own
    // commands and overwrite CommandBuffer.
    virtual void ProcessEvents() = 0;
    // False once the user has asked the read to stop.
    virtual bool StillReading() = 0;
    // Whether lines carry the date/time column, asked for each line.
    virtual bool WithDate() = 0;
    // After each record read, shown or not: `done` of `count`.
    virtual void RecordRead(std::int32_t /*done*/, std::int32_t /*count*/) {}
};

enum class ReadEnd {
    StatusFailed,      // nothing was sent after the status
    SourcesOffFailed,  // switching logging off failed; the sources were restored all the same
    CountReached,
    NoMoreRecords,
    Interrupted,
    RecordFailed,      // a next-record command failed
};

struct ReadOutcome {
    ReadEnd end = ReadEnd::CountReached;
    int result = 0;         // the failing command's result code, where one failed
    int restoreResult = 0;  // the restore of the sources; negative: the unit may be left not logging
};

// Reads `count` records from position `start` (counted back from the newest)
// through UnitSocket, appending the header and one line per shown record.
ReadOutcome ReadRecords(ReadHooks& hooks, std::int32_t start, std::int32_t count);

// The start position sent to the unit: start, or availableRecords when start
// is larger as an unsigned number (a negative start included).
std::uint32_t ClampedStart(std::int32_t start, std::uint32_t availableRecords);
