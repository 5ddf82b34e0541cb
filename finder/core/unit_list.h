#pragma once
// The units that answered, as the finder lists them: one row per unit and
// per network it answered on, sorted by the row's text without regard to
// case (a text equal to others goes after them), at most MaxUnits rows. Each
// row owns its copy of the unit's record. A datagram costs about the same
// with ten rows as with ten thousand alike: the rows are indexed by MAC,
// network and text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "finder/core/unit_config.h"

struct ListedUnit {
    std::string text;      // the row's text
    UnitConfig record;     // the copy the row owns
    Ipv4Octets sender{};   // the address the reply came from
    unsigned network = 0;  // the interface the reply came in by; 0 when not known
    std::string description;  // the reply's description, as its bytes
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
        std::size_t row = 0;  // the new row's place, when Listed
    };

    Added Add(ListedUnit unit);
    void Remove(std::size_t row);
    void Clear();
    std::size_t Size() const { return rows_.size(); }
    const ListedUnit& At(std::size_t row) const { return rows_[row]; }
    // A row's record and sender may change; its text, network and MAC stay.
    ListedUnit& At(std::size_t row) { return rows_[row]; }
    // The row of the unit with this MAC on this network.
    std::optional<std::size_t> Find(const MacOctets& mac, unsigned network) const;

private:
    static std::string KeyOf(const ListedUnit& unit);

    std::vector<ListedUnit> rows_;
    std::unordered_set<std::string> index_;  // every row's KeyOf
};
