#pragma once
// The Modbus/TCP function-23 frames that carry the unit's private commands.
// Pure data: building a request and recognising a whole reply in received
// bytes; the socket work is in unit_link.

#include <cstddef>
#include <cstdint>

constexpr std::uint8_t ReadWriteMultipleFunction = 23;  // Modbus function code 0x17
constexpr std::uint8_t ExceptionFlag = 0x80;            // set in a reply's function code on an exception
constexpr int RequestHeadLength = 19;                   // bytes before the payload in a request
constexpr int MaxRequestPayload = 245;                  // largest payload that fits the request frame
constexpr int RequestFrameSize = 264;
constexpr int ReplyBufferSize = 261;                    // most bytes one receive takes
constexpr int ReplyPayloadOffset = 11;                  // the reply payload follows its length byte at 10
constexpr int ExceptionReplyLength = 9;                 // header, function code, exception code
constexpr int CallerBufferSize = 256;                   // every caller's command buffer

// Writes the request for `length` payload bytes into `frame` (at least
// RequestFrameSize bytes) and returns the frame's size, 19 + length.
// `length` must be 0..MaxRequestPayload.
int BuildRequestFrame(std::uint8_t unitId, std::uint8_t command, int length,
                      const std::uint8_t* payload, std::uint8_t* frame, std::uint16_t transactionId = 0);

enum class ReplyShape {
    Incomplete,  // more bytes are needed before the reply can be judged
    Exception,   // a Modbus exception response (function code 0x97)
    Foreign,     // a function code that is neither 0x17 nor 0x97
    Payload,     // a reply carrying payloadLength bytes from offset 11
};

struct ReplyFrame {
    ReplyShape shape = ReplyShape::Incomplete;
    std::size_t frameLength = 0;    // bytes the whole reply takes, when not Incomplete
    std::uint8_t payloadLength = 0;
    std::uint8_t exceptionCode = 0;  // byte 8 of an exception response
    std::uint8_t functionCode = 0;   // byte 7, once 8 bytes are there
};

// Judges the reply at the start of `bytes`. A reply's extent follows from its
// function code and its payload length byte (offset 10); the MBAP header and
// the byte count are not trusted.
ReplyFrame ExamineReply(const std::uint8_t* bytes, std::size_t count);
