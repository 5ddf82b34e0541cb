/*
 * Checks that a record script turns into log records with the right bytes, and that a bad line
 * yields an error and no records.
 */
#include <gtest/gtest.h>

#include "unitsim/record_script.h"

namespace {

TEST(RecordScript, ParsesRecordsAndSkipsComments)
{
    const ScriptResult script = ParseRecordScript("# kind,command,address,tick,written,read\n"
                                                  "2,7,1,1000,3 200,0\n"
                                                  "\n"
                                                  "1, 0, 9, 4294967295, ,\n");
    ASSERT_EQ(script.error, "");
    ASSERT_EQ(script.records.size(), 2u);
    // Tick 1000 is 0x3E8, stored low byte first; then come the counts 2 and 1, the written bytes 3
    // 200 and the read byte 0.
    EXPECT_EQ(script.records[0].Bytes(),
              (std::vector<std::uint8_t>{2, 7, 1, 0, 0xE8, 0x03, 0, 0, 2, 1, 3, 200, 0}));
    EXPECT_EQ(script.records[1].tickTime, 4294967295u);
    EXPECT_TRUE(script.records[1].written.empty());
}

TEST(RecordScript, ErrorsNameTheLine)
{
    // In order: a byte above 255, missing fields, a negative tick, a kind that is no number, and a
    // tick of 2^32, one past the largest.
    const char* bad[] = {"2,7,1,1000,3 256,0", "2,7,1", "2,7,1,-1,,", "x,7,1,1,,", "2,7,1,4294967296,,"};
    for (const char* text : bad) {
        const ScriptResult script = ParseRecordScript(std::string("# ok\n") + text + "\n");
        EXPECT_EQ(script.error.rfind("line 2:", 0), 0u) << text << " -> " << script.error;
        EXPECT_TRUE(script.records.empty());
    }
}

}  // namespace
