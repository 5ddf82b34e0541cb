#pragma once
// The date-time value of a Qt local date and time.

#include <QDateTime>

double ValueFromDateTime(const QDateTime& moment);
