// The finder's list of units, without a window.

#include <gtest/gtest.h>

#include "finder/core/unit_list.h"

namespace {

ListedUnit Unit(const std::string& text, std::uint8_t mac, unsigned network)
{
    std::vector<std::uint8_t> bytes(148, 0);
    bytes[107 + 5] = mac;
    return {text, UnitConfig(bytes), {10, 0, 0, mac}, network, ""};
}

TEST(UnitList, SortedWithoutCaseOneRowPerUnitAndNetwork)
{
    UnitList list;
    const struct {
        ListedUnit unit;
        UnitList::Outcome outcome;
        std::size_t row;
    } steps[] = {
        {Unit("banana", 1, 5), UnitList::Outcome::Listed, 0},
        {Unit("Apple", 2, 5), UnitList::Outcome::Listed, 0},
        {Unit("cherry", 3, 5), UnitList::Outcome::Listed, 2},
        {Unit("banana", 1, 5), UnitList::Outcome::Known, 0},   // the same unit answering twice
        {Unit("banana", 1, 6), UnitList::Outcome::Listed, 2},  // the same unit on another network
        {Unit("BANANA", 4, 5), UnitList::Outcome::Listed, 3},  // an equal text goes after those there
        {Unit("banana", 1, 0), UnitList::Outcome::Listed, 4},  // a network not known is one of its own
    };
    for (const auto& step : steps) {
        const UnitList::Added added = list.Add(step.unit);
        EXPECT_EQ(added.outcome, step.outcome) << step.unit.text << " " << step.unit.network;
        EXPECT_EQ(added.row, step.row) << step.unit.text << " " << step.unit.network;
    }
    ASSERT_EQ(list.Size(), 6u);
    EXPECT_EQ(list.Find(MacOctets{0, 0, 0, 0, 0, 1}, 6), 2u);
    EXPECT_EQ(list.Find(MacOctets{0, 0, 0, 0, 0, 3}, 6), std::nullopt);
    list.Clear();
    EXPECT_EQ(list.Size(), 0u);
}

TEST(UnitList, HoldsAtMostTheCap)
{
    UnitList list;
    for (std::size_t i = 0; i < UnitList::MaxUnits; ++i)
        ASSERT_EQ(list.Add(Unit("unit " + std::to_string(i), std::uint8_t(i), 1)).outcome, UnitList::Outcome::Listed);
    EXPECT_EQ(list.Add(Unit("one more", 1, 2)).outcome, UnitList::Outcome::Full);
    EXPECT_EQ(list.Add(Unit("unit 7", 7, 1)).outcome, UnitList::Outcome::Known) << "a known unit is still told";
    EXPECT_EQ(list.Size(), UnitList::MaxUnits);
}

// Among many rows of one text, a unit answering again is told apart from a
// new one, which goes after them all.
TEST(UnitList, ManyRowsOfOneText)
{
    UnitList list;
    for (std::size_t i = 0; i < 300; ++i)
        ASSERT_EQ(list.Add(Unit("Flood", std::uint8_t(i), unsigned(1 + i / 256))).row, i);
    ASSERT_EQ(list.Add(Unit("apple", 1, 1)).row, 0u);
    for (std::size_t i : {0u, 1u, 150u, 255u, 256u, 299u}) {
        const auto again = list.Add(Unit("flood", std::uint8_t(i), unsigned(1 + i / 256)));
        EXPECT_EQ(again.outcome, UnitList::Outcome::Listed) << "another text, letter case aside";
        EXPECT_EQ(list.Add(Unit("Flood", std::uint8_t(i), unsigned(1 + i / 256))).outcome, UnitList::Outcome::Known)
            << i;
        EXPECT_EQ(list.At(i + 1).record.MacAddress()[5], std::uint8_t(i)) << "rows of one text in the order they came";
    }
    list.Clear();
    EXPECT_EQ(list.Add(Unit("Flood", 0, 1)).outcome, UnitList::Outcome::Listed) << "cleared with the rows";
}

}  // namespace
