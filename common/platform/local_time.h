#pragma once
// The PC's clock and the user's way of writing dates and times, as each
// platform keeps them.

#include <string>

#include "common/date_time_value.h"

// The PC clock now, in local time, to the millisecond.
CivilDateTime LocalNow();

// The user's short date with a four-digit year, and, with `withTime`, a
// blank and the user's time with whole seconds. `weekday` counts from
// Sunday = 0.
std::string LocalDateText(const CivilDateTime& civil, int weekday, bool withTime);
