/*
 * Records come in through Append, called directly or by Advance, and are numbered by place:
 * firstSeq_ plus the index in the deque. Eviction and reset raise firstSeq_ instead of
 * renumbering, so the read position, itself a sequence number, stays comparable while records
 * disappear under it. SetReadPointer has to place that position before NextRecord returns
 * anything. The other methods do not generate traffic themselves, so a caller that wants it up to
 * date runs Advance first. The class takes no lock of its own.
 */
#include "unitsim/unit_log.h"

#include <algorithm>

#include "common/byte_order.h"

std::vector<std::uint8_t> SimRecord::Bytes() const
{
    // The 10-byte header leaves 245 bytes for data, and written data takes its share first: 200
    // written and 100 read bytes give w = 200 and r = 45, 255 bytes in all.
    const std::size_t w = std::min<std::size_t>(written.size(), 245);
    const std::size_t r = std::min<std::size_t>(read.size(), 245 - w);
    std::vector<std::uint8_t> bytes(10 + w + r);
    bytes[0] = kind;
    bytes[1] = command;
    bytes[2] = address;
    bytes[3] = spare;
    PutLe32(bytes.data() + 4, tickTime);
    bytes[8] = std::uint8_t(w);
    bytes[9] = std::uint8_t(r);
    std::copy_n(written.begin(), w, bytes.begin() + 10);
    std::copy_n(read.begin(), r, bytes.begin() + 10 + long(w));
    return bytes;
}

UnitLog::UnitLog(const UnitLogSettings& settings)
    : settings_(settings), random_(settings.seed), markTicks_(settings.markTicks),
      sources_(settings.sources)
{
}

std::uint32_t UnitLog::CpuTicks(std::uint64_t nowMs) const
{
    // A period of 0 stops the clock at its start value, and must be caught before the division.
    if (settings_.tickPeriod == 0)
        return settings_.startTicks;
    return settings_.startTicks + std::uint32_t(nowMs / settings_.tickPeriod);
}

// The random draws come in a fixed order, so a seed repeats its traffic; adding or moving a draw
// changes the records that follow.
SimRecord UnitLog::Generate(std::uint8_t kind, std::uint64_t atMs)
{
    static const std::uint8_t commands[] = {3, 4, 6, 16, 23};
    auto below = [this](unsigned n) { return unsigned(random_() % n); };
    SimRecord record;
    record.kind = kind;
    record.command = commands[below(sizeof commands)];
    record.address = std::uint8_t(1 + below(247));
    record.tickTime = CpuTicks(atMs);
    record.written.resize(2 + below(8));
    record.read.resize(below(12));
    for (auto& b : record.written)
        b = std::uint8_t(random_());
    for (auto& b : record.read)
        b = std::uint8_t(random_());
    return record;
}

