/*
 * Turns the log unit's queries and controls into link commands and decodes the replies. A command
 * that waits for its reply puts its sub-command byte and operand, if any, into the caller's
 * buffer, and the reply's payload comes back in that same buffer, with its length or a negative
 * failure code as the result. Replies that carry a status, a record or an index are checked for
 * length, so that a short one becomes a failure before its fields are used.
 */
#include "logger/link/command_set.h"

#include "common/byte_order.h"
#include "logger/link/unit_link.h"

int UnitSocket = -1;
std::uint8_t CommandBuffer[CommandBufferSize];
std::uint8_t LastCommandCopy[CommandBufferSize];

// Reads 29 bytes without a length check: one byte of sources, then seven little-endian 32-bit
// values at offsets 1, 5 and so on up to 25. The caller checks the length first, as ReadStatus
// does.
StatusBlock DecodeStatus(const std::uint8_t* b)
{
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
    return std::uint32_t(Byte(4)) | std::uint32_t(Byte(5)) << 8 | std::uint32_t(Byte(6)) << 16 |
           std::uint32_t(Byte(7)) << 24;
}

std::optional<std::uint8_t> LogRecordView::data(int i) const
{
    // `i` counts from the end of the record's head; an index outside the bytes received gives
    // nullopt instead of a read past them.
    const int offset = HeaderLength + i;
    if (i < 0 || offset >= length_)
        return std::nullopt;
    return bytes_[offset];
}

namespace {

int Query(int socket, std::uint8_t* buffer, std::uint8_t sub)
{
    buffer[0] = sub;
    return UnitCommand(socket, LogUnitId, LogQueryCommand, 1, buffer);
}

int QueryWithOperand(int socket, std::uint8_t* buffer, std::uint8_t sub, std::uint32_t operand)
{
    buffer[0] = sub;
    PutLe32(buffer + 1, operand);
    return UnitCommand(socket, LogUnitId, LogQueryCommand, 5, buffer);
}

}  // namespace

int SendIdentify(int socket, std::uint8_t* buffer)
{
    return UnitCommand(socket, IdentifyUnitId, IdentifyCommand, 0, buffer);
}

// A reply of `result` bytes that is too short for its command's layout fails
// with `shortResult`, its length kept as the failure's detail.
int AtLeast(int result, int minimum, int shortResult)
{
    if (result < 0 || result >= minimum)
        return result;
    return UnitFailedWithDetail(shortResult, std::uint8_t(result));
}

// A record reply: 0 or 1 byte is the end of the records, more is a record,
// which has at least its head.
int RecordReply(int result)
{
    // Failure codes are negative, so they leave here too, unchanged.
    if (result <= 1)
        return result;
    return AtLeast(result, LogRecordView::HeaderLength, LinkErrShortRecord);
}

int SendStatus(int socket, std::uint8_t* buffer)
{
    return AtLeast(Query(socket, buffer, QueryStatus), StatusBlockLength, LinkErrShortStatus);
}

int SendLastCommand(int socket, std::uint8_t* buffer) { return RecordReply(Query(socket, buffer, QueryLastCommand)); }
int SendNextRecord(int socket, std::uint8_t* buffer) { return RecordReply(Query(socket, buffer, QueryNextRecord)); }

// Only sends the request: the reply is collected by TakeNextRecord, which applies the same length
// rule as SendNextRecord.
int SendNextRecordPipelined(int socket)
{
    const std::uint8_t payload[1] = {QueryNextRecord};
    return UnitSendPipelined(socket, LogUnitId, LogQueryCommand, 1, payload);
}

int TakeNextRecord(int socket, std::uint8_t* buffer)
{
    return RecordReply(UnitTakePipelined(socket, buffer));
}

bool UnitTakesPipelinedRequests(int socket)
{
    const std::uint8_t payload[1] = {QueryStatus};
    return UnitProbePipelining(socket, LogUnitId, LogQueryCommand, 1, payload, StatusBlockLength);
}

int SendSetReadPointer(int socket, std::uint8_t* buffer, std::uint32_t index)
{
    return QueryWithOperand(socket, buffer, QuerySetReadPointer, index);
}

int SendFindTime(int socket, std::uint8_t* buffer, std::uint32_t ticks)
{
    return AtLeast(QueryWithOperand(socket, buffer, QueryFindTime, ticks), 4, LinkErrShortIndex);
}

int SendResetCounters(int socket, std::uint8_t* buffer)
{
    buffer[0] = ControlResetCounters;
    return UnitCommand(socket, LogUnitId, LogControlCommand, 1, buffer);
}

int SendSetSources(int socket, std::uint8_t* buffer, std::uint8_t sources)
{
    buffer[0] = ControlSetSources;
    buffer[1] = sources;
    return UnitCommand(socket, LogUnitId, LogControlCommand, 2, buffer);
}

std::optional<StatusBlock> ReadStatus(int socket, int* result)
{
    // Overwrites the shared CommandBuffer, so an earlier reply still held there is lost.
    const int r = SendStatus(socket, CommandBuffer);
    if (result)
        *result = r;
    // Also catches the negative failure codes; the buffer then holds no whole status to decode.
    if (r < StatusBlockLength)
        return std::nullopt;
    return DecodeStatus(CommandBuffer);
}
