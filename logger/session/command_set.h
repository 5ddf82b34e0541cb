#pragma once
// The unit's private command set: command codes,
// the requests the logger sends and the layouts of the replies it reads.

#include <cstdint>
#include <optional>
#include <string>

#include "logger/session/unit_link.h"

// Unit identifiers and command codes.
constexpr std::uint8_t IdentifyUnitId = 0;
constexpr std::uint8_t LogUnitId = 32;
constexpr std::uint8_t IdentifyCommand = 128;
constexpr std::uint8_t LogQueryCommand = 199;
constexpr std::uint8_t LogControlCommand = 99;

// Sub-commands of LogQueryCommand (payload byte 0).
constexpr std::uint8_t QueryStatus = 0;
constexpr std::uint8_t QueryLastCommand = 1;
constexpr std::uint8_t QueryNextRecord = 3;
constexpr std::uint8_t QuerySetReadPointer = 4;
constexpr std::uint8_t QueryFindTime = 5;

// Sub-commands of LogControlCommand.
constexpr std::uint8_t ControlResetCounters = 0;
constexpr std::uint8_t ControlSetSources = 1;

// Bits of the logging sources byte.
constexpr std::uint8_t SourceSerial = 0x01;
constexpr std::uint8_t SourceTcp = 0x02;

constexpr int CommandBufferSize = 256;

constexpr int StatusBlockLength = 29;

struct StatusBlock {
    std::uint8_t logSources = 0;
    std::uint32_t availableRecords = 0;
    std::uint32_t dataLength = 0;
    std::uint32_t readCounter = 0;
    std::uint32_t markTicks = 0;
    std::uint32_t cpuTicks = 0;
    std::uint32_t tickPeriod = 0;
    std::uint32_t bufferSize = 0;
};

// The fields of a status reply; `buffer` holds at least StatusBlockLength bytes.
StatusBlock DecodeStatus(const std::uint8_t* buffer);

// The unit's name: the payload up to its first zero byte, at most `length` bytes.
std::string IdentificationText(const std::uint8_t* payload, int length);

// The record index of a find reply of `length` bytes; nullopt when the reply
// is too short to hold one.
std::optional<std::uint32_t> RecordIndex(const std::uint8_t* payload, int length);

// A LogRecord reply of `length` bytes, read without going past its end: header
// bytes the reply does not hold read as 0, and data bytes past the end are
// absent.
class LogRecordView {
public:
    static constexpr int HeaderLength = 10;

    LogRecordView(const std::uint8_t* payload, int length) : bytes_(payload), length_(length) {}

    std::uint8_t kind() const { return Byte(0); }
    std::uint8_t command() const { return Byte(1); }
    std::uint8_t address() const { return Byte(2); }
    std::uint32_t tickTime() const;
    std::uint8_t writeCount() const { return Byte(8); }
    std::uint8_t readCount() const { return Byte(9); }
    // Data byte i (0 = first written byte); nullopt past the reply's end.
    std::optional<std::uint8_t> data(int i) const;
    // kind 0 and 1 carry nothing the logger shows.
    bool shown() const { return length_ > 1 && kind() > 1; }

private:
    std::uint8_t Byte(int offset) const { return offset < length_ ? bytes_[offset] : 0; }

    const std::uint8_t* bytes_;
    int length_;
};

// The requests of the command set, each one command on `link` through
// `buffer` (256 bytes); they return the command's result, or a failure when
// the reply is too short for the command's layout: a status block under 29
// bytes (LinkErrShortStatus), a record of 2 to 9 bytes (LinkErrShortRecord;
// 0 or 1 byte is the end of the records), an index under 4 bytes
// (LinkErrShortIndex).
int SendIdentify(UnitLink& link, std::uint8_t* buffer);
int SendStatus(UnitLink& link, std::uint8_t* buffer);
int SendLastCommand(UnitLink& link, std::uint8_t* buffer);
int SendNextRecord(UnitLink& link, std::uint8_t* buffer);
int SendSetReadPointer(UnitLink& link, std::uint8_t* buffer, std::uint32_t index);
int SendFindTime(UnitLink& link, std::uint8_t* buffer, std::uint32_t ticks);
int SendResetCounters(UnitLink& link, std::uint8_t* buffer);
int SendSetSources(UnitLink& link, std::uint8_t* buffer, std::uint8_t sources);

// Next record, pipelined: the request sent without waiting, and the reply to
// the oldest one taken, checked as SendNextRecord checks it.
int SendNextRecordPipelined(UnitLink& link);
int TakeNextRecord(UnitLink& link, std::uint8_t* buffer);
// Whether the unit answers status requests sent back to back in order (see
// UnitLink::ProbePipelining); asked once per connection.
bool UnitTakesPipelinedRequests(UnitLink& link);

// Status through `buffer`; nullopt when the command fails. `result`, when
// given, receives the command's result.
std::optional<StatusBlock> ReadStatus(UnitLink& link, std::uint8_t* buffer, int* result = nullptr);