void UnitLog::Advance(std::uint64_t nowMs)
{
    if (settings_.rate <= 0)
        return;
    // At least 1 ms, since with an interval of 0 the loop below would never get past nowMs.
    const auto interval = std::max<std::uint64_t>(1, std::uint64_t(1000.0 / settings_.rate));
    const std::uint8_t kinds[2] = {SerialRecordKind, TcpRecordKind};
    const std::uint8_t bits[2] = {SourceSerialBit, SourceTcpBit};
    // Bound the work when a caller jumps far ahead: older traffic is skipped.
    for (std::uint64_t& next : nextTrafficMs_)
        if (nowMs > next + 100'000 * interval)
            next = nowMs - 100'000 * interval;
    // The two interfaces' commands, in the order they happened.
    for (;;) {
        const int source = nextTrafficMs_[0] <= nextTrafficMs_[1] ? 0 : 1;
        std::uint64_t& next = nextTrafficMs_[source];
        if (next > nowMs)
            break;
        // Generated even while the source is off, so LastCommand still shows it and switching
        // sources does not shift the random sequence.
        lastCommand_ = Generate(kinds[source], next);
        anyTraffic_ = true;
        if (sources_ & bits[source])
            Append(lastCommand_);
        next += interval;
    }
}

void UnitLog::Append(const SimRecord& record)
{
    const std::uint32_t size = record.Size();
    records_.push_back(record);
    heldBytes_ += size;
    dataLength_ += size;
    // A record larger than the whole buffer evicts everything, itself included. dataLength_ is not
    // reduced, as it counts bytes logged, not bytes held.
    while (heldBytes_ > settings_.bufferSize && !records_.empty()) {
        heldBytes_ -= records_.front().Size();
        records_.pop_front();
        ++firstSeq_;
    }
}

std::vector<std::uint8_t> UnitLog::Status(std::uint64_t nowMs) const
{
    std::vector<std::uint8_t> block(29);
    const std::uint32_t toRead = readSeq_ != 0 && readSeq_ < NewestSeq() ? std::uint32_t(NewestSeq() - readSeq_) : 0;
    block[0] = sources_;
    const std::uint64_t counted = std::uint64_t(records_.size()) + settings_.availableExtra;
    PutLe32(block.data() + 1, std::uint32_t(std::min<std::uint64_t>(counted, 0xFFFFFFFF)));
    PutLe32(block.data() + 5, dataLength_);
    PutLe32(block.data() + 9, toRead);
    PutLe32(block.data() + 13, markTicks_);
    PutLe32(block.data() + 17, CpuTicks(nowMs));
    PutLe32(block.data() + 21, settings_.tickPeriod);
    PutLe32(block.data() + 25, settings_.bufferSize);
    return block;
}

std::vector<std::uint8_t> UnitLog::LastCommand() const
{
    if (!anyTraffic_ && records_.empty())
        return {};
    // Appended records do not set lastCommand_, so before any generated traffic the newest of them
    // stands in.
    return anyTraffic_ ? lastCommand_.Bytes() : records_.back().Bytes();
}

void UnitLog::SetReadPointer(std::uint32_t index)
{
    // Index k is the k-th most recent record; past the oldest held means the oldest.
    if (index == 0 && settings_.zeroIsNewest)
        index = 1;
    if (index == 0 || records_.empty()) {
        readSeq_ = 0;
        return;
    }
    const std::uint64_t k = std::min<std::uint64_t>(index, records_.size());
    // With records 1 to 5 held, NewestSeq() is 6, so index 2 gives 4: two reads return records 4
    // and 5, the next is empty.
    readSeq_ = NewestSeq() - k;
}

std::vector<std::uint8_t> UnitLog::NextRecord()
{
    if (readSeq_ < firstSeq_ && readSeq_ != 0)
        readSeq_ = firstSeq_;  // overwritten meanwhile: go on from the oldest held
    if (readSeq_ == 0 || readSeq_ >= NewestSeq())
        return {};
    return records_[std::size_t(readSeq_++ - firstSeq_)].Bytes();
}

std::uint32_t UnitLog::FindTime(std::uint32_t ticks, std::uint64_t nowMs) const
{
    std::uint32_t target = ticks;
    if (const std::uint32_t period = settings_.tickPeriod; period != 0) {
        // ticks = (target ms mod 2^32) / period: its distance back from now in
        // milliseconds is right whether or not they wrapped, and back from
        // now in ticks it is the target on this clock. While the milliseconds
        // have not wrapped this is `ticks` itself.
        const std::uint32_t now = CpuTicks(nowMs);
        // Unsigned wrap does the work: with period 10, now = 429496740 and ticks = 5, the products
        // are 104 and 50, so backMs is 54 and the target is 5 ticks back, 429496735.
        const std::uint32_t backMs = now * period - ticks * period;
        target = now - backMs / period;
    }
    // The newest record logged at or before the target, on a clock that wraps.
    for (std::size_t i = records_.size(); i-- > 0;)
        if (std::int32_t(target - records_[i].tickTime) >= 0)
            return std::uint32_t(records_.size() - i);
    return 0;
}

void UnitLog::ResetCounters(std::uint64_t nowMs)
{
    // Numbering goes on past the cleared records rather than restarting, and never returns to 0,
    // which readSeq_ uses for no position.
    firstSeq_ += records_.size();
    records_.clear();
    heldBytes_ = 0;
    dataLength_ = 0;
    readSeq_ = 0;
    markTicks_ = CpuTicks(nowMs);
}
