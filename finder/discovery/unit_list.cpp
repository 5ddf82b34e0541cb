/*
 * Keeps the rows in order by inserting each at the place a binary search finds, so no sort is ever
 * run. Add looks for a repeat among the equal texts just before that place, then checks for room,
 * then inserts. An insertion shifts later rows, so row numbers held elsewhere go stale.
 */
#include "finder/discovery/unit_list.h"

#include <cctype>

namespace {

// Letter case aside, byte by byte: <0, 0 or >0.
int CompareText(const std::string& a, const std::string& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // The cast matters: tolower is undefined for negative char values other than EOF.
        const int x = std::tolower(static_cast<unsigned char>(a[i]));
        const int y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    // With a common prefix the shorter text sorts first: "ab" before "ABC".
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

}  // namespace

UnitList::Added UnitList::Add(ListedUnit unit)
{
    // After every row whose text sorts before it or equal to it.
    std::size_t low = 0, high = rows_.size();
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        if (CompareText(rows_[middle].text, unit.text) <= 0)
            low = middle + 1;
        else
            high = middle;
    }
    // Texts equal but for case are adjacent and end at low - 1, so the walk stops at the first
    // other text; with low 0 it reads no row.
    for (std::size_t i = low; i-- > 0 && CompareText(rows_[i].text, unit.text) == 0;)
        if (rows_[i].text == unit.text && rows_[i].network == unit.network &&
            rows_[i].record.MacAddress() == unit.record.MacAddress())
            return {Outcome::Known, i};
    // Tested after the repeat check, so a full list still answers Known for a unit it holds.
    if (rows_.size() >= MaxUnits)
        return {Outcome::Full, 0};
    rows_.insert(rows_.begin() + long(low), std::move(unit));
    return {Outcome::Listed, low};
}

std::optional<std::size_t> UnitList::Find(const MacOctets& mac, unsigned network) const
{
    // Rows are ordered by text, not MAC, hence the linear scan; the first match wins.
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].network == network && rows_[i].record.MacAddress() == mac)
            return i;
    return std::nullopt;
}
