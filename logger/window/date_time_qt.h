#pragma once
// The date-time value to and from Qt's local date and time.

#include <QDateTime>

double ValueFromDateTime(const QDateTime& moment);
QDateTime DateTimeFromValue(double value);
