#pragma once
// Local time as the clocks on the wall show it, and time as it elapses. An
// instant counts milliseconds since 1970-01-01 00:00 UTC; distances between
// moments are taken between instants, so a day with a clock change is as
// long as it really is. Local calendar fields are only what a person types
// and reads, turned into instants and back under a zone's rules.

#include <cstdint>
#include <functional>
#include <optional>

#include "common/date_time_value.h"

// A zone's rules: the offset from UTC, in seconds, that its clocks show at
// an instant given in seconds since the epoch.
using ZoneRules = std::function<std::int32_t(std::int64_t utcSeconds)>;

// The PC's own zone and clock. LocalZone is SystemZone made once.
ZoneRules SystemZone();
const ZoneRules& LocalZone();
std::int64_t InstantNow();

// Calendar fields read as UTC, and back; no zone involved.
std::int64_t UtcInstantFromCivil(const CivilDateTime& civil);
CivilDateTime CivilFromUtcInstant(std::int64_t instantMs);

// The local calendar moment of an instant in `zone`.
CivilDateTime LocalFromInstant(std::int64_t instantMs, const ZoneRules& zone);

enum class LocalMomentKind {
    Valid,    // the clocks show it once, or twice
    Skipped,  // the clocks jump over it (the hour lost when they go forward)
    Invalid,  // a field out of range
};

struct LocalMoment {
    LocalMomentKind kind = LocalMomentKind::Invalid;
    std::int64_t instantMs = 0;  // when Valid
};

// The instant of local calendar fields in `zone`. A moment the clocks show
// twice (the hour repeated when they go back) is its first occurrence, the
// earlier instant.
LocalMoment InstantFromLocal(const CivilDateTime& civil, const ZoneRules& zone);

// The instant 1899-12-30 00:00 UTC: day zero of the date-time value, the
// snapshot of a program that has taken none yet.
constexpr std::int64_t DayZeroInstantMs = -2'209'161'600'000;
