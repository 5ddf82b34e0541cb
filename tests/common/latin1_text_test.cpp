// Text from a command line as the units' 8-bit text.

#include <gtest/gtest.h>

#include "common/latin1_text.h"

// Input that is valid UTF-8 as a whole is decoded, and a character above U+00FF gives nullopt: C3
// A9 becomes E9, while C5 93 is U+0153 and is refused. Input that breaks the UTF-8 rules at one
// place comes back byte for byte, so C3 A9 E9 keeps its first two bytes undecoded.
TEST(Latin1FromText, UnicodeUpToU00FFOrBytesAsTheyAre)
{
    const struct {
        const char* what;
        std::string text;
        std::optional<std::string> latin1;
    } rows[] = {
        {"ASCII", "boot.bin", "boot.bin"},
        {"UTF-8 of Latin-1 characters", "caf\xC3\xA9 \xC2\xA0", "caf\xE9 \xA0"},
        {"UTF-8 beyond Latin-1: the euro sign", "\xE2\x82\xAC", std::nullopt},
        {"UTF-8 beyond Latin-1: two bytes", "\xC5\x93", std::nullopt},
        {"UTF-8 beyond Latin-1: four bytes", "\xF0\x9F\x94\xA7", std::nullopt},
        {"Latin-1 already (an ANSI command line)", "caf\xE9", "caf\xE9"},
        {"Latin-1 that starts like a longer sequence", "\xE9\xBB", "\xE9\xBB"},
        {"a sequence cut short at the end", "ab\xC3", "ab\xC3"},
        {"an overlong form is no UTF-8", "\xC1\xA9", "\xC1\xA9"},
        {"UTF-8 then a Latin-1 byte: all of it Latin-1", "\xC3\xA9\xE9", "\xC3\xA9\xE9"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Latin1FromText(row.text), row.latin1) << row.what;
}
