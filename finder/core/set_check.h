#pragma once
// A set checked whole, by the window and cavrel-cli alike: every field of
// the record sent against the record the unit then reports, compared as the
// window shows them (RecordAsShown: decoded values, the file name up to its
// end, the boxes' choices), so padding and what the set itself normalises
// do not count. A unit answering in the DHCP form is judged on its
// configured IP field.

#include <string>
#include <vector>

#include "finder/core/unit_config.h"
#include "finder/core/unit_list.h"

struct FieldDifference {
    std::string name;      // as cavrel-cli names the field: "ip", "mask", "tftp_file", ...
    std::string sent;      // as the tables show it
    std::string reported;
};

// The fields whose value the unit reports otherwise than `sent` has it, in
// the order the tables list them.
std::vector<FieldDifference> DifferingFields(const UnitConfig& sent, const UnitConfig& reported);

// "mask: 255.255.255.0 asked, the unit reports 255.255.0.0"
std::string DifferenceText(const FieldDifference& difference);

// Whether units of one MAC answered on one network with different settings
// (more than one row): a set would reach them all, so none is sent.
bool MacSharedOnNetwork(const UnitList& list, const MacOctets& mac, unsigned network);
// "units of one MAC 00:50:C2:00:00:03 answered with different settings on
// lan1 10.1.0.1/24: a set would reach them all"
std::string SharedMacText(const std::string& mac, const std::string& network);
