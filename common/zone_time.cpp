#include "common/zone_time.h"

#include <algorithm>
#include <initializer_list>

namespace {

constexpr std::int64_t MsPerSecond = 1000;
constexpr std::int64_t SecondsPerDay = 86'400;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace

const ZoneRules& LocalZone()
{
    static const ZoneRules zone = SystemZone();
    return zone;
}

std::int64_t UtcInstantFromCivil(const CivilDateTime& c)
{
    // The value's own day numbering, from 1899-12-30; whole days only.
    CivilDateTime day = c;
    day.hour = day.minute = day.second = day.millisecond = 0;
    const double dayValue = ValueFromCivil(day).value_or(0.0);
    const auto days = std::int64_t(dayValue);
    const std::int64_t ms = ((c.hour * 60LL + c.minute) * 60 + c.second) * MsPerSecond + c.millisecond;
    return DayZeroInstantMs + days * SecondsPerDay * MsPerSecond + ms;
}

CivilDateTime CivilFromUtcInstant(std::int64_t instantMs)
{
    const std::int64_t sinceDayZero = instantMs - DayZeroInstantMs;
    const std::int64_t days = FloorDiv(sinceDayZero, SecondsPerDay * MsPerSecond);
    const std::int64_t ms = sinceDayZero - days * SecondsPerDay * MsPerSecond;
    CivilDateTime civil = CivilFromValue(double(days));
    civil.hour = int(ms / 3'600'000);
    civil.minute = int(ms / 60'000 % 60);
    civil.second = int(ms / 1000 % 60);
    civil.millisecond = int(ms % 1000);
    return civil;
}

CivilDateTime LocalFromInstant(std::int64_t instantMs, const ZoneRules& zone)
{
    const std::int32_t offset = zone(FloorDiv(instantMs, MsPerSecond));
    return CivilFromUtcInstant(instantMs + std::int64_t(offset) * MsPerSecond);
}

LocalMoment InstantFromLocal(const CivilDateTime& civil, const ZoneRules& zone)
{
    LocalMoment moment;
    if (!ValueFromCivil(civil))
        return moment;
    // The fields read as UTC are off by the offset in force. Clocks change
    // at most a few hours at a time and months apart, so the offsets in
    // force a day either side hold every offset that can apply; each that
    // maps back onto the fields gives an instant showing them.
    const std::int64_t asUtcMs = UtcInstantFromCivil(civil);
    const std::int64_t asUtc = FloorDiv(asUtcMs, MsPerSecond);
    std::optional<std::int64_t> earliest;
    for (std::int64_t probe : {asUtc - SecondsPerDay, asUtc, asUtc + SecondsPerDay}) {
        const std::int64_t offset = zone(probe);
        const std::int64_t candidate = asUtcMs - offset * MsPerSecond;
        if (zone(FloorDiv(candidate, MsPerSecond)) == offset)
            earliest = earliest ? std::min(*earliest, candidate) : candidate;
    }
    if (!earliest) {
        moment.kind = LocalMomentKind::Skipped;
        return moment;
    }
    moment.kind = LocalMomentKind::Valid;
    moment.instantMs = *earliest;
    return moment;
}
