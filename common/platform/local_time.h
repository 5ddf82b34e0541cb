#pragma once
// The user's way of writing dates and times, as each platform keeps it.
// The PC's clock and time-zone rules are in common/zone_time.h, one file
// here for each platform.

#include <string>

#include "common/date_time_value.h"

// The user's short date with a four-digit year, a blank and the user's time
// with whole seconds. `weekday` counts from Sunday = 0.
std::string LocalDateText(const CivilDateTime& civil, int weekday);
