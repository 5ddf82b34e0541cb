#include "logger/session/reply_frame.h"

#include <cstring>

#include "common/byte_order.h"

int BuildRequestFrame(std::uint8_t unitId, std::uint8_t command, int length,
                      const std::uint8_t* payload, std::uint8_t* frame, std::uint16_t transactionId)
{
    const int n = length;
    PutBe16(frame + 0, transactionId);
    PutBe16(frame + 2, 0);                         // protocol identifier
    PutBe16(frame + 4, std::uint16_t(n + 13));     // bytes from the unit identifier on
    frame[6] = unitId;
    frame[7] = ReadWriteMultipleFunction;
    PutBe16(frame + 8, 0xFFFF);                    // read starting address: none
    PutBe16(frame + 10, 0);                        // quantity to read
    PutBe16(frame + 12, 0xFFFF);                   // write starting address: none
    PutBe16(frame + 14, std::uint16_t((n + 3) / 2));  // registers holding command, length and payload
    frame[16] = std::uint8_t(n);                   // write byte count carries the payload length
    frame[17] = command;
    frame[18] = std::uint8_t(n);
    if (n > 0)
        std::memcpy(frame + RequestHeadLength, payload, std::size_t(n));
    return RequestHeadLength + n;
}

ReplyFrame ExamineReply(const std::uint8_t* bytes, std::size_t count)
{
    ReplyFrame frame;
    if (count < 8)
        return frame;
    frame.functionCode = bytes[7];
    // The unit identifier stays unexamined (gateways rewrite it); a function
    // code other than the request's or its exception's is no reply to it.
    if (bytes[7] != ReadWriteMultipleFunction && bytes[7] != (ReadWriteMultipleFunction | ExceptionFlag)) {
        frame.shape = ReplyShape::Foreign;
        return frame;
    }
    if (bytes[7] & ExceptionFlag) {
        if (count >= std::size_t(ExceptionReplyLength)) {
            frame.shape = ReplyShape::Exception;
            frame.frameLength = ExceptionReplyLength;
            frame.exceptionCode = bytes[8];
        }
        return frame;
    }
    if (count < std::size_t(ReplyPayloadOffset))
        return frame;
    const std::uint8_t m = bytes[10];
    if (count < std::size_t(ReplyPayloadOffset) + m)
        return frame;
    frame.shape = ReplyShape::Payload;
    frame.frameLength = std::size_t(ReplyPayloadOffset) + m;
    frame.payloadLength = m;
    return frame;
}
