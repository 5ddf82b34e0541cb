#pragma once
// The simulated unit's communication log: a cyclic buffer of records, a CPU
// tick clock, logging sources, counters since the last reset, a read pointer,
// and generated serial and TCP traffic. Time is passed in explicitly, in
// milliseconds since the unit started, so the log can be driven by a test.

#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <vector>

struct SimRecord {
    std::uint8_t kind = 2;
    std::uint8_t command = 0;
    std::uint8_t address = 0;
    std::uint8_t spare = 0;  // byte 3, which the logger does not read
    std::uint32_t tickTime = 0;
    std::vector<std::uint8_t> written;
    std::vector<std::uint8_t> read;

    // The LogRecord reply bytes; counts and data are cut to fit 255 bytes.
    std::vector<std::uint8_t> Bytes() const;
    std::uint32_t Size() const { return std::uint32_t(Bytes().size()); }
};

// Kinds the generator writes: a command seen on the serial interface or on TCP.
constexpr std::uint8_t SerialRecordKind = 2;
constexpr std::uint8_t TcpRecordKind = 3;
// Bits of the logging sources byte.
constexpr std::uint8_t SourceSerialBit = 0x01;
constexpr std::uint8_t SourceTcpBit = 0x02;

struct UnitLogSettings {
    std::uint32_t bufferSize = 500001;  // bytes of record data the cyclic buffer holds
    std::uint32_t tickPeriod = 10;      // ms per CPU tick
    std::uint32_t startTicks = 0;       // CPU ticks at start (to place the clock near a wrap)
    std::uint32_t markTicks = 0;        // CPU ticks of the last counter reset
    std::uint8_t sources = 0x03;        // logging sources at start
    double rate = 0;                    // generated commands per second on each interface
    std::uint64_t seed = 1;
    // A status that counts this many records more than the log holds (as a
    // unit counting since its reset, after the buffer wrapped); an index
    // past the oldest held reads from the oldest.
    std::uint32_t availableExtra = 0;
    bool zeroIsNewest = false;  // read pointer index 0 means the newest record, not past it
};

class UnitLog {
public:
    explicit UnitLog(const UnitLogSettings& settings);

    std::uint32_t CpuTicks(std::uint64_t nowMs) const;

    // Generates the traffic due up to nowMs.
    void Advance(std::uint64_t nowMs);

    // Logs a record whatever the sources (a script of records).
    void Append(const SimRecord& record);

    std::vector<std::uint8_t> Status(std::uint64_t nowMs) const;  // 29-byte status block
    std::vector<std::uint8_t> LastCommand() const;                // empty before any traffic
    void SetReadPointer(std::uint32_t index);
    std::vector<std::uint8_t> NextRecord();                       // empty past the newest record
    // The index of the newest record logged at or before `ticks`, 0 when no
    // record is that old. The logger forms `ticks` from its 32-bit
    // milliseconds, which wrap long before the ticks do: the target is read
    // as that distance back from the clock now.
    std::uint32_t FindTime(std::uint32_t ticks, std::uint64_t nowMs) const;
    void ResetCounters(std::uint64_t nowMs);
    void SetSources(std::uint8_t sources) { sources_ = sources; }
    std::uint8_t Sources() const { return sources_; }

private:
    SimRecord Generate(std::uint8_t kind, std::uint64_t atMs);
    std::uint64_t NewestSeq() const { return firstSeq_ + records_.size(); }  // one past the newest

    UnitLogSettings settings_;
    std::mt19937_64 random_;
    std::deque<SimRecord> records_;
    std::uint64_t firstSeq_ = 1;      // sequence number of records_.front()
    std::uint64_t heldBytes_ = 0;
    std::uint32_t dataLength_ = 0;    // bytes logged since the reset, wrapping
    std::uint32_t markTicks_ = 0;
    std::uint8_t sources_;
    std::uint64_t readSeq_ = 0;       // next record to read; 0 = none
    std::uint64_t nextTrafficMs_[2] = {0, 0};
    SimRecord lastCommand_;
    bool anyTraffic_ = false;
};
