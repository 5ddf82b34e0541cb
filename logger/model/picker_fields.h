#pragma once
// The search's date or time as plain fields, edited one field at a time, for
// a face whose own controls have no such editor: the field the cursor
// stands in is selected whole, typed digits replace it and move on once it
// is full ("003000" is 00:30:00), the keys step or move between fields. The
// value always stays a moment of the picker's range: years 100 to 9999.

#include <string>

#include "common/date_time_value.h"

class PickerFields {
public:
    enum class Shows { TimeOfDay, Date };  // "HH:MM:SS", or "YYYY-MM-DD"
    static constexpr int FieldCount = 3;
    static constexpr int FirstYear = 100, LastYear = 9999;

    explicit PickerFields(const CivilDateTime& value);

    // The fields as shown, and the selected one's place in that text.
    std::string Text() const;
    struct Span {
        int start = 0;
        int length = 0;
    };
    Span Selected() const;
    Shows Showing() const { return shows_; }
    // The moment held, with digits still being typed taken as they stand.
    CivilDateTime Value() const;

    // Shows the time of day or the date of the one value; the first field
    // is selected.
    void Show(Shows shows);
    void SelectField(int index);  // clamped to the fields there are
    // The field the cursor at `position` stands in or just after.
    void SelectFieldAt(int position);
    void NextField() { SelectField(field_ + 1); }
    void PreviousField() { SelectField(field_ - 1); }
    void DigitTyped(int digit);
    // Up (+1) or Down (-1) on the selected field, within its range.
    void Step(int delta);

private:
    struct FieldRange {
        int width, low, high;
    };
    FieldRange RangeOf(int field) const;
    int& FieldValue(int field);
    int FieldValue(int field) const;
    void TakeTyped();
    void KeepDayInMonth();

    CivilDateTime value_;
    Shows shows_ = Shows::TimeOfDay;
    int field_ = 0;
    std::string typed_;  // digits typed into the selected field so far
};
