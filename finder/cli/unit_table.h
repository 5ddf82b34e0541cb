#pragma once
// The units a search listed, as cavrel-cli prints them: a table for people,
// JSON and CSV for programs. Every field of the record, the description,
// the address the unit answered from, the interface and whether the unit
// answers from an address other than its own (the window's DHCP form).

#include <string>
#include <vector>

#include "finder/core/unit_list.h"

struct UnitRow {
    const ListedUnit* unit = nullptr;
    std::string interfaceName;  // "lan1"; "" when not known
    std::string networkText;    // "lan1 10.78.0.1/16"
};

// Columns MAC, IP, MASK, GATEWAY, NETWORK, DESCRIPTION, padded to line up.
std::string UnitsAsText(const std::vector<UnitRow>& rows);
// An array of objects, one per row; text escaped as JSON requires, each
// 8-bit byte as its Latin-1 code point.
std::string UnitsAsJson(const std::vector<UnitRow>& rows);
// A header line, then one line per row; text as UTF-8, quoted where it must be.
std::string UnitsAsCsv(const std::vector<UnitRow>& rows);
// The settings of a unit before and after a set, one field a line.
std::string SettingsBeforeAndAfter(const UnitConfig& before, const UnitConfig* after);
