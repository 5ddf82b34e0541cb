#pragma once
// The units that answered, as the finder lists them: one row per unit and
// per network it answered on, sorted by the row's text without regard to
// case (a text equal to others goes after them), at most MaxUnits rows. Each
// row owns its copy of the unit's record.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "finder/discovery/unit_config.h"

struct ListedUnit {
    std::string text;      // the row's text
    UnitConfig record;     // the copy the row owns
    Ipv4Octets sender{};   // the address the reply came from
    unsigned network = 0;  // the interface the reply came in by; 0 when not known
};

class UnitList {
public:
    static constexpr std::size_t MaxUnits = 10'000;

    enum class Outcome {
        Listed,     // a new row, at `row`
        Known,      // the same unit on the same network with the same text: it answered twice
        Full,       // a new unit, but the list holds MaxUnits rows
    };
    struct Added {
        Outcome outcome = Outcome::Listed;
        std::size_t row = 0;
    };

    Added Add(ListedUnit unit);
    void Clear() { rows_.clear(); }
    std::size_t Size() const { return rows_.size(); }
    const ListedUnit& At(std::size_t row) const { return rows_[row]; }
    ListedUnit& At(std::size_t row) { return rows_[row]; }
    // The row of the unit with this MAC on this network.
    std::optional<std::size_t> Find(const MacOctets& mac, unsigned network) const;

private:
    std::vector<ListedUnit> rows_;
};
