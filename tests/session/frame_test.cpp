/*
 * Checks both directions of the wire format on byte arrays, with no socket involved. Requests are
 * built and compared byte for byte with complete expected frames. Replies are classified by shape,
 * and the frame length tells how many bytes a recognised reply occupies, so that what follows can
 * be taken as the next one.
 */
#include <gtest/gtest.h>

#include <vector>

#include "logger/session/reply_frame.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct RequestCase {
    const char* name;
    std::uint8_t unitId;
    std::uint8_t command;
    Bytes payload;
    Bytes frame;
};

TEST(RequestFrame, BytesOnTheWire)
{
    // Byte 5 counts the bytes after it: 14 in the 20-byte status frame. Bytes 14 and 15 count
    // 16-bit words over the command byte, the length byte and the payload, rounded up, so five
    // payload bytes make 7 bytes and 4 words. The payload length itself stands both before and
    // after the command byte.
    const RequestCase cases[] = {
        {"identify", 0, 128, {},
         {0x00, 0x00, 0x00, 0x00, 0x00, 0x0D, 0x00, 0x17, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x01, 0x00, 0x80, 0x00}},
        {"status", 32, 199, {0x00},
         {0x00, 0x00, 0x00, 0x00, 0x00, 0x0E, 0x20, 0x17, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x02, 0x01, 0xC7, 0x01, 0x00}},
        {"sources", 32, 99, {0x01, 0x03},
         {0x00, 0x00, 0x00, 0x00, 0x00, 0x0F, 0x20, 0x17, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x02, 0x02, 0x63, 0x02, 0x01, 0x03}},
        {"five-byte payload", 32, 199, {0x04, 0x2A, 0x00, 0x00, 0x00},
         {0x00, 0x00, 0x00, 0x00, 0x00, 0x12, 0x20, 0x17, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x04, 0x05, 0xC7, 0x05,
          0x04, 0x2A, 0x00, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        std::uint8_t frame[RequestFrameSize];
        const int size = BuildRequestFrame(c.unitId, c.command, int(c.payload.size()), c.payload.data(), frame);
        EXPECT_EQ(Bytes(frame, frame + size), c.frame) << c.name;
    }
}

struct ReplyCase {
    const char* name;
    Bytes bytes;
    ReplyShape shape;
    // Stays 0 for foreign and incomplete replies, which have no usable end.
    std::size_t frameLength;
    std::uint8_t payloadLength;
};

TEST(ReplyFrame, WholeRepliesAreRecognisedByFunctionCodeAndLengthByte)
{
    // Seven bytes ending in the unit identifier, so a tail starts with the function code at index
    // 7 and has its length byte at index 10.
    const Bytes header = {0, 0, 0, 0, 0, 6, 32};
    auto with = [&](Bytes tail) {
        Bytes b = header;
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };
    // A payload reply is 11 bytes plus its length byte: the trailing-bytes row holds 14 bytes but
    // ends at 11 + 1 = 12, leaving two. An exception is function code 0x17 with the top bit set,
    // 0x97, and ends after its code, at 9 bytes.
    const ReplyCase cases[] = {
        {"exception", with({0x97, 0x04}), ReplyShape::Exception, 9, 0},
        {"another function's exception", with({0x83, 0x02, 0xEE}), ReplyShape::Foreign, 0, 0},
        {"another function's reply", with({0x03, 0x02, 0xC7, 0x00}), ReplyShape::Foreign, 0, 0},
        {"any unit identifier", {0, 0, 0, 0, 0, 6, 0xFF, 0x17, 0x02, 0xC7, 0x00}, ReplyShape::Payload, 11, 0},
        {"eight bytes", with({0x17}), ReplyShape::Incomplete, 0, 0},
        {"exception missing its code", with({0x97}), ReplyShape::Incomplete, 0, 0},
        {"empty payload", with({0x17, 0x02, 0xC7, 0x00}), ReplyShape::Payload, 11, 0},
        {"two payload bytes", with({0x17, 0x04, 0xC7, 0x02, 0xAB, 0xCD}), ReplyShape::Payload, 13, 2},
        {"trailing bytes belong to the next reply", with({0x17, 0x03, 0xC7, 0x01, 0xAB, 0x00, 0x00}),
         ReplyShape::Payload, 12, 1},
        {"length byte claims more than arrived", with({0x17, 0x04, 0xC7, 0x05, 0xAB}), ReplyShape::Incomplete, 0, 0},
        {"header length is not trusted", {0, 0, 0, 0, 0xFF, 0xFF, 32, 0x17, 0x00, 0xC7, 0x00}, ReplyShape::Payload, 11, 0},
        {"ten bytes", with({0x17, 0x02, 0xC7}), ReplyShape::Incomplete, 0, 0},
    };
    for (const auto& c : cases) {
        const ReplyFrame f = ExamineReply(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(f.shape, c.shape) << c.name;
        EXPECT_EQ(f.frameLength, c.frameLength) << c.name;
        EXPECT_EQ(f.payloadLength, c.payloadLength) << c.name;
    }
}

}  // namespace
