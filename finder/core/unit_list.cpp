#include "finder/core/unit_list.h"

#include <algorithm>
#include <cctype>

namespace {

// Letter case aside, byte by byte: <0, 0 or >0.
int CompareText(const std::string& a, const std::string& b)
{
    if (a == b)
        return 0;  // the common case in a flood of units alike, at memcmp's speed
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int x = std::tolower(static_cast<unsigned char>(a[i]));
        const int y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

}  // namespace

// MAC, network and text: what tells one row from another.
std::string UnitList::KeyOf(const ListedUnit& unit)
{
    const MacOctets mac = unit.record.MacAddress();
    std::string key(mac.begin(), mac.end());
    key.append(reinterpret_cast<const char*>(&unit.network), sizeof unit.network);
    return key + unit.text;
}

UnitList::Added UnitList::Add(ListedUnit unit)
{
    std::string key = KeyOf(unit);
    if (index_.count(key))
        return {Outcome::Known, 0};
    if (rows_.size() >= MaxUnits)
        return {Outcome::Full, 0};
    // After every row whose text sorts before it or equal to it.
    const auto row = std::partition_point(rows_.begin(), rows_.end(),
                                          [&](const ListedUnit& r) { return CompareText(r.text, unit.text) <= 0; });
    const auto place = std::size_t(row - rows_.begin());
    rows_.insert(row, std::move(unit));
    index_.insert(std::move(key));
    return {Outcome::Listed, place};
}

void UnitList::Remove(std::size_t row)
{
    index_.erase(KeyOf(rows_[row]));
    rows_.erase(rows_.begin() + long(row));
}

void UnitList::Clear()
{
    rows_.clear();
    index_.clear();
}

std::optional<std::size_t> UnitList::Find(const MacOctets& mac, unsigned network) const
{
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].network == network && rows_[i].record.MacAddress() == mac)
            return i;
    return std::nullopt;
}
