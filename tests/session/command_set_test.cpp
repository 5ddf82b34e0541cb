/*
 * Decodes hand-written reply bytes without a connection and checks the values read from them. Each
 * decoder is tried at the edges of its input, where a reply is cut short or a field is absent. A
 * missing value must stay distinct from a real zero, except in a record's header, where missing
 * bytes count as 0.
 */
#include <gtest/gtest.h>

#include <vector>

#include "logger/session/command_set.h"

namespace {

TEST(CommandSet, StatusBlockFields)
{
    // Numbers are little-endian and packed without padding after the first byte: 0x8D, 0x0E at
    // offset 17 give 0x0E8D = 3725.
    std::uint8_t b[CommandBufferSize] = {0x03, 0x10, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00,
                                         0x00, 0x00, 0x00, 0x00, 0x80, 0x8D, 0x0E, 0x00, 0x00, 0xE8, 0x03, 0x00,
                                         0x00, 0x21, 0xA1, 0x07, 0x00};
    const StatusBlock s = DecodeStatus(b);
    EXPECT_EQ(s.logSources, 3);
    EXPECT_EQ(s.availableRecords, 16u);
    EXPECT_EQ(s.dataLength, 32u);
    EXPECT_EQ(s.readCounter, 5u);
    EXPECT_EQ(s.markTicks, 0x80000000u);
    EXPECT_EQ(s.cpuTicks, 3725u);
    EXPECT_EQ(s.tickPeriod, 1000u);
    EXPECT_EQ(s.bufferSize, 500001u);
}

TEST(CommandSet, IdentificationTextEndsAtZeroOrAtTheReply)
{
    const std::uint8_t withZero[] = {'Q', 'M', 'X', 0, 'x', 'y'};
    // The 0xFF lies beyond the length of 4 passed below, so it must not reach the text.
    const std::uint8_t withoutZero[] = {'K', 'V', '1', '9', 0xFF};
    EXPECT_EQ(IdentificationText(withZero, 6), "QMX");
    EXPECT_EQ(IdentificationText(withoutZero, 4), "KV19");
    EXPECT_EQ(IdentificationText(withoutZero, 0), "");
}

TEST(CommandSet, RecordIndexNeedsFourBytes)
{
    const std::uint8_t found[] = {0x2A, 0, 0, 0};
    const std::uint8_t none[] = {0, 0, 0, 0};
    EXPECT_EQ(RecordIndex(found, 4), 42u);
    EXPECT_EQ(RecordIndex(none, 4), 0u);
    EXPECT_FALSE(RecordIndex(found, 3));
    EXPECT_FALSE(RecordIndex(found, 0));
}

TEST(CommandSet, LogRecordViewStopsAtTheReplyEnd)
{
    // kind 2, command 7, address 1, tick 1000, two written bytes and one read byte.
    const std::vector<std::uint8_t> record = {2, 7, 1, 0, 0xE8, 0x03, 0, 0, 2, 1, 3, 200, 0};
    const LogRecordView whole(record.data(), int(record.size()));
    EXPECT_TRUE(whole.shown());
    EXPECT_EQ(whole.tickTime(), 1000u);
    EXPECT_EQ(whole.data(2), 0);
    EXPECT_FALSE(whole.data(3));

    // Eleven bytes hold the ten-byte head and one data byte, though the counts in the head promise
    // three.
    const LogRecordView cut(record.data(), 11);
    EXPECT_EQ(cut.data(0), 3);
    EXPECT_FALSE(cut.data(1)) << "a byte past the reply is absent";

    const LogRecordView header(record.data(), 6);
    EXPECT_EQ(header.tickTime(), 0x03E8u) << "missing header bytes read as 0";
    EXPECT_EQ(header.writeCount(), 0);

    // The temporary vector lives until the end of the full expression, so the view's pointer is
    // still valid when shown() runs.
    for (std::uint8_t kind : {0, 1})
        EXPECT_FALSE(LogRecordView(std::vector<std::uint8_t>{kind, 7}.data(), 2).shown());
    EXPECT_FALSE(LogRecordView(record.data(), 1).shown());
}

}  // namespace
