/*
 * Edits one date-time value through three fixed-width fields, with the display mode choosing
 * whether they map to the time or the date. Digits wait in a buffer outside the value until the
 * field fills, or until a step, a field change or a mode change takes them. Each change to the
 * value is clamped to the field's range, then the day is fitted to its month.
 */
#include "logger/model/picker_fields.h"

#include <algorithm>
#include <cstdio>

PickerFields::PickerFields(const CivilDateTime& value) : value_(value)
{
    value_.year = std::clamp(value_.year, FirstYear, LastYear);
    value_.millisecond = 0;
    KeepDayInMonth();
}

// The day's upper limit follows the year and month held now, so it is 29 for February 2024 and 28
// for February 2023.
PickerFields::FieldRange PickerFields::RangeOf(int field) const
{
    if (shows_ == Shows::TimeOfDay) {
        static const FieldRange time[] = {{2, 0, 23}, {2, 0, 59}, {2, 0, 59}};
        return time[field];
    }
    switch (field) {
    case 0: return {4, FirstYear, LastYear};
    case 1: return {2, 1, 12};
    default: return {2, 1, DaysInMonth(value_.year, value_.month)};
    }
}

int& PickerFields::FieldValue(int field)
{
    int* const time[] = {&value_.hour, &value_.minute, &value_.second};
    int* const date[] = {&value_.year, &value_.month, &value_.day};
    return *(shows_ == Shows::TimeOfDay ? time : date)[field];
}

int PickerFields::FieldValue(int field) const
{
    return const_cast<PickerFields*>(this)->FieldValue(field);
}

std::string PickerFields::Text() const
{
    std::string fields[FieldCount];
    for (int i = 0; i < FieldCount; ++i) {
        const int width = RangeOf(i).width;
        if (i == field_ && !typed_.empty()) {
            // Pending digits are shorter than the width, since a full field is taken at once; a 5
            // typed into the year shows as 0005.
            fields[i] = std::string(std::size_t(width) - typed_.size(), '0') + typed_;
            continue;
        }
        char text[8];
        std::snprintf(text, sizeof text, "%0*d", width, FieldValue(i) % 10000);
        fields[i] = text;
    }
    const char separator = shows_ == Shows::TimeOfDay ? ':' : '-';
    return fields[0] + separator + fields[1] + separator + fields[2];
}

PickerFields::Span PickerFields::Selected() const
{
    int start = 0;
    for (int i = 0; i < field_; ++i)
        start += RangeOf(i).width + 1;
    return {start, RangeOf(field_).width};
}

CivilDateTime PickerFields::Value() const
{
    // Settling a copy leaves the digits still being typed, and the selection, as they are.
    PickerFields settled = *this;
    settled.TakeTyped();
    return settled.value_;
}

void PickerFields::Show(Shows shows)
{
    // Pending digits belong to the old mode's field, so they are taken before the mode and
    // selection change.
    TakeTyped();
    shows_ = shows;
    field_ = 0;
}

void PickerFields::SelectField(int index)
{
    TakeTyped();
    field_ = std::clamp(index, 0, FieldCount - 1);
}

void PickerFields::SelectFieldAt(int position)
{
    int end = 0;
    for (int i = 0; i < FieldCount; ++i) {
        end += RangeOf(i).width;
        // In HH:MM:SS the fields end at 2, 5 and 8, so position 2 picks the hour and 3 the minute.
        if (position <= end) {
            SelectField(i);
            return;
        }
        end += 1;  // the separator
    }
    SelectField(FieldCount - 1);
}

// Digits fill the field from the right, as typed; it is taken, and the next
// field selected, once it is full or no further digit could keep it in range.
void PickerFields::DigitTyped(int digit)
{
    if (digit < 0 || digit > 9)
        return;
    typed_ += char('0' + digit);
    const FieldRange range = RangeOf(field_);
    const int typed = std::stoi(typed_);
    // A month digit 3 is taken at once because 30 exceeds 12, while 1 waits, as 10 to 12 are still
    // possible.
    const bool full = int(typed_.size()) >= range.width || typed * 10 > range.high;
    if (!full)
        return;
    const bool last = field_ == FieldCount - 1;
    TakeTyped();
    if (!last)
        ++field_;
}

void PickerFields::TakeTyped()
{
    if (typed_.empty())
        return;
    const FieldRange range = RangeOf(field_);
    // Out-of-range entries go to the nearest limit: 29 typed as the hour becomes 23.
    FieldValue(field_) = std::clamp(std::stoi(typed_), range.low, range.high);
    typed_.clear();
    KeepDayInMonth();
}

void PickerFields::Step(int delta)
{
    TakeTyped();
    const FieldRange range = RangeOf(field_);
    // Stepping stops at the limits without wrapping or carrying: minute 59 stepped up stays 59.
    FieldValue(field_) = std::clamp(FieldValue(field_) + delta, range.low, range.high);
    KeepDayInMonth();
}

// A month or year changed under the day keeps the day within its month.
void PickerFields::KeepDayInMonth()
{
    value_.month = std::clamp(value_.month, 1, 12);
    value_.day = std::clamp(value_.day, 1, DaysInMonth(value_.year, value_.month));
}
