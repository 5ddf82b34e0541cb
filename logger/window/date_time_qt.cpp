/*
 * Passes a Qt moment's calendar fields to ValueFromCivil as they stand; fields without a value
 * give 0.0.
 */
#include "logger/window/date_time_qt.h"

#include "common/date_time_value.h"

double ValueFromDateTime(const QDateTime& moment)
{
    const QDate d = moment.date();
    const QTime t = moment.time();
    const CivilDateTime civil{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec()};
    return ValueFromCivil(civil).value_or(0.0);
}
