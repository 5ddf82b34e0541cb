// The picker's fields as a face without a date editor of its own shows them:
// keys typed, the text shown and the moment taken.

#include <gtest/gtest.h>

#include "logger/model/picker_fields.h"
#include "logger/model/spin_value.h"

namespace {

CivilDateTime Moment(int year, int month, int day, int hour, int minute, int second)
{
    return {year, month, day, hour, minute, second, 0};
}

// Keys as a person types them: digits, '<' '>' for Left and Right, '+' '-'
// for Up and Down.
void Type(PickerFields& picker, const std::string& keys)
{
    // A character outside this set is skipped silently, so a mistyped row would press fewer keys
    // than it shows.
    for (char key : keys) {
        if (key >= '0' && key <= '9')
            picker.DigitTyped(key - '0');
        else if (key == '<')
            picker.PreviousField();
        else if (key == '>')
            picker.NextField();
        else if (key == '+')
            picker.Step(1);
        else if (key == '-')
            picker.Step(-1);
    }
}

struct KeysRow {
    const char* what;
    PickerFields::Shows shows;
    const char* keys;
    const char* text;  // shown after the keys
    int selected;      // the field selected then
};

// Each row starts from 2024-03-31 12:45:17, and parts not typed keep those values unless the month
// is too short for the day. A 5 cannot begin an hour up to 23, so it is taken as 05 at once and
// the minutes are selected; a 1 could still grow, so its field stays selected. With ">02" the 31st
// does not exist in February, and in the leap year 2024 the day becomes 29.
const KeysRow KeysRows[] = {
    {"a whole time typed", PickerFields::Shows::TimeOfDay, "003000", "00:30:00", 2},
    {"one digit too large to grow moves on", PickerFields::Shows::TimeOfDay, "5", "05:45:17", 1},
    {"hours past 23 are 23", PickerFields::Shows::TimeOfDay, "29", "23:45:17", 1},
    {"a field half typed shows its digit", PickerFields::Shows::TimeOfDay, "1", "01:45:17", 0},
    {"Right takes a half-typed field", PickerFields::Shows::TimeOfDay, "1>3", "01:03:17", 1},
    {"Up and Down stop at the field's ends", PickerFields::Shows::TimeOfDay, ">>-----+", "12:45:13", 2},
    {"Left stops at the first field", PickerFields::Shows::TimeOfDay, "<<+", "13:45:17", 0},
    {"a whole date typed", PickerFields::Shows::Date, "20260906", "2026-09-06", 2},
    {"a year before 100 is 100", PickerFields::Shows::Date, "0042", "0100-03-31", 1},
    {"a day past the month's end is its last", PickerFields::Shows::Date, ">02", "2024-02-29", 2},
    {"the day follows a shorter month", PickerFields::Shows::Date, ">-", "2024-02-29", 1},
    {"a year typed whole moves on to the month", PickerFields::Shows::Date, "2023", "2023-03-31", 1},
};

class PickerKeys : public ::testing::TestWithParam<KeysRow> {};

TEST_P(PickerKeys, ShowAndTakeWhatIsTyped)
{
    const KeysRow& row = GetParam();
    PickerFields picker(Moment(2024, 3, 31, 12, 45, 17));
    picker.Show(row.shows);
    Type(picker, row.keys);
    EXPECT_EQ(picker.Text(), row.text) << row.what;
    const PickerFields::Span span = picker.Selected();
    // The year and its dash take five characters, so the month starts at 5 and the day at 5 + 3 =
    // 8; the two-digit time fields start at 0, 3 and 6.
    EXPECT_EQ(span.start, row.selected == 0 ? 0 : (row.shows == PickerFields::Shows::Date ? 5 : 3) + (row.selected - 1) * 3)
        << row.what;
}

INSTANTIATE_TEST_SUITE_P(Rows, PickerKeys, ::testing::ValuesIn(KeysRows));

TEST(PickerFields, OneValueWhicheverFieldsAreShown)
{
    PickerFields picker(Moment(2026, 9, 6, 23, 59, 58));
    // No Show call comes first, so this relies on a new picker starting with the time of day.
    Type(picker, "0030");  // 00:30, the seconds still selected
    picker.Show(PickerFields::Shows::Date);
    Type(picker, ">>1");  // the day half typed
    // The half-typed day already counts as 1, and the time typed before the switch to the date is
    // kept.
    const CivilDateTime value = picker.Value();
    EXPECT_EQ(value.year, 2026);
    EXPECT_EQ(value.day, 1);
    EXPECT_EQ(value.hour, 0);
    EXPECT_EQ(value.minute, 30);
    EXPECT_EQ(value.second, 58);
    EXPECT_EQ(picker.Text(), "2026-09-01");
}

TEST(PickerFields, AClickSelectsTheFieldUnderIt)
{
    PickerFields picker(Moment(2026, 9, 6, 1, 2, 3));
    picker.Show(PickerFields::Shows::Date);
    // A separator belongs to the field on its left, as 4 and 7 show. Position 10 is just past the
    // ten-character text, and 99 still selects the day.
    const std::pair<int, int> clicks[] = {{0, 0}, {4, 0}, {5, 1}, {7, 1}, {8, 2}, {10, 2}, {99, 2}};
    for (const auto& [position, field] : clicks) {
        picker.SelectFieldAt(position);
        EXPECT_EQ(picker.Selected().start, field == 0 ? 0 : 5 + (field - 1) * 3) << "at " << position;
    }
}

TEST(SpinValue, TypedTextAsANumber)
{
    // An empty optional means the whole text is refused, not read up to its first bad character.
    // The lowest value is written as a subtraction because 2147483648 does not fit a 32-bit int.
    const std::pair<const char*, std::optional<std::int32_t>> rows[] = {
        {"1000", 1000},     {" -5 ", -5},    {"+7", 7},  {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
        {"2147483648", {}}, {"", {}},        {"12a", {}}, {"0x10", {}},               {"1 2", {}},
    };
    for (const auto& [text, value] : rows)
        EXPECT_EQ(ParseSpinText(text), value) << '"' << text << '"';
    // Where ParseSpinText gives no value, SpinValue falls back to 0.
    EXPECT_EQ(SpinValue("junk"), 0);
    // A step past either end of the 32-bit range stays at that end instead of wrapping round.
    EXPECT_EQ(SpinStep(2147483647, 1), 2147483647);
    EXPECT_EQ(SpinStep(-2147483647 - 1, -3), -2147483647 - 1);
}

}  // namespace
