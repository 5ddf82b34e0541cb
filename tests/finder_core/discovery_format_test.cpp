/*
 * Builds discovery datagrams byte by byte and checks how they are read, changed and written back.
 * Reply() makes a well-formed reply, which the tests pass to ReadUnitReply as it is, with single
 * bytes altered, or with a false length or size. The record read from it is then turned into a set
 * request or has its fields changed. Record offsets start after the five leading bytes, hence the
 * "5 +" in indexes into a datagram.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "common/byte_order.h"
#include "finder/core/discovery_format.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A reply: "KOVA", one byte, a record of `length` bytes (the area padded to
// 148), then the description bytes.
Bytes Reply(std::uint32_t length, const std::string& description = "", std::uint32_t lengthField = 0)
{
    // A record shorter than the area still fills it: length 118 gives 5 + 148 = 153 bytes, length
    // 1019 gives 1024.
    Bytes d(5 + std::max<std::size_t>(length, RecordAreaLength), 0);
    std::memcpy(d.data(), "KOVAr", 5);
    // A nonzero lengthField puts a false length into the datagram without changing its real size.
    PutBe32(d.data() + 5, lengthField ? lengthField : length);
    const std::uint8_t ip[4] = {192, 168, 1, 20};
    std::copy_n(ip, 4, d.begin() + 9);
    const std::uint8_t mac[6] = {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
    std::copy_n(mac, 6, d.begin() + 5 + 107);
    // Bytes from record offset 118 on count up from 0xA0, so a shifted or lost tail shows. A
    // length of 118 has none, 148 has 30.
    for (std::size_t i = 118; i < length; ++i)
        d[5 + i] = std::uint8_t(0xA0 + i - 118);
    d.insert(d.end(), description.begin(), description.end());
    return d;
}

// The same address that Reply() writes into the record, so sender and record agree.
const Ipv4Octets Unit = {192, 168, 1, 20};

TEST(DiscoveryFormat, Requests)
{
    const Datagram search = SearchRequest();
    ASSERT_EQ(search.size(), 153u);
    EXPECT_EQ(std::string(search.begin(), search.begin() + 5), "ZEPHR");
    EXPECT_TRUE(std::all_of(search.begin() + 5, search.end(), [](std::uint8_t b) { return b == 0; }));

    // 118 is the shortest length accepted (117 is refused further down). Its reply has 153 bytes
    // but the set request 123, as the request follows the record's length and not the padded area.
    for (std::uint32_t length : {148u, 118u, 1019u}) {
        const Bytes reply = Reply(length);
        const auto read = ReadUnitReply(reply.data(), reply.size(), Unit);
        ASSERT_TRUE(read) << length;
        const Datagram set = SetRequest(read->record);
        EXPECT_EQ(set.size(), 5 + length);
        EXPECT_EQ(std::string(set.begin(), set.begin() + 5), "ZEPHW");
        EXPECT_TRUE(std::equal(set.begin() + 5, set.end(), reply.begin() + 5)) << "the record goes back as it came";
    }
}

TEST(DiscoveryFormat, Descriptions)
{
    // A description is cut to 79 characters and ends at the first zero byte.
    struct Case {
        Bytes datagram;
        std::string description;
    } cases[] = {
        {Reply(148), ""},
        {Reply(148, "K"), "K"},
        {Reply(148, std::string(100, 'd')), std::string(79, 'd')},
        {Reply(148, std::string("ten chars!") + '\0' + "hidden"), "ten chars!"},
    };
    for (const auto& c : cases) {
        const auto read = ReadUnitReply(c.datagram.data(), c.datagram.size(), Unit);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->description, c.description);
    }
}

TEST(DiscoveryFormat, AddressRule)
{
    const Bytes reply = Reply(148);
    EXPECT_FALSE(ReadUnitReply(reply.data(), reply.size(), Unit)->senderDiffers);
    Bytes unset = reply;
    std::fill_n(unset.begin() + 9, 4, 0);  // IpAddress 0.0.0.0, answering from 10.0.0.7
    EXPECT_TRUE(ReadUnitReply(unset.data(), unset.size(), {10, 0, 0, 7})->senderDiffers);
}

TEST(DiscoveryFormat, WhatIsNotAWellFormedReplyIsDropped)
{
    Bytes request = SearchRequest();
    Bytes lengthBelow = Reply(148, "", 117);
    // The datagram has 5 + 148 + 3 = 156 bytes, while a length of 152 would end at 157.
    Bytes lengthPast = Reply(148, "abc", 148 + 4);  // one byte past the datagram
    Bytes tooShortForLength = Reply(148);
    // Eight bytes end inside the length field, which takes up bytes 5 to 8.
    tooShortForLength.resize(8);
    for (const Bytes& d : {request, lengthBelow, lengthPast, tooShortForLength, Bytes{'K', 'O', 'V', 'A'}})
        EXPECT_FALSE(ReadUnitReply(d.data(), d.size(), Unit)) << d.size();

    Bytes fitsExactly = Reply(148, "abc", 148 + 3);
    EXPECT_TRUE(ReadUnitReply(fitsExactly.data(), fitsExactly.size(), Unit)) << "Length may take description bytes";
    Bytes small = Reply(118);
    small.resize(123);  // a reply of 123 bytes whose Length lies within it
    const auto read = ReadUnitReply(small.data(), small.size(), Unit);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->description, "");
}

TEST(DiscoveryFormat, RecordFields)
{
    Bytes reply = Reply(148);
    reply[5 + 113] = 7;  // MonitorPort
    reply[5 + 26] = 5;   // TrapMode
    PutBe32(reply.data() + 5 + 20, 115200);
    auto read = ReadUnitReply(reply.data(), reply.size(), Unit);
    ASSERT_TRUE(read);
    // A reference into `read`, so the setters change that record while `reply` keeps the original
    // bytes for the comparison of tails at the end.
    UnitConfig& r = read->record;
    EXPECT_EQ(r.MonitorPort(), 7);
    EXPECT_EQ(r.TrapMode(), 5);
    EXPECT_EQ(r.Baudrate(), 115200);
    EXPECT_EQ(r.IpAddress(), Unit);
    EXPECT_EQ(r.MacAddress(), (MacOctets{0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F}));
    EXPECT_EQ(r.Tail().size(), 30u);
    EXPECT_EQ(r.Tail().front(), 0xA0);

    r.SetBaudrate(-1);
    EXPECT_EQ(GetBe32(r.Bytes().data() + 20), 0xFFFFFFFFu);
    r.SetDns({8, 8, 4, 4});
    EXPECT_EQ(r.Bytes()[114], 8);
    EXPECT_EQ(r.Bytes()[117], 4);

    // Fills the 80-byte name field, offsets 27 to 106, so leftovers would show. Of 85 characters
    // 79 are kept, up to offset 105, with a zero at 106. "boot.bin" then ends at 34, and
    // everything from 35 on must be zero.
    std::fill(r.Data() + 27, r.Data() + 107, 'z');
    r.ClearTftpFileEnd();
    r.SetTftpFile(std::string(85, 'f'));
    EXPECT_EQ(r.TftpFile(), std::string(79, 'f'));
    EXPECT_EQ(r.Bytes()[105], 'f');
    EXPECT_EQ(r.Bytes()[106], 0);
    r.SetTftpFile("boot.bin");
    EXPECT_EQ(r.TftpFile(), "boot.bin");
    EXPECT_TRUE(std::all_of(r.Bytes().begin() + 35, r.Bytes().begin() + 107, [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(r.Tail(), ReadUnitReply(reply.data(), reply.size(), Unit)->record.Tail()) << "the tail is untouched";
}

TEST(DiscoveryFormat, RelayDatagram)
{
    const Bytes received(200, 0x55);
    // The address follows the unchanged size of the datagram: 200 + 4 bytes.
    const Datagram relay = RelayDatagram(received.data(), received.size(), {192, 168, 1, 20});
    ASSERT_EQ(relay.size(), 204u);
    EXPECT_EQ(Bytes(relay.end() - 4, relay.end()), (Bytes{192, 168, 1, 20}));
}

}  // namespace
