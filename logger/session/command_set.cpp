/*
 * Builds the unit's requests and checks and decodes its replies. A request is laid out in the
 * caller's buffer, and the reply comes back in that same buffer, so each command overwrites what
 * the last one left there. Results are negative for a failure and otherwise the reply's length.
 * AtLeast and RecordReply turn replies too short for their layout into failures before anything is
 * decoded.
 */
#include "logger/session/command_set.h"

#include "common/byte_order.h"
#include "logger/session/unit_link.h"

StatusBlock DecodeStatus(const std::uint8_t* b)
{
    // One byte, then seven little-endian 32-bit numbers from offset 1: 1 + 7 x 4 = 29 bytes.
    // Nothing here checks the length; the caller must have done so.
    StatusBlock s;
    s.logSources = b[0];
    s.availableRecords = GetLe32(b + 1);
    s.dataLength = GetLe32(b + 5);
    s.readCounter = GetLe32(b + 9);
    s.markTicks = GetLe32(b + 13);
    s.cpuTicks = GetLe32(b + 17);
    s.tickPeriod = GetLe32(b + 21);
    s.bufferSize = GetLe32(b + 25);
    return s;
}

std::string IdentificationText(const std::uint8_t* payload, int length)
{
    std::string text;
    for (int i = 0; i < length && payload[i] != 0; ++i)
        text += char(payload[i]);
    return text;
}

std::optional<std::uint32_t> RecordIndex(const std::uint8_t* payload, int length)
{
    if (length < 4)
        return std::nullopt;
    return GetLe32(payload);
}

std::uint32_t LogRecordView::tickTime() const
{
    // Put together through Byte() so that a short reply gives zeros instead of a read past its
    // end. Bytes 10 27 00 00 (hex) give 10000.
    return std::uint32_t(Byte(4)) | std::uint32_t(Byte(5)) << 8 | std::uint32_t(Byte(6)) << 16 |
           std::uint32_t(Byte(7)) << 24;
}

std::optional<std::uint8_t> LogRecordView::data(int i) const
{
    // Data follows the 10-byte head: in a 12-byte reply data(1) is byte 11, and data(2) is absent.
    const int offset = HeaderLength + i;
    if (i < 0 || offset >= length_)
        return std::nullopt;
    return bytes_[offset];
}

namespace {

int Query(UnitLink& link, std::uint8_t* buffer, std::uint8_t sub)
{
    buffer[0] = sub;
    return link.Command(LogUnitId, LogQueryCommand, 1, buffer);
}

int QueryWithOperand(UnitLink& link, std::uint8_t* buffer, std::uint8_t sub, std::uint32_t operand)
{
    buffer[0] = sub;
    PutLe32(buffer + 1, operand);
    return link.Command(LogUnitId, LogQueryCommand, 5, buffer);
}

}  // namespace

int SendIdentify(UnitLink& link, std::uint8_t* buffer)
{
    return link.Command(IdentifyUnitId, IdentifyCommand, 0, buffer);
}

// A reply of `result` bytes that is too short for its command's layout fails
// with `shortResult`, its length kept as the failure's detail.
int AtLeast(UnitLink& link, int result, int minimum, int shortResult)
{
    // An earlier failure passes through unchanged, so its own code and detail survive.
    if (result < 0 || result >= minimum)
        return result;
    return link.FailedWithDetail(shortResult, std::uint8_t(result));
}

// A record reply: 0 or 1 byte is the end of the records, more is a record,
// which has at least its head.
int RecordReply(UnitLink& link, int result)
{
    // 0, 1 and negative results pass as they are; 2 to 9 bytes become LinkErrShortRecord.
    if (result <= 1)
        return result;
    return AtLeast(link, result, LogRecordView::HeaderLength, LinkErrShortRecord);
}

int SendStatus(UnitLink& link, std::uint8_t* buffer)
{
    return AtLeast(link, Query(link, buffer, QueryStatus), StatusBlockLength, LinkErrShortStatus);
}

int SendLastCommand(UnitLink& link, std::uint8_t* buffer) { return RecordReply(link, Query(link, buffer, QueryLastCommand)); }
int SendNextRecord(UnitLink& link, std::uint8_t* buffer) { return RecordReply(link, Query(link, buffer, QueryNextRecord)); }

int SendNextRecordPipelined(UnitLink& link)
{
    const std::uint8_t payload[1] = {QueryNextRecord};
    return link.SendPipelined(LogUnitId, LogQueryCommand, 1, payload);
}

int TakeNextRecord(UnitLink& link, std::uint8_t* buffer)
{
    return RecordReply(link, link.TakePipelined(buffer));
}

bool UnitTakesPipelinedRequests(UnitLink& link)
{
    const std::uint8_t payload[1] = {QueryStatus};
    return link.ProbePipelining(LogUnitId, LogQueryCommand, 1, payload, StatusBlockLength);
}

int SendSetReadPointer(UnitLink& link, std::uint8_t* buffer, std::uint32_t index)
{
    return QueryWithOperand(link, buffer, QuerySetReadPointer, index);
}

int SendFindTime(UnitLink& link, std::uint8_t* buffer, std::uint32_t ticks)
{
    // Four bytes are what RecordIndex needs to give a value.
    return AtLeast(link, QueryWithOperand(link, buffer, QueryFindTime, ticks), 4, LinkErrShortIndex);
}

int SendResetCounters(UnitLink& link, std::uint8_t* buffer)
{
    buffer[0] = ControlResetCounters;
    return link.Command(LogUnitId, LogControlCommand, 1, buffer);
}

int SendSetSources(UnitLink& link, std::uint8_t* buffer, std::uint8_t sources)
{
    buffer[0] = ControlSetSources;
    // The byte replaces the whole set of sources: a read sends 0 to stop logging, then the saved
    // byte to restore it.
    buffer[1] = sources;
    return link.Command(LogUnitId, LogControlCommand, 2, buffer);
}

std::optional<StatusBlock> ReadStatus(UnitLink& link, std::uint8_t* buffer, int* result)
{
    const int r = SendStatus(link, buffer);
    // Stored before the check, so the caller learns the reason when the status is absent.
    if (result)
        *result = r;
    if (r < StatusBlockLength)
        return std::nullopt;
    return DecodeStatus(buffer);
}
